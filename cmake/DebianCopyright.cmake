# cmake -DOUTPUT=<file> -DMDI_LICENSE=<file> -DPHOSPHOR_LICENSE=<file> -P DebianCopyright.cmake
# Writes the package's copyright file in the machine-readable format 1.0: the program's own
# paragraph, one paragraph for each library, font and icon set that the programs link or have
# compiled in, and the licence texts they name. Licence texts are taken from the files that the
# third-party packages install; the licences every Debian system carries are referred to in
# /usr/share/common-licenses.
foreach(required OUTPUT MDI_LICENSE PHOSPHOR_LICENSE)
  if(NOT ${required})
    message(FATAL_ERROR "${required} is required")
  endif()
endforeach()
set(doc /usr/share/doc)

# The paragraph of a licence named `name` in a machine-readable copyright file: its "License:"
# line and the indented lines below it.
function(licence_paragraph out file name)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} is missing: run scripts/setup.sh")
  endif()
  file(STRINGS "${file}" lines)
  # The first such line with text below it (a "License:" line of a Files paragraph may have none).
  set(found FALSE)
  set(text "")
  foreach(line IN LISTS lines)
    if(found)
      if(line MATCHES "^[ \t]")
        string(APPEND text "${line}\n")
        continue()
      elseif(NOT text STREQUAL "License: ${name}\n")
        break()
      endif()
      set(found FALSE)
    endif()
    if(line STREQUAL "License: ${name}")
      set(found TRUE)
      set(text "${line}\n")
    endif()
  endforeach()
  if(text STREQUAL "" OR text STREQUAL "License: ${name}\n")
    message(FATAL_ERROR "No text of the licence ${name} in ${file}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A whole licence file as the text of the licence `name`.
function(licence_file out file name)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} is missing: run scripts/setup.sh")
  endif()
  file(STRINGS "${file}" lines)
  set(text "License: ${name}\n")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" stripped)
    if(stripped STREQUAL "")
      string(APPEND text " .\n")
    else()
      string(APPEND text " ${line}\n")
    endif()
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(common_licence out name file)
  set(${out} "License: ${name}\n On Debian systems, the complete text of this licence can be found in\n \"/usr/share/common-licenses/${file}\".\n" PARENT_SCOPE)
endfunction()

set(text [=[Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Lumivane
Upstream-Contact: Tavrel Ltd. <software@tavrel.example>
Source: https://www.tavrel.example/pages/software-drivers#lumivane
Comment: The programs link the Qt 6, QCustomPlot, spdlog and {fmt} libraries, which are
 installed as their own packages, and have CLI11, the Open Sans fonts and the Material Design
 Icons and Phosphor icon fonts compiled into them. Each is listed below with the copyright and
 licence its own package states.

Files: *
Copyright: 2026 Tavrel Ltd.
License: GPL-3+

Files: qt6/*
Copyright: 2016-2022 The Qt Company Ltd.
License: LGPL-3 or GPL-2
Comment: Qt 6 Core, GUI, Widgets, Network, Print Support, SVG and Serial Port, linked
 (packages libqt6core6, libqt6svg6, libqt6serialport6).

Files: qcustomplot/*
Copyright: 2011-2021 Emanuel Eichhammer
License: GPL-3+
Comment: Linked (package libqcustomplot2.1-qt6).

Files: spdlog/*
Copyright: 2014-2016 Gabi Melman <gmelman1@gmail.com>
License: Expat
Comment: Linked (package libspdlog1.10).

Files: fmt/*
Copyright: 2012-2020 Victor Zverovich
License: Expat with embedded exception
Comment: Linked (package libfmt9).

Files: cli11/*
Copyright: 2017-2020 University of Cincinnati, developed by Henry Schreiner under NSF AWARD 1414736
License: BSD-3-clause
Comment: Compiled in (package libcli11-dev).

Files: fonts/open-sans/*
Copyright: 2010-2011 Google Corporation
License: Apache-2.0
Comment: OpenSans-Regular.ttf and OpenSans-Italic.ttf, compiled in (package fonts-open-sans).

Files: icons/materialdesignicons/*
Copyright: Pictogrammers (Austin Andrews and contributors)
License: Pictogrammers-Free-License
Comment: The Material Design Icons font (@mdi/font 6.9.96), compiled in.

Files: icons/phosphor/*
Copyright: 2020-2021 Phosphor Icons
License: Expat
Comment: The Phosphor icon fonts (@phosphor-icons/web 2.1.2), compiled in.
]=])

common_licence(gpl3 "GPL-3+" "GPL-3")
common_licence(gpl2 "GPL-2" "GPL-2")
common_licence(lgpl3 "LGPL-3" "LGPL-3")
common_licence(apache "Apache-2.0" "Apache-2.0")
licence_paragraph(expat ${doc}/libspdlog1.10/copyright "Expat")
licence_paragraph(fmt ${doc}/libfmt9/copyright "Expat with embedded exception")
licence_paragraph(bsd3 ${doc}/libcli11-dev/copyright "BSD-3-clause")
licence_file(mdi ${MDI_LICENSE} "Pictogrammers-Free-License")
# Phosphor's licence file is the Expat text with its own copyright line, which is given above.
if(NOT EXISTS "${PHOSPHOR_LICENSE}")
  message(FATAL_ERROR "${PHOSPHOR_LICENSE} is missing: run scripts/setup.sh")
endif()
file(READ "${PHOSPHOR_LICENSE}" phosphor)
if(NOT phosphor MATCHES "^MIT License")
  message(FATAL_ERROR "${PHOSPHOR_LICENSE} is no longer the MIT (Expat) licence: update ${CMAKE_CURRENT_LIST_FILE}")
endif()

foreach(paragraph gpl3 gpl2 lgpl3 apache expat fmt bsd3 mdi)
  string(APPEND text "\n${${paragraph}}")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

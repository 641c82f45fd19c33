# Install rules and the Debian package (CPack's DEB generator; scripts/package.sh builds it).
# Installs the three programs, the desktop entry and icons, the AppStream metadata, the udev rule
# that gives the logged-in user the instrument's port, manual pages made from the programs'
# --help, bash completion for lumivane-cli, and the copyright file and changelog.
include(GNUInstallDirs)

set(LUMIVANE_APP_ID example.tavrel.Lumivane)
set(pkg_src ${PROJECT_SOURCE_DIR}/packaging)
set(pkg_out ${PROJECT_BINARY_DIR}/packaging)
string(TIMESTAMP LUMIVANE_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP LUMIVANE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

# The instrument's USB vendor and product IDs, read from the device search's own lists so that
# the udev rule and the AppStream modaliases always name the ports the program searches.
set(finder_header ${PROJECT_SOURCE_DIR}/libs/TavrelDeviceFinder/DeviceFinder.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${finder_header})
file(READ ${finder_header} finder)
function(_lumivane_usb_ids out list_name)
  if(NOT finder MATCHES "${list_name} = {([^}]*)}")
    message(FATAL_ERROR "${list_name} not found in ${finder_header}")
  endif()
  string(REGEX MATCHALL "0[xX][0-9a-fA-F]+" ids "${CMAKE_MATCH_1}")
  set(result)
  foreach(id IN LISTS ids)
    string(SUBSTRING ${id} 2 -1 hex)
    string(TOLOWER ${hex} hex)
    string(LENGTH ${hex} length)
    while(length LESS 4)
      set(hex "0${hex}")
      math(EXPR length "${length} + 1")
    endwhile()
    list(APPEND result ${hex})
  endforeach()
  if(NOT result)
    message(FATAL_ERROR "${list_name} in ${finder_header} names no ID")
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
_lumivane_usb_ids(usb_vids TAVREL_VIDS)
_lumivane_usb_ids(usb_pids SPECTROFLUOROMETER_PIDS)
set(LUMIVANE_UDEV_MATCHES "")
set(LUMIVANE_MODALIASES "")
foreach(vid IN LISTS usb_vids)
  foreach(pid IN LISTS usb_pids)
    string(APPEND LUMIVANE_UDEV_MATCHES
      "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"${vid}\", ATTRS{idProduct}==\"${pid}\", "
      "TAG+=\"uaccess\", GROUP=\"dialout\", MODE=\"0660\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n"
      "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"${vid}\", "
      "ATTR{idProduct}==\"${pid}\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n")
    string(TOUPPER "${vid}" VID)
    string(TOUPPER "${pid}" PID)
    string(APPEND LUMIVANE_MODALIASES "    <modalias>usb:v${VID}p${PID}d*</modalias>\n")
  endforeach()
endforeach()
string(STRIP "${LUMIVANE_MODALIASES}" LUMIVANE_MODALIASES)
string(PREPEND LUMIVANE_MODALIASES "    ")

configure_file(${pkg_src}/lumivane.desktop.in ${pkg_out}/${LUMIVANE_APP_ID}.desktop @ONLY)
configure_file(${pkg_src}/metainfo.xml.in ${pkg_out}/${LUMIVANE_APP_ID}.metainfo.xml @ONLY)
configure_file(${pkg_src}/udev.rules.in ${pkg_out}/70-lumivane.rules @ONLY)
configure_file(${pkg_src}/changelog.in ${pkg_out}/changelog @ONLY)

# Generated files: icons, manual pages, the copyright file and the compressed changelog.
set(icon_svg ${PROJECT_SOURCE_DIR}/resources/artwork/tavrel-icon.svg)
set(package_files)
foreach(size 16 24 32 48 64 128 256)
  set(png ${pkg_out}/icons/${size}/${LUMIVANE_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${pkg_out}/icons/${size}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:lumivane_artwork> png ${png} ${size} ${size}
            ${icon_svg}@0,0,${size},${size}
    DEPENDS lumivane_artwork ${icon_svg}
    COMMENT "Icon ${size}x${size}")
  list(APPEND package_files ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

find_program(LUMIVANE_HELP2MAN help2man)
find_program(LUMIVANE_GZIP gzip REQUIRED)
set(man_names
  "lumivane=spectral scans and manual control of a spectrophotometer or spectrofluorometer"
  "lumivane-cli=scans and detector readings of a spectrophotometer or spectrofluorometer without a window"
  "lumivane-sim=serve a simulated spectrophotometer or spectrofluorometer on a pseudo-terminal")
if(LUMIVANE_HELP2MAN)
  foreach(entry IN LISTS man_names)
    string(REGEX REPLACE "=.*$" "" program "${entry}")
    string(REGEX REPLACE "^[^=]*=" "" name "${entry}")
    set(page ${pkg_out}/man/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${pkg_out}/man
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
              ${LUMIVANE_HELP2MAN} --no-info --no-discard-stderr --section=1 "--name=${name}"
              --output=${page} $<TARGET_FILE:${program}>
      COMMAND ${LUMIVANE_GZIP} -9nf ${page}
      DEPENDS ${program}
      COMMENT "Manual page of ${program}")
    list(APPEND package_files ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
else()
  message(STATUS "help2man not found: no manual pages (scripts/setup.sh installs it)")
endif()

add_custom_command(OUTPUT ${pkg_out}/copyright
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${pkg_out}/copyright
          -DMDI_LICENSE=${LUMIVANE_NODE_MODULES}/@mdi/font/LICENSE
          -DPHOSPHOR_LICENSE=${LUMIVANE_NODE_MODULES}/@phosphor-icons/web/LICENSE
          -P ${PROJECT_SOURCE_DIR}/cmake/DebianCopyright.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/DebianCopyright.cmake
  COMMENT "Copyright file")
add_custom_command(OUTPUT ${pkg_out}/changelog.gz
  COMMAND ${LUMIVANE_GZIP} -9nc ${pkg_out}/changelog > ${pkg_out}/changelog.gz
  DEPENDS ${pkg_out}/changelog
  COMMENT "Changelog")
list(APPEND package_files ${pkg_out}/copyright ${pkg_out}/changelog.gz)
add_custom_target(lumivane_package_files ALL DEPENDS ${package_files})

install(TARGETS lumivane lumivane-cli lumivane-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${pkg_out}/${LUMIVANE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${icon_svg} RENAME ${LUMIVANE_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${pkg_out}/${LUMIVANE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# udev reads /usr/lib/udev/rules.d (the same folder as /lib/udev/rules.d on a merged /usr).
install(FILES ${pkg_out}/70-lumivane.rules DESTINATION lib/udev/rules.d)
install(FILES ${pkg_src}/lumivane-cli.bash-completion RENAME lumivane-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${pkg_out}/copyright ${pkg_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lumivane)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumivane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tavrel Ltd.")
set(CPACK_PACKAGE_CONTACT "Tavrel Ltd. <software@tavrel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "spectral scans with a Tavrel spectrophotometer or spectrofluorometer")
# The long description; CPack puts the summary before it and indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Lumivane drives a Tavrel benchtop spectrophotometer or spectrofluorometer
over USB serial: it finds the instrument, runs absorbance, transmission and
fluorescence scans, keeps and compares the spectra, saves them as CSV files,
and gives manual control of the monochromators, lights and detectors.

The package lets the user logged in at the computer use the instrument
(members of the dialout group too) and keeps ModemManager away from its
port. lumivane-cli runs scans from scripts; lumivane-sim serves a simulated
instrument for trying the program without hardware.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.tavrel.example/pages/software-drivers#lumivane")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window system's platform plugins are loaded at run time, so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)

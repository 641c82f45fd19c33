#pragma once

#include "TavrelCommon/Version.h"

#include <LumivaneBuildInfo.h>

#include <QDir>
#include <QMap>
#include <QString>
#include <QStringList>

// The application's constants, used by name throughout the program.
namespace Defaults {

// The program's version (the project's, from the build), compared with the newest release by
// version-number rules.
inline const Version VERSION({build_info::VERSION_MAJOR, build_info::VERSION_MINOR,
                              build_info::VERSION_PATCH});
// The source revision the program was built from ("unknown" outside a git checkout).
inline const QString REVISION = QString::fromLatin1(build_info::REVISION);

inline const QString ORGANISATION = "Tavrel";
inline const QString APP_NAME = "Lumivane";
inline const QString ORGANISATION_DOMAIN = "tavrel.example";
// "Tavrel Lumivane": the name shown in the window title and the error dialog.
inline const QString SOFTWARE_NAME = ORGANISATION + " " + APP_NAME;

inline const QString REMOTE_UPDATE_URL =
    "https://files.tavrel.example/tavrel-downloads/software/spectrofluorometer/"
    "Lumivane-version.txt";
inline const QString DOWNLOAD_PAGE = "https://www.tavrel.example/pages/software-drivers#lumivane";
inline const QString MANUAL_PAGE = "https://downloads.tavrel.example/manuals/lumivane-manual.pdf";

// One log file per run in the system's temporary folder, rewritten at each start.
inline const QString LOG_PATH = [] {
    // QDir::tempPath() is empty when the folder does not exist; the log must then fail to open
    // rather than land in the working directory.
    QString folder = QDir::tempPath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(qEnvironmentVariable("TMPDIR", "/tmp"));
    return QDir(folder).filePath(SOFTWARE_NAME + ".log");
}();

// Wavelength limits of the monochromators, nm.
constexpr int INPUT_MIN_WAVELENGTH = 380;
constexpr int INPUT_MAX_WAVELENGTH = 1000;
constexpr int OUTPUT_MIN_WAVELENGTH = 300;
constexpr int OUTPUT_MAX_WAVELENGTH = 1000;

// A closed range of values a setting may take.
struct Limits {
    double minimum;
    double maximum;
    constexpr bool contains(double value) const { return value >= minimum && value <= maximum; }
};

// What a scan's settings may be. The measurement toolbars' fields and the command line both keep
// to these, so a scan that one of them takes the other takes too.
inline constexpr Limits INPUT_WAVELENGTHS{INPUT_MIN_WAVELENGTH, INPUT_MAX_WAVELENGTH};
inline constexpr Limits OUTPUT_WAVELENGTHS{OUTPUT_MIN_WAVELENGTH, OUTPUT_MAX_WAVELENGTH};
inline constexpr Limits STEP_LIMITS{1, 999.9};       // nm
inline constexpr Limits DELAY_LIMITS{0, 999.99};     // s
inline constexpr Limits ACCUMULATION_LIMITS{1, 999}; // readings summed per pass
inline constexpr Limits AVERAGING_LIMITS{1, 999};    // passes averaged per point
inline constexpr Limits LIGHT_POWER_LIMITS{0, 100};  // %
inline constexpr int PERIOD_MAX_HOURS = 999;
// Interval and total duration of periodic runs, s: up to 999:59:59.9.
inline constexpr Limits PERIOD_LIMITS{0, PERIOD_MAX_HOURS * 3600 + 59 * 60 + 59.9};

// Motor position that turns a monochromator's light output off.
constexpr int MC_OFF_POSITION = 10000;

// Colours of the live detector plot per theme ("dark", "light").
inline const QMap<QString, QString> PD_LINE_COLOUR = {{"dark", "#418FDE"}, {"light", "#39499c"}};
inline const QMap<QString, QString> PD_CROSS_COLOUR = {{"dark", "#FFB900"}, {"light", "#A5113F"}};

// Reconnection attempts after the instrument link is lost.
constexpr int RECONNECT_ATTEMPTS = 9;

} // namespace Defaults

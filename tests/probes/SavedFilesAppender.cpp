// Records files in a log of saved files as fast as it can, as a second program saving at the same
// time would: probe_saved_files_appender LOG FILE... (each FILE once, in order). Exit status 0
// when every entry went in.
#include "models/SavedFilesLog.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() < 2) {
        std::fputs("usage: probe_saved_files_appender LOG FILE...\n", stderr);
        return 2;
    }
    const SavedFilesLog log(arguments[0]);
    TavrelFluorometerDetails instrument;
    instrument.product_id = "SPF";
    instrument.serial_no = static_cast<qint64>(QCoreApplication::applicationPid());
    try {
        for (const QString& file : arguments.mid(1))
            log.record(file, instrument, std::nullopt);
    } catch (const SavedFilesLogError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}

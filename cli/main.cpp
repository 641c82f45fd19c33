// lumivane-cli: scans and detector readings without a window, for automation and scripts.
#include "CliCommands.h"
#include "CliOptions.h"

#include "TavrelCommon/Logging.h"
#include "util/Defaults.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <iostream>

int main(int argc, char** argv) {
    const auto parsed = parse_cli(argc, argv, std::cout, std::cerr);
    if (const int* status = std::get_if<int>(&parsed)) {
        std::cout.flush();
        // Help text may still sit in the buffer, so a write error, on a full disk for instance,
        // shows only after the flush; it then replaces the parser's status.
        if (!std::cout) {
            std::cerr << "lumivane-cli: error: could not write to standard output\n";
            return EXIT_FAILED;
        }
        return *status;
    }
    const CliOptions& options = std::get<CliOptions>(parsed);

    try {
        // Logging opens before the run, and a failure goes to std::cerr because the Qt streams do
        // not exist yet.
        configure_logging(cli_log_path(), options.debug ? LogLevel::Debug : LogLevel::Info);
    } catch (const std::exception& failure) {
        std::cerr << "lumivane-cli: cannot open the log file: " << failure.what() << "\n";
        return EXIT_FAILED;
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(Defaults::ORGANISATION);
    QCoreApplication::setApplicationName(Defaults::APP_NAME);
    QTextStream out(stdout);
    QTextStream err(stderr);
    int status = run_cli(options, out, err);
    out.flush();
    // QTextStream buffers too, so its status is meaningful only after the flush. `err` is flushed
    // later to include this message.
    if (out.status() != QTextStream::Ok) {
        err << "lumivane-cli: error: could not write to standard output\n";
        status = EXIT_FAILED;
    }
    err.flush();
    shutdown_logging();
    return status;
}

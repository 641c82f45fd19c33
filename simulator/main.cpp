// lumivane-sim: serves one simulated instrument on a pseudo-terminal until interrupted.
// The first line of standard output is the port path to open, the second the
// LUMIVANE_EXTRA_PORTS assignment with which another process (the program, lumivane-cli) lists
// the port; control lines on standard input (see SimulatorControl.h) inject faults, drop and
// restore the link, or change the sample.
#include "simulator/InstrumentSimulator.h"
#include "simulator/SimulatorControl.h"

#include "TavrelSerial/PortListing.h"

#include <CLI/CLI.hpp>
#include <LumivaneBuildInfo.h>

#include <QString>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

// Set by the handler and tested by the main loop; volatile sig_atomic_t is a type that a handler
// may write without undefined behaviour.
volatile std::sig_atomic_t interrupted = 0;

void onSignal(int) {
    interrupted = 1;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Serves a simulated spectrofluorometer or spectrophotometer on a pseudo-terminal.",
                 "lumivane-sim"};
    bool photometer = false;
    bool homed = false;
    std::string timing = "realistic";
    std::string sample = "clear";
    std::vector<std::string> faults;
    std::optional<std::uint64_t> seed;
    std::optional<std::string> product_id;
    std::optional<long long> serial_number;
    std::string usb_pid = "0101";
    // CLI11 ends the version text with a line feed of its own.
    std::string version = build_info::version_text("lumivane-sim");
    version.pop_back();
    app.set_version_flag("--version", version,
                         "Show the version and the source revision, and exit.");
    app.add_flag("--photometer", photometer, "a spectrophotometer instead of a spectrofluorometer");
    app.add_option("--timing", timing, "realistic (115200 baud, motor speed) or none")
        ->check(CLI::IsMember({"realistic", "none"}));
    std::optional<double> rate;
    app.add_option("--sample", sample,
                   "what is in the cuvette: none, clear, dye or fading (the dye fading at a "
                   "first-order rate)")
        ->check(CLI::IsMember({"none", "clear", "dye", "fading"}));
    app.add_option("--rate", rate, "the fading sample's first-order rate constant, per second")
        ->check(CLI::PositiveNumber);
    app.add_option("--fault", faults,
                   "start with a fault KIND[:MATCH[:COUNT]]; KIND: no-response, invalid, "
                   "unreadable, partial, silent, late, hangup, split, invalid-mixed-case, "
                   "extra-bracket, empty, overlong, bad-value, foreign-prefix, endless-move "
                   "(repeatable)");
    app.add_option("--product-id", product_id, "what the instrument answers to <device?>");
    app.add_option("--serial", serial_number, "what the instrument answers to <serial?>");
    app.add_option("--usb-pid", usb_pid, "USB product ID the port is listed with (hexadecimal)")
        ->check([](const std::string& text) {
            bool ok = false;
            // An empty string is CLI11's sign of acceptance. The bound keeps the value within 16
            // bits: FFFF passes, while 10000 parses as 65536 and is refused.
            const uint value = QString::fromStdString(text).toUInt(&ok, 16);
            return ok && value <= 0xFFFF ? std::string() : "not a hexadecimal product ID";
        });
    app.add_option("--seed", seed, "noise seed, for repeatable counts");
    app.add_flag("--homed", homed, "monochromators already homed at start");
    app.footer(
        std::string("The first line of standard output is the port path, the second the\n"
                    "LUMIVANE_EXTRA_PORTS entry with which another process finds it:\n"
                    "  lumivane-sim > sim.txt &\n"
                    "  export \"$(sed -n 2p sim.txt)\"\n"
                    "  lumivane-cli devices\n"
                    "Control lines on standard input: fault KIND[:MATCH[:COUNT]], clear, drop "
                    "silent|hangup|stall|busy,\nrestore, sample KIND, timing MODE, time.\n\n") +
        EXTRA_PORTS_HELP);
    // The macro returns from main by itself after --help, --version or a usage error, so no port
    // has been opened by then.
    CLI11_PARSE(app, argc, argv);

    sim::SimulatorOptions options;
    options.kind = photometer ? sim::InstrumentKind::Spectrophotometer
                              : sim::InstrumentKind::Spectrofluorometer;
    // Both this and the sample below are dereferenced without a test, relying on the IsMember
    // lists above; a word added to a list must also be one its parser knows.
    options.timing = *sim::parse_timing(QString::fromStdString(timing));
    options.sample =
        sim::SimulatedSample::preset(*sim::parse_sample(QString::fromStdString(sample)));
    if (rate) {
        // The preset's own rate tells whether the sample fades; for one that does not, --rate ends
        // the program instead of being silently ignored.
        if (options.sample.first_order_rate <= 0.0) {
            std::cerr << "lumivane-sim: --rate applies to --sample fading only\n";
            return 2;
        }
        options.sample.first_order_rate = *rate;
    }
    options.seed = seed;
    options.homed = homed;
    if (product_id)
        options.product_id = QByteArray::fromStdString(*product_id);
    options.serial_number = serial_number;
    options.usb_product_id =
        static_cast<quint16>(QString::fromStdString(usb_pid).toUInt(nullptr, 16));
    // The faults are parsed before the simulator exists, so a misspelt one ends the program with
    // status 2 before a port is made.
    std::vector<sim::Fault> initial_faults;
    for (const std::string& text : faults) {
        const auto fault = sim::parse_fault(QString::fromStdString(text));
        if (!fault) {
            std::cerr << "lumivane-sim: bad fault: " << text << '\n';
            return 2;
        }
        initial_faults.push_back(*fault);
    }

    // Installed before the simulator is built, so a signal during construction only sets the flag:
    // the loop is then skipped and stop() still runs.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGHUP, onSignal);
    std::signal(SIGPIPE, SIG_IGN); // a reader of our output that goes away is no reason to die

    std::unique_ptr<sim::InstrumentSimulator> simulator;
    try {
        simulator = std::make_unique<sim::InstrumentSimulator>(options);
    } catch (const std::exception& failure) {
        std::cerr << "lumivane-sim: " << failure.what() << '\n';
        return 1;
    }
    // Injected before the port path is printed, so a client that waits for the path meets the
    // faults from its first command.
    for (const sim::Fault& fault : initial_faults)
        simulator->injectFault(fault);
    // The flush by endl matters: with output sent to a file or pipe, these two lines could
    // otherwise stay in the buffer while the loop runs.
    std::cout << simulator->slavePath().toStdString() << '\n'
              << "LUMIVANE_EXTRA_PORTS=" << simulator->extraPortEntry().toStdString() << std::endl;

    bool reading_input = true;
    std::string pending;
    while (!interrupted) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        // The 100 ms limit lets a signal that arrives just before the call be noticed soon. After
        // the end of input no descriptor is watched and the call is a plain sleep; a closed input
        // would return at once and spin the loop.
        const int ready = ::poll(&input, reading_input ? 1 : 0, 100);
        // Zero is a time-out and -1 may be an interrupting signal; both lead back to the test of
        // the flag. POLLHUP is accepted because a closed pipe may report nothing else, and read
        // must then see the end.
        if (ready <= 0 || !(input.revents & (POLLIN | POLLHUP)))
            continue;
        char buffer[512];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (count <= 0) {
            reading_input = false; // no more control lines; serve until interrupted
            continue;
        }
        pending.append(buffer, static_cast<size_t>(count));
        // One read may hold several lines or part of one, and a line is applied only once its line
        // feed has arrived: after "clear", a line feed and "res", clear is applied and "res" waits
        // for the rest of "restore".
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const QString line = QString::fromStdString(pending.substr(0, end));
            pending.erase(0, end + 1);
            if (!line.trimmed().isEmpty())
                std::cout << sim::apply_control_line(*simulator, line).toStdString() << std::endl;
        }
    }
    simulator->stop();
    return 0;
}

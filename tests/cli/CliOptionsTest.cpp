/*
 * Checks how parse_cli turns an argument list into a command with its settings, or into an exit
 * status with text on one of two streams. No process is started: parse calls the function with
 * string streams and returns what it produced. The tests go from accepted commands with their
 * defaults, through misuse and the limits of the numbers, to the order of processing steps. One
 * test checks the text line of ScanProgress instead.
 */
#include "CliOptions.h"
#include "ScanProgress.h"

#include <LumivaneBuildInfo.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What one call left behind: either the options to run with or the exit status to end with, and
// the text of both streams.
struct Parsed {
    std::variant<CliOptions, int> result;
    std::string out, err;
};

Parsed parse(std::vector<const char*> args) {
    // parse_cli expects the program's name first, as main receives it. args is a copy, so the
    // caller's list stays as it was.
    args.insert(args.begin(), "lumivane-cli");
    std::ostringstream out, err;
    auto result = parse_cli(static_cast<int>(args.size()), args.data(), out, err);
    return {std::move(result), out.str(), err.str()};
}

} // namespace

TEST(CliOptions, ScanDefaultsAndInstrumentChoice) {
    // Gives only what a scan needs, so the settings checked below are the defaults.
    const Parsed parsed = parse({"scan", "--type", "Absorbance", "--start", "400", "--end", "402",
                                 "--step", "1", "--output", "/tmp", "--simulate"});
    ASSERT_TRUE(std::holds_alternative<CliOptions>(parsed.result)) << parsed.err;
    const auto& scan = std::get<ScanCommand>(std::get<CliOptions>(parsed.result).command);
    EXPECT_EQ(scan.settings.measurement_type, "Absorbance");
    EXPECT_EQ(scan.settings.start_wavelength, 400.0);
    EXPECT_EQ(scan.settings.delay, 0.0);
    EXPECT_EQ(scan.settings.accumulation, 1);
    EXPECT_EQ(scan.settings.averaging, 1);
    EXPECT_EQ(scan.settings.light_power, 100);
    // These stay unset rather than zero: absorbance chooses no light source, and a single scan has
    // no duration.
    EXPECT_FALSE(scan.settings.light_source);
    EXPECT_FALSE(scan.settings.total_duration);
    EXPECT_FALSE(scan.reference);
    // A bare --simulate gives false here, and --simulate=photometer gives true, as the read
    // command in the next test shows.
    EXPECT_EQ(scan.instrument.simulate_photometer, false);
    EXPECT_FALSE(scan.instrument.port);
}

TEST(CliOptions, FluorescenceAndPeriodicOptionsFillTheSettings) {
    const Parsed emission = parse({"scan",       "--type",     "Fluorescence Emission",
                                   "--start",    "300",        "--end",
                                   "700",        "--step",     "2.5",
                                   "--excite",   "450",        "--interval",
                                   "30",         "--duration", "120",
                                   "--name",     "Dye",        "--output",
                                   "/tmp",       "--port",     "/dev/ttyUSB3",
                                   "--reference"});
    ASSERT_TRUE(std::holds_alternative<CliOptions>(emission.result)) << emission.err;
    const auto& scan = std::get<ScanCommand>(std::get<CliOptions>(emission.result).command);
    // --excite alone selects light source 1 and supplies its wavelength.
    EXPECT_EQ(scan.settings.light_source, 1);
    EXPECT_EQ(scan.settings.excite_wavelength, 450.0);
    EXPECT_EQ(scan.settings.time_interval, 30.0);
    EXPECT_EQ(scan.settings.total_duration, 120.0);
    EXPECT_EQ(scan.name, "Dye");
    EXPECT_TRUE(scan.reference);
    EXPECT_EQ(scan.instrument.port, "/dev/ttyUSB3");

    const Parsed uv = parse({"scan", "--type", "Fluorescence Emission", "--start", "400", "--end",
                             "500", "--step", "1", "--light-source", "uv", "--output", "/tmp"});
    ASSERT_TRUE(std::holds_alternative<CliOptions>(uv.result)) << uv.err;
    const auto& uvScan = std::get<ScanCommand>(std::get<CliOptions>(uv.result).command);
    // --light-source uv selects source 2, which takes no excitation wavelength, so that setting
    // stays empty.
    EXPECT_EQ(uvScan.settings.light_source, 2);
    EXPECT_FALSE(uvScan.settings.excite_wavelength);

    // --debug belongs to the program and not to a command, so it stands before read.
    const Parsed read = parse(
        {"--debug", "read", "--detector", "emission", "--count", "5", "--simulate=photometer"});
    ASSERT_TRUE(std::holds_alternative<CliOptions>(read.result)) << read.err;
    const CliOptions& options = std::get<CliOptions>(read.result);
    EXPECT_TRUE(options.debug);
    const auto& readCommand = std::get<ReadCommand>(options.command);
    EXPECT_TRUE(readCommand.emission);
    EXPECT_EQ(readCommand.count, 5);
    EXPECT_EQ(readCommand.instrument.simulate_photometer, true);
}

TEST(CliOptions, MisuseIsAUsageErrorWithStatusTwo) {
    // Most entries are otherwise complete scans with a single fault, so the refusal can be put
    // down to it. Among them are a missing --output, a start of 300 nm, a step of 0, --excite with
    // absorbance, emission without an excitation, excitation without --measure, --interval without
    // --duration, a power of 101, and --port together with --simulate.
    const std::vector<std::vector<const char*>> cases = {
        {},
        {"frobnicate"},
        {"scan", "--type", "Absorbance", "--start", "400", "--end", "402", "--step", "1"},
        {"scan", "--type", "Fluorescence", "--start", "400", "--end", "402", "--step", "1",
         "--output", "/tmp"},
        {"scan", "--type", "Absorbance", "--start", "300", "--end", "402", "--step", "1",
         "--output", "/tmp"},
        {"scan", "--type", "Absorbance", "--start", "400", "--end", "402", "--step", "0",
         "--output", "/tmp"},
        {"scan", "--type", "Absorbance", "--start", "400", "--end", "402", "--step", "1",
         "--excite", "450", "--output", "/tmp"},
        {"scan", "--type", "Fluorescence Emission", "--start", "400", "--end", "402", "--step", "1",
         "--output", "/tmp"},
        {"scan", "--type", "Fluorescence Excitation", "--start", "400", "--end", "402", "--step",
         "1", "--output", "/tmp"},
        {"scan", "--type", "Absorbance", "--start", "400", "--end", "402", "--step", "1",
         "--interval", "5", "--output", "/tmp"},
        {"scan", "--type", "Absorbance", "--start", "400", "--end", "402", "--step", "1", "--power",
         "101", "--output", "/tmp"},
        {"scan", "--type", "Absorbance", "--start", "400", "--end", "402", "--step", "1",
         "--output", "/tmp", "--port", "/dev/x", "--simulate"},
        {"read", "--detector", "absorption", "--count", "0"},
        {"devices", "--simulate=spectrometer"},
        {"recover", "--output", ""},
        {"recover", "extra"},
    };
    for (const auto& args : cases) {
        const Parsed parsed = parse(args);
        // Must hold before std::get below, which throws if the variant holds options. The number
        // of arguments helps to find the failing case.
        ASSERT_TRUE(std::holds_alternative<int>(parsed.result)) << args.size();
        EXPECT_EQ(std::get<int>(parsed.result), EXIT_USAGE);
        EXPECT_NE(parsed.err.find("error"), std::string::npos) << parsed.err;
    }
    // Without --output, recover uses the current folder. An --output that is given but empty is
    // refused, as in the cases above.
    const Parsed recover = parse({"recover"});
    ASSERT_TRUE(std::holds_alternative<CliOptions>(recover.result)) << recover.err;
    EXPECT_EQ(std::get<RecoverCommand>(std::get<CliOptions>(recover.result).command).output, ".");

    // Help also ends the program early, but with status 0 and its text on standard output.
    const Parsed help = parse({"--help"});
    EXPECT_EQ(std::get<int>(help.result), 0);
    EXPECT_NE(help.out.find("scan"), std::string::npos);
}

// Like help, --version yields a status and not options, even though no command is named.
TEST(CliOptions, VersionNeedsNoCommand) {
    const Parsed parsed = parse({"--version"});
    ASSERT_TRUE(std::holds_alternative<int>(parsed.result)) << parsed.err;
    EXPECT_EQ(std::get<int>(parsed.result), 0);
    EXPECT_EQ(parsed.out, build_info::version_text("lumivane-cli"));
    EXPECT_TRUE(parsed.err.empty());
}

namespace {

// A scan of 400 to 402 nm in steps of 1 nm into /tmp, with options added or replaced.
Parsed parseScan(const std::map<std::string, std::string>& changes) {
    // Keyed by option, so a change replaces a default and does not add the option a second time.
    std::map<std::string, std::string> options = {{"--type", "Absorbance"},
                                                  {"--start", "400"},
                                                  {"--end", "402"},
                                                  {"--step", "1"},
                                                  {"--output", "/tmp"}};
    for (const auto& [option, value] : changes)
        options[option] = value;
    std::vector<const char*> args{"scan"};
    for (const auto& [option, value] : options) {
        // The pointers refer to strings inside options, which lives until parse has returned.
        args.push_back(option.c_str());
        args.push_back(value.c_str());
    }
    return parse(args);
}

} // namespace

// The command line takes what the measurement toolbars take, and no number that is not finite.
TEST(CliOptions, ScanNumbersKeepToTheToolbarRanges) {
    const std::string step = "--step must lie between 1 and 999.9 nm";
    const std::string delay = "--delay must lie between 0 and 999.99 s";
    const std::string wavelengths = "--start and --end must lie between 380 and 1000 nm";
    const std::string interval = "--interval must lie between 0 and 3599999.9 s";
    const std::string duration = "--duration must lie between 0 and 3599999.9 s";
    // NaN compares false with every bound, so a test for too low or too high would let it pass;
    // that is why it is tried on most options. 0.5, 1000 and 3600000 lie just outside their
    // ranges. --interval and --duration are given together, since an interval alone is already a
    // usage error and would hide the message looked for.
    const std::vector<std::pair<std::map<std::string, std::string>, std::string>> cases = {
        {{{"--step", "0.5"}}, step},
        {{{"--step", "1000"}}, step},
        {{{"--step", "nan"}}, step},
        {{{"--delay", "nan"}}, delay},
        {{{"--delay", "inf"}}, delay},
        {{{"--delay", "-0.5"}}, delay},
        {{{"--start", "nan"}}, wavelengths},
        {{{"--end", "inf"}}, wavelengths},
        {{{"--interval", "nan"}, {"--duration", "60"}}, interval},
        {{{"--interval", "1"}, {"--duration", "inf"}}, duration},
        {{{"--interval", "1"}, {"--duration", "3600000"}}, duration},
        {{{"--output", ""}}, "--output must name a folder"},
        {{{"--type", "Fluorescence Emission"}, {"--excite", "inf"}},
         "--excite must lie between 380 and 1000 nm"},
        {{{"--type", "Fluorescence Excitation"}, {"--measure", "nan"}},
         "--measure must lie between 300 and 1000 nm"},
    };
    for (const auto& [changes, message] : cases) {
        const Parsed parsed = parseScan(changes);
        ASSERT_TRUE(std::holds_alternative<int>(parsed.result)) << message;
        EXPECT_EQ(std::get<int>(parsed.result), EXIT_USAGE);
        // The status is the same for any misuse; only the message shows that the intended check
        // refused the value.
        EXPECT_NE(parsed.err.find(message), std::string::npos) << parsed.err;
    }

    // The ends of the ranges are allowed.
    const Parsed edges = parseScan({{"--step", "999.9"},
                                    {"--delay", "999.99"},
                                    {"--interval", "0"},
                                    {"--duration", "3599999.9"}});
    EXPECT_TRUE(std::holds_alternative<CliOptions>(edges.result)) << edges.err;
}

TEST(ScanProgress, ShowsTheBarThePointsAndTheTimeLeft) {
    // Without an estimate the time is shown as dashes. The last argument is the width of the bar.
    EXPECT_EQ(ScanProgress::line(0, 301, std::nullopt, 10),
              "[----------] 0/301 points, --:--:-- left");
    // 150 of 300 points fill half of the 10 places. 3725.4 s is 1 h, 2 min and 5.4 s, shown
    // without the fraction.
    EXPECT_EQ(ScanProgress::line(150, 300, 3725.4, 10),
              "[#####-----] 150/300 points, 01:02:05 left");
    EXPECT_EQ(ScanProgress::line(3, 3, 0.0, 4), "[####] 3/3 points, 00:00:00 left");
}

// The steps of process keep the order they are given in, each with its parameters.
TEST(CliOptions, ProcessStepsKeepTheirOrder) {
    // --smooth appears twice, with other steps between. Both must survive in their places, because
    // the result of a recipe depends on its order.
    const Parsed parsed =
        parse({"process", "a.csv", "b.csv", "--smooth", "11,2", "--mean", "--derivative", "2",
               "--smooth", "5,3", "--baseline-line", "400,450.5", "--output", "/tmp"});
    ASSERT_TRUE(std::holds_alternative<CliOptions>(parsed.result)) << parsed.err;
    const auto& command = std::get<ProcessCommand>(std::get<CliOptions>(parsed.result).command);
    EXPECT_EQ(command.sources, QStringList({"a.csv", "b.csv"}));
    using enum ProcessingOperation;
    // --derivative 2 becomes a step with three parameters, 2, 11 and 2, though only the first was
    // typed. Mean takes none.
    EXPECT_EQ(command.steps, QList<RecipeStep>({{Smooth, {11, 2}},
                                                {Mean, {}},
                                                {Derivative, {2, 11, 2}},
                                                {Smooth, {5, 3}},
                                                {BaselineLine, {400, 450.5}}}));

    // In turn: no step, no source, one number where --smooth needs two, a fraction where it needs
    // a whole number, text where a number belongs, a recipe mixed with a step of its own, and no
    // --output.
    const std::vector<std::vector<const char*>> misuse = {
        {"process", "a.csv", "--output", "/tmp"},
        {"process", "--smooth", "11,2", "--output", "/tmp"},
        {"process", "a.csv", "--smooth", "11", "--output", "/tmp"},
        {"process", "a.csv", "--smooth", "11.5,2", "--output", "/tmp"},
        {"process", "a.csv", "--baseline-at", "x", "--output", "/tmp"},
        {"process", "a.csv", "--recipe", "d.csv", "--mean", "--output", "/tmp"},
        {"process", "a.csv", "--mean"},
    };
    for (const auto& args : misuse) {
        const Parsed refused = parse(args);
        ASSERT_TRUE(std::holds_alternative<int>(refused.result)) << args.size();
        EXPECT_EQ(std::get<int>(refused.result), EXIT_USAGE);
    }
}

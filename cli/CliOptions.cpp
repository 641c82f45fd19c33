/*
 * Turns the command line into one typed command with its settings, or into an exit status when the
 * run ends right there. parse_cli declares the subcommands, binds their options to its own locals,
 * lets CLI11 parse into them and then builds the command of the subcommand that was given. Checks
 * come in two layers: CLI11 tests single values such as list members and whole-number ranges,
 * while the ranges in nm and s and the rules that span several options are tested after parsing,
 * by scanProblem for a scan and inline for a kinetics run. Refusals from both layers end in the
 * same short message and EXIT_USAGE.
 */
#include "CliOptions.h"

#include "TavrelSerial/PortListing.h"
#include "models/KineticsMeasurement.h"
#include "models/MeasurementKind.h"
#include "models/data_models/SpectrumText.h"
#include "util/Defaults.h"

#include <CLI/CLI.hpp>
#include <LumivaneBuildInfo.h>

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <map>
#include <ostream>
#include <vector>

namespace {

constexpr const char* PROGRAM = "lumivane-cli";

// Several subcommands bind their options to the same two strings, which works because a command
// line holds exactly one subcommand. A command without --port, such as devices, leaves `port`
// empty. Where both options exist, giving both is a parse error.
void addInstrumentOptions(CLI::App& command, std::string& port, std::string& simulate,
                          bool with_port) {
    // Zero or one value is expected, so a bare --simulate is accepted as well as "--simulate
    // photometer".
    auto* simulateOption =
        command
            .add_option("--simulate", simulate,
                        "Use a simulated instrument: fluorometer (the default) or photometer.")
            ->expected(0, 1)
            ->default_str("fluorometer")
            ->check(CLI::IsMember({"fluorometer", "photometer"}));
    if (with_port)
        command.add_option("--port", port, "Serial port of the instrument (default: discovery).")
            ->excludes(simulateOption);
}

// Must run after parsing and only on a command that went through addInstrumentOptions, because
// CLI11 throws when asked for the count of an option it does not know.
InstrumentChoice instrumentChoice(const CLI::App& command, const std::string& port,
                                  const std::string& simulate) {
    InstrumentChoice choice;
    // With no port given, choice.port stays as InstrumentChoice sets it up, which is the discovery
    // case of the help text.
    if (!port.empty())
        choice.port = QString::fromStdString(port);
    // The count decides whether simulation was asked for, not the string, since the option may
    // come without a value. Any value other than "photometer" selects the fluorometer, so
    // "--simulate" alone stores false and "--simulate photometer" stores true.
    if (command.count("--simulate") > 0)
        choice.simulate_photometer = simulate == "photometer";
    return choice;
}

std::string numberText(double value) {
    // The 'g' format drops trailing zeros, so 380.0 reads "380" and 0.5 reads "0.5". Twelve digits
    // keep numbers below 1e12 out of exponent notation.
    return QString::number(value, 'g', 12).toStdString();
}

// "380-1000": the range as the help shows it.
std::string rangeText(const Defaults::Limits& limits) {
    return numberText(limits.minimum) + "-" + numberText(limits.maximum);
}

// The check of a whole-number option.
CLI::Range wholeRange(const Defaults::Limits& limits) {
    // The casts cut fractions toward zero, so this fits only limits that are whole numbers; a
    // minimum of 0.5 would become 0. Ranges with fractions go through outsideRange instead.
    return CLI::Range(static_cast<int>(limits.minimum), static_cast<int>(limits.maximum));
}

// The problem with a number outside the limits (not-a-number and the infinities included), or
// nothing when it lies inside.
std::string outsideRange(const std::string& options, double value, const Defaults::Limits& limits,
                         const std::string& unit) {
    // An empty text stands for "no problem", which lets callers gather several results in a list
    // and report the first one that is not empty.
    if (limits.contains(value))
        return {};
    return options + " must lie between " + numberText(limits.minimum) + " and " +
           numberText(limits.maximum) + " " + unit;
}

// The texts of the kinds with `flag` set, joined by " or ".
std::string kindsWith(bool MeasurementKindInfo::*flag) {
    QStringList texts;
    // The names come from the table of kinds, so a message that says where an option applies
    // follows the table when a kind is added or its flag changes.
    for (const MeasurementKindInfo& kind : measurement_kinds())
        if (kind.*flag)
            texts << kind.text;
    return texts.join(" or ").toStdString();
}

// Scan options that make no sense together, for the type or outside the ranges that the
// measurement toolbars allow; empty when they fit.
std::string scanProblem(const ScanCommand& scan, const CLI::App& command) {
    // Expects settings already filled by parse_cli. Both sources are needed: the settings show the
    // values in effect, while the counts in `command` show what the user typed, including options
    // that parse_cli left out of the settings because the type has no use for them. The first
    // problem found is the one returned.
    const MeasurementSettings& s = scan.settings;
    const MeasurementKindInfo* kind = find_kind(s.measurement_type);
    const bool emission = kind && kind->chooses_light_source;
    const bool excitation = kind && kind->holds_measure_wavelength;
    const std::string type = s.measurement_type.toStdString();
    // The type decides the range of --start and --end. The fallback covers a type that find_kind
    // does not know, so the pointer is never followed when it is null.
    const Defaults::Limits wavelengths = kind ? kind->wavelengths : Defaults::INPUT_WAVELENGTHS;
    // Each end is tested alone against the range; their order is not compared, so a descending
    // pair passes this step when both values lie inside.
    for (const double wavelength : {s.start_wavelength, s.end_wavelength})
        if (auto problem = outsideRange("--start and --end", wavelength, wavelengths, "nm");
            !problem.empty())
            return problem + " for this type";
    // Step and delay are tested for each scan, the optional values below only when they are set,
    // so an option that was left out cannot fail a range. The order of the list is the order of
    // precedence: a bad step is reported before a bad interval.
    std::vector<std::string> problems{
        outsideRange("--step", s.step_wavelength, Defaults::STEP_LIMITS, "nm"),
        outsideRange("--delay", s.delay, Defaults::DELAY_LIMITS, "s"),
    };
    if (s.excite_wavelength)
        problems.push_back(
            outsideRange("--excite", *s.excite_wavelength, Defaults::INPUT_WAVELENGTHS, "nm"));
    if (s.measure_wavelength)
        problems.push_back(
            outsideRange("--measure", *s.measure_wavelength, Defaults::OUTPUT_WAVELENGTHS, "nm"));
    if (s.time_interval)
        problems.push_back(
            outsideRange("--interval", *s.time_interval, Defaults::PERIOD_LIMITS, "s"));
    if (s.total_duration)
        problems.push_back(
            outsideRange("--duration", *s.total_duration, Defaults::PERIOD_LIMITS, "s"));
    for (const std::string& problem : problems)
        if (!problem.empty())
            return problem;

    // Has to look at the count: parse_cli sets light_source only for kinds that choose one, so for
    // other kinds the settings carry no trace of the option.
    if (command.count("--light-source") > 0 && !emission)
        return "--light-source applies to " +
               kindsWith(&MeasurementKindInfo::chooses_light_source) + " only";
    // Light source 1 is the white light and 2 is uv. An emission scan with "--light-source uv
    // --excite 450" has light_source 2 and is refused here, as is --excite with a type that has no
    // light source to choose.
    if (command.count("--excite") > 0 && !(emission && s.light_source == 1))
        return "--excite applies to " + kindsWith(&MeasurementKindInfo::chooses_light_source) +
               " with the white light only";
    // The reverse of the rule above. White is the default light source, so an emission scan that
    // names neither option ends here as well.
    if (emission && s.light_source == 1 && !s.excite_wavelength)
        return type + " with the white light needs --excite";
    if (command.count("--measure") > 0 && !excitation)
        return "--measure applies to " + kindsWith(&MeasurementKindInfo::holds_measure_wavelength) +
               " only";
    if (excitation && !s.measure_wavelength)
        return type + " needs --measure";
    // True when exactly one of the two is set: both make a periodic scan, neither a single one.
    if (s.time_interval.has_value() != s.total_duration.has_value())
        return "--interval and --duration go together";
    // A required option only has to be present; it can still carry an empty text, as in --output
    // "".
    if (scan.output.isEmpty())
        return "--output must name a folder";
    return {};
}

} // namespace

QString cli_log_path() {
    // Takes the folder of Defaults::LOG_PATH but a file name of its own, so the command line
    // writes its log beside that file and not into it.
    return QFileInfo(Defaults::LOG_PATH).dir().filePath(Defaults::SOFTWARE_NAME + " CLI.log");
}

// Returns the options to run, or the status to exit with: 0 after printing help or the version to
// `out`, EXIT_USAGE after writing a message to `err`. The options registered below hold references
// to locals of this function, so those locals must be declared before app.parse and stay alive
// until it has returned.
std::variant<CliOptions, int> parse_cli(int argc, const char* const* argv, std::ostream& out,
                                        std::ostream& err) {
    CLI::App app("Scans and detector readings of a Tavrel spectrophotometer or "
                 "spectrofluorometer, without a window.",
                 PROGRAM);
    // Replaces CLI11's default flag, which also answers to -h. A subcommand takes over the help
    // flag of its parent at the moment it is added, so this has to come before the first
    // add_subcommand.
    app.set_help_flag("--help", "Show this message and exit.");
    app.set_version_flag("--version", build_info::version_text(PROGRAM),
                         "Show the version and the source revision, and exit.");
    // Subcommands inherit the footer when they are added, so those that set none of their own show
    // this text in their help too.
    app.footer(EXTRA_PORTS_HELP);
    // Exactly one subcommand is required. The shared `port` and `simulate` depend on this, and so
    // does the end of this function, which takes a scan for granted once the other commands are
    // ruled out.
    app.require_subcommand(1);
    CliOptions options;
    app.add_flag("--debug", options.debug, "Log at debug level.");

    std::string port;
    std::string simulate;

    auto* devices = app.add_subcommand("devices", "List the instruments found, one per line.");
    addInstrumentOptions(*devices, port, simulate, false);

    auto* scan = app.add_subcommand("scan", "Run a scan and write each spectrum as a CSV file.");
    ScanCommand scanCommand;
    // The mandatory numbers and those with defaults are parsed straight into the settings through
    // this reference; an option that is not given leaves the default of MeasurementSettings in
    // place.
    MeasurementSettings& s = scanCommand.settings;
    std::string type;
    std::string lightSource = "white";
    std::string output;
    std::string name;
    // These belong to optional settings, where "not given" must differ from 0. They are parsed
    // into plain numbers and copied after parsing only if their option was counted.
    double excite = 0, measure = 0, interval = 0, duration = 0;
    std::vector<std::string> types;
    // Scans offer the kinds plotted over wavelength; kinetics below takes those plotted over time.
    // The list must be complete before the membership check is built from it.
    for (const MeasurementKindInfo& kind : measurement_kinds())
        if (kind.x_axis == XAxis::Wavelength)
            types.push_back(kind.text.toStdString());
    scan->add_option("--type", type, "Measurement type.")->required()->check(CLI::IsMember(types));
    using Defaults::INPUT_WAVELENGTHS, Defaults::OUTPUT_WAVELENGTHS;
    // No range check is attached, because the range depends on --type, which may come later on the
    // command line. scanProblem tests it once everything is parsed.
    scan->add_option("--start", s.start_wavelength,
                     "First wavelength, nm: " + rangeText(INPUT_WAVELENGTHS) + " (" +
                         rangeText(OUTPUT_WAVELENGTHS) + " for an emission).")
        ->required();
    scan->add_option("--end", s.end_wavelength, "Last wavelength, nm, in the range of --start.")
        ->required();
    scan->add_option("--step", s.step_wavelength,
                     "Wavelength step, nm: " + rangeText(Defaults::STEP_LIMITS) + ".")
        ->required();
    scan->add_option("--delay", s.delay,
                     "Wait after each move, s: " + rangeText(Defaults::DELAY_LIMITS) +
                         " (default 0).");
    scan->add_option("--accumulation", s.accumulation, "Readings summed per pass (default 1).")
        ->check(wholeRange(Defaults::ACCUMULATION_LIMITS));
    scan->add_option("--averaging", s.averaging, "Passes averaged per point (default 1).")
        ->check(wholeRange(Defaults::AVERAGING_LIMITS));
    scan->add_option("--power", s.light_power, "Light power, % (default 100).")
        ->check(wholeRange(Defaults::LIGHT_POWER_LIMITS));
    scan->add_option("--light-source", lightSource, "Emission light source: white or uv.")
        ->check(CLI::IsMember({"white", "uv"}));
    scan->add_option("--excite", excite,
                     "Excitation wavelength of a white-light emission, nm: " +
                         rangeText(INPUT_WAVELENGTHS) + ".");
    scan->add_option(
        "--measure", measure,
        "Measurement wavelength of an excitation, nm: " + rangeText(OUTPUT_WAVELENGTHS) + ".");
    scan->add_flag("--reference", scanCommand.reference, "Measure a reference spectrum.");
    scan->add_option("--interval", interval,
                     "Pause between periodic runs, s: " + rangeText(Defaults::PERIOD_LIMITS) + ".");
    scan->add_option(
        "--duration", duration,
        "Time within which periodic runs start, s: " + rangeText(Defaults::PERIOD_LIMITS) + ".");
    scan->add_option("--name", name, "Name of the spectra (default: the type), index appended.");
    scan->add_option("--output", output, "Folder the spectra are written into.")->required();
    addInstrumentOptions(*scan, port, simulate, true);

    auto* kinetics = app.add_subcommand(
        "kinetics", "Follow one wavelength over time and write the trace as a CSV file.");
    kinetics->footer("Progress goes to standard error, the file's path to standard output, then "
                     "with --fit the\nstraight line fitted over the window: slope per second and "
                     "per minute, intercept,\nR squared and the number of samples. Ctrl-C stops "
                     "the run and keeps every sample taken.\nWithout --blank-file the trace "
                     "holds the detector's counts.");
    KineticsCommand kineticsCommand;
    std::string traceType;
    std::map<std::string, QString> traceTypes; // "absorbance" -> "Absorbance Kinetics"
    // The first word in lower case becomes the option value and maps back to the full text. The
    // first words of the time kinds must therefore differ: two kinds sharing one would share a
    // key, and the later would replace the earlier.
    for (const MeasurementKindInfo& kind : measurement_kinds())
        if (kind.x_axis == XAxis::Time)
            traceTypes[kind.text.section(' ', 0, 0).toLower().toStdString()] = kind.text;
    std::vector<std::string> traceTypeNames;
    for (const auto& entry : traceTypes)
        traceTypeNames.push_back(entry.first);
    double traceWavelength = 0, traceInterval = 0, traceDuration = 0, traceExcite = 0;
    int traceAveraging = 1, traceAccumulation = 1, tracePower = 100;
    std::string traceLight = "white", traceBlank, traceFit, traceOutput, traceName;
    kinetics->add_option("--type", traceType, "What is followed.")
        ->required()
        ->check(CLI::IsMember(traceTypeNames));
    kinetics
        ->add_option("--wavelength", traceWavelength,
                     "Wavelength, nm: " + rangeText(INPUT_WAVELENGTHS) + " (the emission's " +
                         rangeText(OUTPUT_WAVELENGTHS) + " for fluorescence).")
        ->required();
    kinetics
        ->add_option("--interval", traceInterval,
                     "Sampling interval, s (0: back to back): 0-" + numberText(MAX_TRACE_DURATION) +
                         ".")
        ->required();
    kinetics->add_option("--duration", traceDuration,
                         "Length of the run, s, at most " + numberText(MAX_TRACE_DURATION) +
                             " (default: until Ctrl-C, at most that).");
    kinetics->add_option("--accumulation", traceAccumulation, "Readings summed per pass.")
        ->check(wholeRange(Defaults::ACCUMULATION_LIMITS));
    kinetics->add_option("--averaging", traceAveraging, "Passes averaged per sample.")
        ->check(wholeRange(Defaults::AVERAGING_LIMITS));
    kinetics->add_option("--power", tracePower, "Light power, % (default 100).")
        ->check(wholeRange(Defaults::LIGHT_POWER_LIMITS));
    kinetics->add_option("--light-source", traceLight, "Fluorescence light source: white or uv.")
        ->check(CLI::IsMember({"white", "uv"}));
    kinetics->add_option("--excite", traceExcite,
                         "Excitation wavelength of fluorescence under the white light, nm.");
    kinetics->add_option("--blank-file", traceBlank,
                         "A saved reference spectrum whose count at the wavelength is the blank.");
    // Kept as raw text here; it is split and checked after parsing, so a malformed window gets a
    // message that shows the expected form.
    kinetics->add_option("--fit", traceFit, "Fit a straight line from START to END s: START:END.");
    kinetics->add_option("--name", traceName, "Name of the trace (default: the type), 1 appended.");
    kinetics->add_option("--output", traceOutput, "Folder the trace is written into.")->required();
    addInstrumentOptions(*kinetics, port, simulate, true);

    auto* read = app.add_subcommand("read", "Print detector counts, one per line.");
    ReadCommand readCommand;
    std::string detector;
    read->add_option("--detector", detector, "absorption or emission.")
        ->required()
        ->check(CLI::IsMember({"absorption", "emission"}));
    read->add_option("--count", readCommand.count, "Number of counts.")
        ->required()
        ->check(CLI::Range(1, 100000000));
    addInstrumentOptions(*read, port, simulate, true);

    auto* verify =
        app.add_subcommand("verify", "Check saved files against the log of saved files.");
    verify->footer("Each file is reported as \"unchanged\", \"changed since it was saved\" or "
                   "\"unknown\" (not in the\nlog), one line each; a file the log holds under a "
                   "folder given, or named, that is\ngone is \"removed since it was saved\". The "
                   "exit status is 0 only when every file is\nunchanged. The log is "
                   "saved-files.jsonl in the application's data folder, or the file\nnamed by "
                   "LUMIVANE_SAVED_FILES_LOG.");
    std::vector<std::string> verifyPaths;
    verify
        ->add_option("PATH", verifyPaths,
                     "Files, or folders whose .csv and .txt files (in subfolders too) are checked.")
        ->required();

    auto* recover = app.add_subcommand(
        "recover", "Save the points of scans that never finished as incomplete spectra.");
    recover->footer("Every scan keeps a journal of its points until its spectrum is saved. The "
                    "journals of scans that\nnever finished (the program or the command line was "
                    "stopped, the power failed) are written\nas spectra named \"... (incomplete)\" "
                    "and removed once the file is on disk. Journals of\nscans still running are "
                    "left alone.");
    // Stays "." unless --output is given, so an empty text after parsing can only have come from
    // the user.
    std::string recoverOutput = ".";
    recover->add_option("--output", recoverOutput,
                        "Folder the spectra are written into (default: the current folder).");

    // Attaches to the app before parsing and is asked for its result afterwards, so it has to live
    // as long as the other bound locals.
    ProcessOptions process(app);

    auto* peaks = app.add_subcommand("peaks", "Print the peaks of a spectrum file.");
    peaks->footer("One line a peak, tab-separated: wavelength (nm), plotted value and prominence, "
                  "after a header\nrow. Peaks are the local maxima (with --minima the minima) of "
                  "the plotted values, as\nthe window finds them.");
    PeaksCommand peaksCommand;
    std::string peaksPath;
    double prominence = 0;
    int distance = 1;
    peaks->add_option("FILE", peaksPath, "A spectrum file (CSV) saved by the program.")->required();
    peaks->add_option("--prominence", prominence, "Keep peaks at least this prominent.")
        ->check(CLI::NonNegativeNumber);
    peaks->add_option("--distance", distance, "Keep peaks at least this many points apart.")
        ->check(CLI::Range(1, 1000000));
    peaks->add_flag("--minima", peaksCommand.search.minima, "Find minima instead of maxima.");

    auto* exporter = app.add_subcommand("export", "Write spectrum files in another format.");
    exporter->footer("--format jcamp writes JCAMP-DX 4.24: one file a block, several as one link "
                     "file of blocks.\nNothing that stands at the output path is replaced.");
    std::vector<std::string> exportPaths;
    std::string exportFormat;
    std::string exportOutput;
    exporter->add_option("FILE", exportPaths, "Spectrum files (CSV) saved by the program.")
        ->required();
    exporter->add_option("--format", exportFormat, "The format: jcamp.")
        ->required()
        ->check(CLI::IsMember({"jcamp"}));
    exporter->add_option("--output", exportOutput,
                         "The file written (default: the first FILE with the suffix .jdx; "
                         "needed for several).");

    // The single way out for a misuse. The returned int becomes the status alternative of
    // parse_cli's result, so callers can write "return usage(...)" directly.
    const auto usage = [&](const std::string& message) {
        err << PROGRAM << ": error: " << message << "\nTry '" << PROGRAM << " --help'.\n";
        return EXIT_USAGE;
    };
    // CLI11 signals help and version requests by exceptions that derive from ParseError, so their
    // handlers must stand before the general one; otherwise asking for help would count as a
    // misuse.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // Called on the top-level app, help() hands over to the subcommand that was parsed, so
        // "scan --help" prints the options of scan.
        out << app.help();
        return 0;
    } catch (const CLI::CallForVersion& version) {
        out << version.what();
        return 0;
    } catch (const CLI::ParseError& error) {
        // Help asked of a subcommand arrives as CallForHelp too; everything else is a misuse.
        return usage(error.what());
    }

    if (devices->parsed()) {
        options.command = DevicesCommand{instrumentChoice(*devices, port, simulate)};
        return options;
    }
    if (read->parsed()) {
        readCommand.emission = detector == "emission";
        readCommand.instrument = instrumentChoice(*read, port, simulate);
        options.command = readCommand;
        return options;
    }

    if (process.parsed()) {
        // Holds either the finished command or the text of a problem. The text is reported as a
        // misuse like the others, and only then is the command moved out.
        auto command = process.command();
        if (const auto* problem = std::get_if<std::string>(&command))
            return usage(*problem);
        options.command = std::get<ProcessCommand>(std::move(command));
        return options;
    }

    if (recover->parsed()) {
        if (recoverOutput.empty())
            return usage("--output: the folder must not be empty");
        options.command = RecoverCommand{QString::fromStdString(recoverOutput)};
        return options;
    }

    if (peaks->parsed()) {
        peaksCommand.path = QString::fromStdString(peaksPath);
        // Copied only when given, so that a missing option leaves the search's own default
        // standing and not the 0 or 1 the local started with.
        if (peaks->count("--prominence") > 0)
            peaksCommand.search.prominence = prominence;
        if (peaks->count("--distance") > 0)
            peaksCommand.search.distance = distance;
        options.command = peaksCommand;
        return options;
    }

    if (exporter->parsed()) {
        ExportCommand exportCommand;
        for (const std::string& path : exportPaths)
            exportCommand.paths << QString::fromStdString(path);
        exportCommand.output = QString::fromStdString(exportOutput);
        // A single file may go on with an empty output, since the name can then be derived from
        // that file. With two or more there is no one name to derive from, so the output must be
        // given.
        if (exportCommand.paths.size() > 1 && exportCommand.output.isEmpty())
            return usage("--output: several files are exported into one, which must be named");
        options.command = exportCommand;
        return options;
    }

    if (verify->parsed()) {
        VerifyCommand verifyCommand;
        for (const std::string& path : verifyPaths)
            verifyCommand.paths << QString::fromStdString(path);
        options.command = verifyCommand;
        return options;
    }

    if (kinetics->parsed()) {
        // The lookup cannot fail, because the option is required and its value was checked against
        // the keys of this same map. The full text comes from the table of kinds, which is why the
        // result of find_kind is used without a null test.
        const QString type = traceTypes.at(traceType);
        const MeasurementKindInfo& kind = *find_kind(type);
        MeasurementSettings& t = kineticsCommand.settings;
        // Replaces the whole settings object, so it must come before the assignments below, which
        // would otherwise be lost. A run without --duration is passed as nullopt and not as 0.
        t = trace_settings(type, traceWavelength, traceInterval,
                           kinetics->count("--duration") > 0 ? std::optional(traceDuration)
                                                             : std::nullopt);
        t.accumulation = traceAccumulation;
        t.averaging = traceAveraging;
        t.light_power = tracePower;
        if (kind.chooses_light_source) {
            t.light_source = traceLight == "white" ? 1 : 2;
            // White is the default light, so fluorescence without any light option also needs
            // --excite. The count is used because traceExcite would be 0 when the option is
            // missing.
            if (t.light_source == 1 && kinetics->count("--excite") == 0)
                return usage(traceType + " with the white light needs --excite");
            if (t.light_source == 1)
                t.excite_wavelength = traceExcite;
        } else if (kinetics->count("--light-source") + kinetics->count("--excite") > 0) {
            return usage("--light-source and --excite apply to fluorescence only");
        }
        // Tests the numbers as typed. A given duration must be above 0, and the negated comparison
        // also catches not-a-number; a missing one is still 0 here and only meets the range that
        // starts at 0.
        std::vector<std::string> problems{
            outsideRange("--wavelength", traceWavelength, kind.wavelengths, "nm"),
            outsideRange("--interval", traceInterval, {0, MAX_TRACE_DURATION}, "s"),
            kinetics->count("--duration") > 0 && !(traceDuration > 0)
                ? "--duration must be above 0 s"
                : outsideRange("--duration", traceDuration, {0, MAX_TRACE_DURATION}, "s"),
        };
        if (t.excite_wavelength)
            problems.push_back(
                outsideRange("--excite", *t.excite_wavelength, INPUT_WAVELENGTHS, "nm"));
        for (const std::string& problem : problems)
            if (!problem.empty())
                return usage(problem);
        // Stands after the range checks, so the number of samples is worked out from finite values
        // within their limits. A short interval over a long duration can pass both ranges and
        // still ask for too many samples.
        if (KineticsMeasurement::scheduledSamples(t) > MAX_TRACE_SAMPLES)
            return usage("--interval and --duration give more than " +
                         std::to_string(MAX_TRACE_SAMPLES) + " samples");
        if (!traceFit.empty()) {
            // value() yields an empty text for a missing part, so "10" without a colon fails the
            // number conversion and does not read past the list. "10:60" gives the window 10 to 60
            // s, while "60:10", "10:" and "1:2:3" are refused. Qt also reads "inf" and "nan" as
            // numbers, hence the isfinite tests.
            const QStringList bounds = QString::fromStdString(traceFit).split(':');
            bool startOk = false, endOk = false;
            const double from = bounds.value(0).toDouble(&startOk);
            const double to = bounds.value(1).toDouble(&endOk);
            if (bounds.size() != 2 || !startOk || !endOk || !std::isfinite(from) ||
                !std::isfinite(to) || !(from < to))
                return usage("--fit: START:END in seconds, START below END");
            kineticsCommand.fit = std::pair(from, to);
        }
        if (traceOutput.empty())
            return usage("--output must name a folder");
        kineticsCommand.blank_file = QString::fromStdString(traceBlank);
        kineticsCommand.output = QString::fromStdString(traceOutput);
        kineticsCommand.name = QString::fromStdString(traceName);
        // Runs without --name too, on an empty text, which stands for the default name.
        if (const auto problem = spectrum_name_problem(kineticsCommand.name))
            return usage("--name: " + problem->toStdString());
        kineticsCommand.instrument = instrumentChoice(*kinetics, port, simulate);
        options.command = kineticsCommand;
        return options;
    }

    // Only scan is left at this point: one subcommand is required and each of the others has
    // returned above.
    s.measurement_type = QString::fromStdString(type);
    const MeasurementKindInfo* kind = find_kind(s.measurement_type);
    // Excitation is copied only for kinds that choose a light source. For other kinds it stays
    // unset, and scanProblem finds the misplaced option by its count.
    if (kind && kind->chooses_light_source) {
        s.light_source = lightSource == "white" ? 1 : 2;
        if (scan->count("--excite") > 0)
            s.excite_wavelength = excite;
    }
    if (scan->count("--measure") > 0 && kind && kind->holds_measure_wavelength)
        s.measure_wavelength = measure;
    if (scan->count("--interval") > 0)
        s.time_interval = interval;
    if (scan->count("--duration") > 0)
        s.total_duration = duration;
    scanCommand.output = QString::fromStdString(output);
    // Needs the type, light source, optional values and output folder set above, since it judges
    // the combination of them.
    if (const std::string problem = scanProblem(scanCommand, *scan); !problem.empty())
        return usage(problem);
    scanCommand.name = QString::fromStdString(name);
    if (const auto problem = spectrum_name_problem(scanCommand.name))
        return usage("--name: " + problem->toStdString());
    scanCommand.instrument = instrumentChoice(*scan, port, simulate);
    // Copies the command, so changes made through `s` after this line would no longer reach the
    // result.
    options.command = scanCommand;
    return options;
}

/*
 * Turns the process subcommand's options into an ordered list of steps and runs that list over
 * saved spectra. The constructor registers the options from one table and has CLI11 write what it
 * parses into Values. After parsing, command() walks the options in the order they were typed and
 * converts each through stepOf, so a usage problem comes back as text before a spectrum is read.
 * run_process then reads the sources, takes its steps from the command or from a derived
 * spectrum's recipe, and hands the result to a SpectrumSaver, whose signals decide the exit
 * status.
 */
#include "ProcessCommand.h"

#include "models/SpectrumFileReader.h"
#include "models/SpectrumProcessing.h"
#include "models/SpectrumSaver.h"
#include "models/UserTexts.h"

#include "TavrelCommon/Errors.h"

#include <CLI/CLI.hpp>

#include <QFileInfo>

#include <cmath>
#include <map>
#include <vector>

namespace {

// The options that add a step, as they are named on the command line.
struct StepOption {
    const char* name;
    ProcessingOperation operation;
    const char* help;
    // A flag takes no text and gives a step without parameters.
    bool flag;
};

// The table is static and returned by reference because Values keys its maps by the addresses of
// these entries; a fresh copy for each call would leave those keys pointing at nothing.
const std::vector<StepOption>& stepOptions() {
    using enum ProcessingOperation;
    static const std::vector<StepOption> options{
        {"--smooth", Smooth, "Savitzky-Golay smoothing: WINDOW,ORDER (odd window, order below it).",
         false},
        {"--derivative", Derivative,
         "Savitzky-Golay derivative: 1 or 2[,WINDOW,ORDER] (default window 11, order 2).", false},
        {"--baseline-at", BaselineAt, "Subtract the value at a wavelength: NM.", false},
        {"--baseline-line", BaselineLine,
         "Subtract the straight line through two wavelengths: NM,NM.", false},
        {"--normalise-maximum", NormaliseMaximum, "Divide by the maximum.", true},
        {"--normalise-at", NormaliseAt, "Divide by the value at a wavelength: NM.", false},
        {"--difference", Difference, "The first spectrum at hand minus the second.", true},
        {"--ratio", Ratio, "The first spectrum at hand divided by the second.", true},
        {"--mean", Mean, "The mean of the spectra at hand.", true},
        {"--sd", StandardDeviation, "The standard deviation of the spectra at hand.", true},
    };
    return options;
}

// "11,2" as the operation's parameters; the derivative's window and order may be left out.
std::variant<RecipeStep, std::string> stepOf(const StepOption& option, const std::string& text) {
    const ProcessingOperationInfo& info = operation_info(option.operation);
    // Empty parts are kept so that "11," counts as two parts and the empty one is named in the
    // message below instead of vanishing.
    QStringList parts =
        option.flag ? QStringList() : QString::fromStdString(text).split(',', Qt::KeepEmptyParts);
    // A lone "1" becomes 1,11,2. "1,9" is not filled up and goes to the count check as two parts.
    if (option.operation == ProcessingOperation::Derivative && parts.size() == 1)
        parts << "11"
              << "2";
    // The loop below indexes the operation's parameter names by part, so the counts must agree
    // first.
    if (parts.size() != info.parameters.size())
        return std::string(option.name) + " takes " + std::to_string(info.parameters.size()) +
               " number(s) separated by commas, not \"" + text + "\"";
    RecipeStep step{option.operation, {}};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const double value = parts[i].toDouble(&ok);
        if (!ok || !std::isfinite(value) || (info.whole[i] && std::trunc(value) != value))
            return std::string(option.name) + ": the " + info.parameters[i].toStdString() + " \"" +
                   parts[i].toStdString() + "\" is not " +
                   (info.whole[i] ? "a whole number" : "a number");
        step.parameters << value;
    }
    return step;
}

} // namespace

// CLI11 keeps references to these members and writes through them while parsing, so they must stay
// at one address until then. The heap allocation and the maps, whose nodes do not move on
// insertion, see to that.
struct ProcessOptions::Values {
    std::vector<std::string> sources;
    std::string recipe;
    std::string output;
    std::map<const CLI::Option*, const StepOption*> steps;
    // The arguments of each option in the order given: "--smooth 11,2 --smooth 5,1" leaves two
    // texts under one key.
    std::map<const StepOption*, std::vector<std::string>> texts;
    // Only gives CLI11 somewhere to count; command() learns of a flag from the parse order.
    std::map<const StepOption*, int> flags;
};

ProcessOptions::ProcessOptions(CLI::App& app) : values_(std::make_unique<Values>()) {
    command_ = app.add_subcommand(
        "process", "Derive a spectrum from saved spectra and write it as a CSV file.");
    command_->footer(
        "The steps apply in the order given: a step that combines spectra (--difference, "
        "--ratio, --mean,\n--sd) turns the spectra at hand into one; any other applies to each. "
        "With --recipe the steps\nand the order of the sources are those of a derived spectrum's "
        "file, and a source whose file\ndiffers from the one the recipe names is reported and "
        "nothing is written.");
    command_->add_option("SOURCE", values_->sources, "Spectrum files (CSV) to start from.")
        ->required();
    auto* recipe = command_->add_option("--recipe", values_->recipe,
                                        "A derived spectrum's file whose recipe is applied.");
    for (const StepOption& option : stepOptions()) {
        CLI::Option* added =
            option.flag ? command_->add_flag(option.name, values_->flags[&option], option.help)
                        : command_->add_option(option.name, values_->texts[&option], option.help);
        // Steps come either from these options or from a recipe; CLI11 reports a usage error when
        // both are given.
        added->excludes(recipe);
        values_->steps[added] = &option;
    }
    command_->add_option("--output", values_->output, "Folder the spectrum is written into.")
        ->required();
}

// Defined here, where Values is complete, as unique_ptr needs the full type to delete it.
ProcessOptions::~ProcessOptions() = default;

bool ProcessOptions::parsed() const {
    return command_->parsed();
}

std::variant<ProcessCommand, std::string> ProcessOptions::command() const {
    ProcessCommand command;
    for (const std::string& source : values_->sources)
        command.sources << QString::fromStdString(source);
    command.recipe = QString::fromStdString(values_->recipe);
    command.output = QString::fromStdString(values_->output);
    // required() asks for the option to be present, not for its text to be non-empty.
    if (command.output.isEmpty())
        return std::string("--output must name a folder");
    std::map<const StepOption*, std::size_t> used;
    // The order matters because a combining step reduces the spectra at hand to one. For "--smooth
    // 11,2 --mean --smooth 5,1" the walk meets smooth, mean, smooth, and the counter in `used`
    // picks texts[0] and then texts[1] for the two smooths.
    for (const CLI::Option* option : command_->parse_order()) {
        const auto found = values_->steps.find(option);
        // The sources, --recipe and --output are in the parse order too but add no step.
        if (found == values_->steps.end())
            continue;
        const StepOption& step = *found->second;
        const std::vector<std::string>& texts = values_->texts[&step];
        const std::size_t at = used[&step]++;
        const auto made = stepOf(step, step.flag || at >= texts.size() ? "" : texts[at]);
        if (const auto* problem = std::get_if<std::string>(&made))
            return *problem;
        command.steps << std::get<RecipeStep>(made);
    }
    if (command.recipe.isEmpty() && command.steps.isEmpty())
        return std::string("give at least one step (--smooth, --derivative, ...) or --recipe");
    if (command.steps.size() > MAX_RECIPE_STEPS)
        return "at most " + std::to_string(MAX_RECIPE_STEPS) + " steps";
    return command;
}

int run_process(const ProcessCommand& command, QTextStream& out, QTextStream& err) {
    // Checked first, so that a wrong folder ends the run before the sources are read.
    if (!QFileInfo(command.output).isDir()) {
        err << "Output folder does not exist: " << command.output << "\n";
        return 1;
    }
    QList<SpectrumPtr> sources;
    QList<RecipeStep> steps = command.steps;
    try {
        for (const QString& path : command.sources)
            sources << read_spectrum_file(path);
        if (!command.recipe.isEmpty()) {
            const SpectrumPtr derived = read_spectrum_file(command.recipe);
            // The origin is tested for presence before its kind is read; a spectrum of another
            // kind has no steps to take over.
            if (!derived->origin || derived->origin->kind != SpectrumOrigin::Kind::Derived) {
                err << command.recipe << ": this spectrum holds no recipe; it was not derived\n";
                return 1;
            }
            const QStringList changes = recipe_source_changes(*derived->origin, sources);
            if (!changes.isEmpty()) {
                // Every change is listed before the run stops, so the user sees them all at once.
                for (const QString& change : changes)
                    err << command.recipe << ": " << change << "\n";
                err << "Nothing was written.\n";
                return 1;
            }
            steps = derived->origin->steps;
        }
        const SpectrumPtr result = apply_recipe(sources, steps);
        bool failed = false;
        // Declared after `failed`, so the saver and its connections are gone before the variable
        // their lambdas refer to.
        SpectrumSaver saver(SpectrumSaver::Recording::Here);
        QObject::connect(&saver, &SpectrumSaver::saved_signal,
                         [&](const SpectrumPtr&, const QString& path) { out << path << "\n"; });
        QObject::connect(&saver, &SpectrumSaver::save_failed_signal,
                         [&](const SpectrumPtr& spectrum, const QString& message) {
                             err << QString(user_texts::NOT_SAVED).arg(spectrum->name, message)
                                 << "\n";
                             failed = true;
                         });
        QObject::connect(&saver, &SpectrumSaver::not_recorded_signal,
                         [&](const QString& path, const QString& reason) {
                             err << QString(user_texts::NOT_RECORDED).arg(path, reason) << "\n";
                             // A failed record gives status 1 as well, so a script notices it.
                             failed = true;
                         });
        saver.save(result, command.output);
        // Read straight after save(), so this relies on the saver's signals having been delivered
        // by the time save() returns.
        return failed ? 1 : 0;
    } catch (const ValueError& error) {
        err << error.message() << "\n";
        return 1;
    }
}

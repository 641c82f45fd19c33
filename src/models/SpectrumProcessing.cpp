/*
 * Derives new spectra from existing ones and keeps, with each result, the recipe of sources and
 * steps that led to it. derive_spectra copies the spectra into plain StepInput values, lets
 * apply_step do the arithmetic through the processing library, then builds each result with its
 * extended origin. apply_recipe replays a list of steps by feeding the results of one
 * derive_spectra call into the next, so names, colours and limits come from the same code both
 * times. Errors leave as exceptions before any result is returned, and the source spectra are only
 * read.
 */
#include "SpectrumProcessing.h"

#include "TavrelCommon/Errors.h"
#include "TavrelProcessing/SavitzkyGolay.h"
#include "TavrelProcessing/SeriesOperations.h"

#include <QColor>

#include <cmath>

namespace {

Series toSeries(const StepInput& input) {
    Series series;
    series.title = input.name;
    series.x.assign(input.wavelengths.begin(), input.wavelengths.end());
    series.y.assign(input.values.begin(), input.values.end());
    return series;
}

// The series' own title is ignored here; the caller passes the name that says what was done.
StepInput fromSeries(const Series& series, const QString& name) {
    return {name, QList<double>(series.x.begin(), series.x.end()),
            QList<double>(series.y.begin(), series.y.end())};
}

// Step parameters are stored as doubles, also where the library wants an integer. The cast cuts
// towards zero: 5.9 becomes 5.
int whole(double parameter) {
    return static_cast<int>(parameter);
}

// Tests the upper limit only, with the limit itself allowed: 101 passes, 103 throws.
void checkWindow(int window) {
    if (window > MAX_SMOOTHING_WINDOW)
        throw ValueError(QString("The window may be at most %1 points long, not %2.")
                             .arg(MAX_SMOOTHING_WINDOW)
                             .arg(window));
}

QString ordinalDerivative(int derivative) {
    return derivative == 1 ? "1st derivative" : "2nd derivative";
}

// The name of a result: what was done to the one input, or of which inputs it is made.
QString resultName(const QList<StepInput>& inputs, const RecipeStep& step) {
    const ProcessingOperationInfo& info = operation_info(step.operation);
    switch (step.operation) {
    case ProcessingOperation::Difference:
        return QString("%1 minus %2").arg(inputs[0].name, inputs[1].name);
    case ProcessingOperation::Ratio:
        return QString("%1 over %2").arg(inputs[0].name, inputs[1].name);
    case ProcessingOperation::Mean:
    case ProcessingOperation::StandardDeviation:
        // Only the first input is named, so the name stays short for many inputs: three spectra A,
        // B and C end in "of 3 spectra (A ...)".
        return QString("%1 of %2 spectra (%3 ...)")
            .arg(info.describe)
            .arg(inputs.size())
            .arg(inputs[0].name);
    case ProcessingOperation::Derivative:
        return QString("%1 (%2)").arg(inputs[0].name, ordinalDerivative(whole(step.parameters[0])));
    default:
        return QString("%1 (%2)").arg(inputs[0].name, info.describe);
    }
}

// Indexes the parameters without testing their number, so it relies on apply_step having compared
// it with the operation's description first.
Series applyOne(const Series& series, const RecipeStep& step) {
    const QList<double>& p = step.parameters;
    switch (step.operation) {
    case ProcessingOperation::Smooth:
        checkWindow(whole(p[0]));
        return smooth(series, whole(p[0]), whole(p[1]));
    case ProcessingOperation::Derivative:
        checkWindow(whole(p[1]));
        // The step keeps the order of the derivative first and the window second, while the
        // library call takes the order last.
        return derivative(series, whole(p[1]), whole(p[2]), whole(p[0]));
    case ProcessingOperation::BaselineAt:
        return subtract_value_at(series, p[0]);
    case ProcessingOperation::BaselineLine:
        return subtract_line_through(series, p[0], p[1]);
    case ProcessingOperation::NormaliseMaximum:
        return normalise_to_maximum(series);
    case ProcessingOperation::NormaliseAt:
        return normalise_at(series, p[0]);
    default:
        throw ValueError("This operation combines several spectra.");
    }
}

Series applyCombining(const std::vector<Series>& series, const RecipeStep& step) {
    const ProcessingOperationInfo& info = operation_info(step.operation);
    // A positive `inputs` is an exact number of spectra; 0 stands for any number from two up.
    if (info.inputs > 0 && static_cast<qsizetype>(series.size()) != info.inputs)
        throw ValueError(QString("The %1 takes %2 spectra, not %3.")
                             .arg(info.describe)
                             .arg(info.inputs)
                             .arg(series.size()));
    if (info.inputs == 0 && series.size() < 2)
        throw ValueError(QString("The %1 takes two or more spectra, not %2.")
                             .arg(info.describe)
                             .arg(series.size()));
    switch (step.operation) {
    case ProcessingOperation::Difference:
        return difference(series[0], series[1]);
    case ProcessingOperation::Ratio:
        return ratio(series[0], series[1]);
    case ProcessingOperation::Mean:
        return mean(series);
    // Takes every operation not named above, so a new combining operation needs its own case here
    // or it would be computed as a standard deviation.
    default:
        return standard_deviation(series);
    }
}

StepInput inputOf(const Spectrum& spectrum) {
    return {spectrum.name, spectrum.wavelengths, spectrum.values};
}

// The new spectrum for values derived from `first`.
SpectrumPtr resultSpectrum(const Spectrum& first, const StepInput& values, SpectrumOrigin origin) {
    // The origin must already hold the new step, since the colour is chosen by the last one. Kind,
    // settings and timestamp come from `first`, the values and the name from the step's output.
    auto spectrum = std::make_shared<Spectrum>();
    spectrum->name = values.name;
    spectrum->wavelengths = values.wavelengths;
    spectrum->values = values.values;
    spectrum->measurement_type = first.measurement_type;
    spectrum->settings = first.settings;
    spectrum->timestamp = first.timestamp;
    // Has to come before the move below, which empties `origin`.
    spectrum->colour = derived_colour(first.colour, origin.steps.last().operation);
    spectrum->origin = std::move(origin);
    return spectrum;
}

// Called once the new step and all sources have been added, so the limits apply to the finished
// recipe; a recipe exactly at a limit is accepted.
void checkSize(const SpectrumOrigin& origin) {
    if (origin.sources.size() > MAX_RECIPE_SOURCES)
        throw ValueError(
            QString("A recipe may combine at most %1 measured spectra.").arg(MAX_RECIPE_SOURCES));
    if (origin.steps.size() > MAX_RECIPE_STEPS)
        throw ValueError(QString("A recipe may hold at most %1 steps.").arg(MAX_RECIPE_STEPS));
}

} // namespace

SpectrumOrigin recipe_base(const Spectrum& spectrum) {
    if (spectrum.origin && spectrum.origin->kind == SpectrumOrigin::Kind::Derived)
        return *spectrum.origin;
    // A source without a saved file keeps no digest, and recipe_source_changes then has nothing to
    // compare for it.
    RecipeSource source{spectrum.name, std::nullopt};
    if (!spectrum.file_sha256.isEmpty())
        source.sha256 = spectrum.file_sha256;
    return SpectrumOrigin{SpectrumOrigin::Kind::Derived, {source}, {}};
}

QString derived_colour(const QString& source, ProcessingOperation operation) {
    // The golden angle: turns by successive multiples of it stay far apart on the colour wheel.
    constexpr double GOLDEN_ANGLE = 137.50776405;
    // The 1 added gives the operation numbered 0 a turn too. For the operation numbered 1 the turn
    // is about 275.02 degrees, which takes a source hue of 300 to 575.02, and so to 215 after the
    // wrap below.
    const double turn = GOLDEN_ANGLE * (static_cast<int>(operation) + 1);
    const QColor colour = QColor::fromString(source);
    // Qt reports a hue of -1 for greys. With no hue to start from, the turn itself becomes the
    // hue, at a fixed saturation and lightness.
    if (!colour.isValid() || colour.hslHue() < 0)
        return QColor::fromHsl(static_cast<int>(std::fmod(turn, 360.0)), 200, 110)
            .name(QColor::HexRgb)
            .toUpper();
    // fromHsl takes hues from 0 to 359 only, hence the remainder by 360.
    const int hue = static_cast<int>(std::fmod(colour.hslHue() + turn, 360.0));
    return QColor::fromHsl(hue, colour.hslSaturation(), colour.lightness())
        .name(QColor::HexRgb)
        .toUpper();
}

QList<StepInput> apply_step(const QList<StepInput>& inputs, const RecipeStep& step) {
    const ProcessingOperationInfo& info = operation_info(step.operation);
    // This check protects the indexing of parameters in applyOne and resultName.
    if (step.parameters.size() != info.parameters.size())
        throw ValueError(QString("The operation \"%1\" takes %2 parameters.")
                             .arg(info.text)
                             .arg(info.parameters.size()));
    if (inputs.isEmpty())
        throw ValueError("There is no spectrum to process.");
    QList<StepInput> results;
    if (info.combines) {
        std::vector<Series> series;
        for (const StepInput& input : inputs)
            series.push_back(toSeries(input));
        results << fromSeries(applyCombining(series, step), resultName(inputs, step));
        return results;
    }
    // Results keep the order of the inputs, one for each; derive_spectra pairs them with their
    // spectra by position.
    for (const StepInput& input : inputs)
        results << fromSeries(applyOne(toSeries(input), step), resultName({input}, step));
    return results;
}

QList<SpectrumPtr> derive_spectra(const QList<SpectrumPtr>& spectra, const RecipeStep& step) {
    QList<StepInput> inputs;
    for (const SpectrumPtr& spectrum : spectra)
        inputs << inputOf(*spectrum);
    // Runs before the recipes are built: an empty list throws here, so front() below has a
    // spectrum to return.
    const QList<StepInput> outputs = apply_step(inputs, step);

    QList<SpectrumPtr> results;
    if (!operation_info(step.operation).combines) {
        for (qsizetype i = 0; i < spectra.size(); ++i) {
            SpectrumOrigin origin = recipe_base(*spectra[i]);
            origin.steps << step;
            checkSize(origin);
            results << resultSpectrum(*spectra[i], outputs[i], std::move(origin));
        }
        return results;
    }
    // Sources are joined in the order of the spectra, while the shared steps are kept once. If A
    // is a smoothed and B is b smoothed alike, their difference has the sources a, b and the steps
    // smooth, difference.
    SpectrumOrigin origin = recipe_base(*spectra.front());
    for (qsizetype i = 1; i < spectra.size(); ++i) {
        const SpectrumOrigin other = recipe_base(*spectra[i]);
        // The whole lists are compared, order included. A measured spectrum has no steps, so it
        // cannot be combined with a smoothed one.
        if (other.steps != origin.steps)
            throw ValueError(QString("\"%1\" and \"%2\" were derived by different steps; only "
                                     "spectra processed alike can be combined.")
                                 .arg(spectra.front()->name, spectra[i]->name));
        origin.sources << other.sources;
    }
    origin.steps << step;
    checkSize(origin);
    results << resultSpectrum(*spectra.front(), outputs.front(), std::move(origin));
    return results;
}

SpectrumPtr apply_recipe(const QList<SpectrumPtr>& sources, const QList<RecipeStep>& steps) {
    if (sources.isEmpty() || steps.isEmpty())
        throw ValueError("A recipe needs at least one source and one step.");
    // Holds the spectra the next step works on. Two sources that are smoothed and then subtracted
    // go from 2 to 2 to 1.
    QList<SpectrumPtr> atHand = sources;
    for (const RecipeStep& step : steps) {
        QList<SpectrumPtr> next;
        if (operation_info(step.operation).combines)
            next = derive_spectra(atHand, step);
        else
            for (const SpectrumPtr& spectrum : atHand)
                next << derive_spectra({spectrum}, step);
        atHand = next;
    }
    // A combining step leaves one spectrum and any other step keeps the number, so this throws for
    // several sources with no combining step.
    if (atHand.size() != 1)
        throw ValueError(QString("The recipe gives %1 spectra, not one: it needs a step that "
                                 "combines them.")
                             .arg(atHand.size()));
    return atHand.front();
}

QStringList recipe_source_changes(const SpectrumOrigin& recipe, const QList<SpectrumPtr>& sources) {
    QStringList changes;
    // With different numbers of sources there is no sure pairing, so this one line is the whole
    // answer.
    if (recipe.sources.size() != sources.size()) {
        changes << QString("the recipe has %1 sources, %2 were given")
                       .arg(recipe.sources.size())
                       .arg(sources.size());
        return changes;
    }
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const RecipeSource& wanted = recipe.sources[i];
        // A source without a saved file gets this fixed text in place of a digest, so it is
        // reported as changed when the recipe names a digest.
        const QString given =
            sources[i]->file_sha256.isEmpty() ? NOT_SAVED_SOURCE : sources[i]->file_sha256;
        if (wanted.sha256 && *wanted.sha256 != given)
            changes << QString("source %1 \"%2\" has changed since: its file's SHA-256 is %3, the "
                               "recipe's %4")
                           .arg(i + 1)
                           .arg(wanted.name, given, *wanted.sha256);
    }
    return changes;
}

#pragma once

#include "models/data_models/MeasurementData.h"
#include "models/data_models/SpectrumOrigin.h"

#include <QList>
#include <QString>

// Derived spectra: the processing library's operations applied to spectra's values, each result a
// new values-only spectrum that records its recipe back to measured sources. The sources are never
// changed. Everything here throws ValueError with the reason when a step cannot be done (window
// longer than the spectrum, wavelengths that differ, a value of 0 to divide by, ...).

// Limits of the parameters the window and the command line accept.
inline constexpr int MAX_SMOOTHING_WINDOW = 101;

// What a spectrum contributes to a recipe when it is processed: a derived spectrum its own
// sources and steps, any other (measured, imported) itself as the one source, by its name and the
// SHA-256 of its file.
SpectrumOrigin recipe_base(const Spectrum& spectrum);

// Applies one step to the values at hand: an operation that combines gives one list of values of
// them all, any other one list for each.
struct StepInput {
    QString name;
    QList<double> wavelengths;
    QList<double> values;
};
QList<StepInput> apply_step(const QList<StepInput>& inputs, const RecipeStep& step);

// Derives new spectra from the spectra in the window's order: one for each with an operation that
// does not combine, one of them all with one that does. Each takes its kind, settings and
// timestamp from its (first) source, a colour of its own (derived_colour) and a name saying what
// was done ("Sample 1 (smoothed)").
// Spectra that are combined must have been derived by the same steps (their sources are
// combined), so that the recipe stays one chain of steps from measured sources.
QList<SpectrumPtr> derive_spectra(const QList<SpectrumPtr>& spectra, const RecipeStep& step);

// The colour ("#RRGGBB", as the details panel writes a colour) of what `operation` derives from a
// spectrum of colour `source`: the source's hue turned by a step of its own for each operation, at
// the source's saturation and lightness, so that a result is told apart from its source and from
// what other operations make of it. It depends on nothing else, so that the window and the command
// line colour (and write) a result alike; a grey or unreadable source colour gives a fully coloured
// result.
QString derived_colour(const QString& source, ProcessingOperation operation);

// Recomputes a derived spectrum from its sources, given in the recipe's order: what the recipe's
// steps give applied to them, named, coloured and dated as derive_spectra names, colours and dates
// it. The sources' names and digests are not compared here (see recipe_source_changes).
SpectrumPtr apply_recipe(const QList<SpectrumPtr>& sources, const QList<RecipeStep>& steps);

// One line for each source whose file differs from the one the recipe names ("source 2
// \"Blank\": its SHA-256 is ... , the recipe's ..."), or when the number of sources differs.
QStringList recipe_source_changes(const SpectrumOrigin& recipe, const QList<SpectrumPtr>& sources);

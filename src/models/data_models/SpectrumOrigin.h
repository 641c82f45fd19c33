#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// What is done to spectra to derive another: the operations a recipe may hold. Each has a fixed
// text and fixed parameter names; those are the stored data and never change.
enum class ProcessingOperation {
    Smooth,            // Savitzky-Golay: window, order
    Derivative,        // Savitzky-Golay: derivative (1 or 2), window, order
    BaselineAt,        // subtract the value at a wavelength
    BaselineLine,      // subtract the straight line through two wavelengths
    NormaliseMaximum,  // divide by the maximum
    NormaliseAt,       // divide by the value at a wavelength
    Difference,        // first minus second
    Ratio,             // first over second
    Mean,              // mean of several
    StandardDeviation, // sample standard deviation of several
};

struct ProcessingOperationInfo {
    ProcessingOperation operation;
    QString text;           // "smooth"
    QStringList parameters; // "window", "order"
    QList<bool> whole;      // per parameter: a whole number
    bool combines = false;  // takes every spectrum at hand and gives one
    qsizetype inputs = 1;   // how many spectra a combining operation takes; 0 for two or more
    QString describe;       // what the spectrum's name gets: "smoothed"
};

const QList<ProcessingOperationInfo>& processing_operations();
const ProcessingOperationInfo& operation_info(ProcessingOperation operation);

// One operation of a recipe with its parameters, in the order of the operation's names.
struct RecipeStep {
    ProcessingOperation operation = ProcessingOperation::Smooth;
    QList<double> parameters;

    bool operator==(const RecipeStep&) const = default;

    // "smooth window=11 order=2"
    QString toText() const;
    // The step of a text as toText() writes it, or what is wrong with the text.
    static RecipeStep fromText(const QString& text, QString* problem);
};

// A spectrum a recipe starts from: its name and the SHA-256 (lower-case hexadecimal) of the file
// it was saved to or read from, none when it was never saved.
struct RecipeSource {
    QString name;
    std::optional<QString> sha256;

    bool operator==(const RecipeSource&) const = default;
};

// Where a spectrum whose values were not measured here came from. Derived: its sources, each
// measured, and the steps applied to them in order (an operation that does not combine is applied
// to each spectrum at hand; one that combines turns them into one). Imported: the file it was read
// from, as its one source, and no steps.
struct SpectrumOrigin {
    enum class Kind { Derived, Imported };
    Kind kind = Kind::Derived;
    QList<RecipeSource> sources;
    QList<RecipeStep> steps;

    bool operator==(const SpectrumOrigin&) const = default;

    // Names and values of the rows it takes in a spectrum file's settings column: "Origin", then
    // "Source 1", "Source 1 SHA-256" for each source, then "Step 1" for each step.
    QList<QPair<QString, QString>> toRows() const;
    // Several lines for the details panel and messages.
    QString toText() const;
};

// The text of "Origin" that opens an origin in a settings column.
inline const QString ORIGIN_ROW_NAME = QStringLiteral("Origin");
// The value of a source's SHA-256 row for a source that was never saved.
inline const QString NOT_SAVED_SOURCE = QStringLiteral("not saved");
// The most sources and steps a recipe may hold: what a file holds beyond is refused.
inline constexpr qsizetype MAX_RECIPE_SOURCES = 100;
inline constexpr qsizetype MAX_RECIPE_STEPS = 20;

// Reads the rows of an origin (from "Origin" on) back; the problem and the index of the row it
// concerns (rows.size() when one is missing) otherwise.
struct OriginProblem {
    qsizetype row = 0;
    QString problem;
};
std::optional<SpectrumOrigin> origin_from_rows(const QList<QPair<QString, QString>>& rows,
                                               OriginProblem* problem);

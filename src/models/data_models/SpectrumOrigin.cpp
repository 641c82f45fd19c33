/*
 * Turns the record of where a spectrum came from into name and value rows or into display text,
 * and reads such rows back. One static table of operations drives both directions: steps are
 * written with its texts and parameter names and parsed against the same entries. Reading is
 * strict about order and numbering: the origin row, then numbered source pairs, then numbered
 * steps. The first problem found ends the read and is reported with the index of its row.
 */
#include "SpectrumOrigin.h"

#include "util/StrictText.h"

#include "TavrelCommon/TextForm.h"

#include <charconv>
#include <cmath>

const QList<ProcessingOperationInfo>& processing_operations() {
    using enum ProcessingOperation;
    // Built on the first call and shared from then on, so references into it stay valid while the
    // program runs. The flags in `whole` run parallel to the parameter names and are read with the
    // same index, so a parameter added without its flag would be read out of range.
    static const QList<ProcessingOperationInfo> table{
        {Smooth, "smooth", {"window", "order"}, {true, true}, false, 1, "smoothed"},
        {Derivative,
         "derivative",
         {"derivative", "window", "order"},
         {true, true, true},
         false,
         1,
         "derivative"},
        {BaselineAt, "baseline-at", {"wavelength"}, {false}, false, 1, "baseline"},
        {BaselineLine, "baseline-line", {"first", "second"}, {false, false}, false, 1, "baseline"},
        {NormaliseMaximum, "normalise-maximum", {}, {}, false, 1, "normalised"},
        {NormaliseAt, "normalise-at", {"wavelength"}, {false}, false, 1, "normalised"},
        {Difference, "difference", {}, {}, true, 2, "difference"},
        {Ratio, "ratio", {}, {}, true, 2, "ratio"},
        {Mean, "mean", {}, {}, true, 0, "mean"},
        {StandardDeviation, "standard-deviation", {}, {}, true, 0, "SD"},
    };
    return table;
}

// An operation without an entry gets the first one, smooth, so a new enumerator needs its row in
// the table or its steps would be written as smooth.
const ProcessingOperationInfo& operation_info(ProcessingOperation operation) {
    for (const ProcessingOperationInfo& info : processing_operations())
        if (info.operation == operation)
            return info;
    return processing_operations().front();
}

QString RecipeStep::toText() const {
    const ProcessingOperationInfo& info = operation_info(operation);
    QStringList parts{info.text};
    // Stops at the shorter list: a smooth step holding only {11} gives "smooth window=11", which
    // fromText() refuses for having one parameter instead of two. Whole parameters go through
    // qint64, so 11.0 is written as "11".
    for (qsizetype i = 0; i < info.parameters.size() && i < parameters.size(); ++i)
        parts << info.parameters[i] + "=" +
                     (info.whole[i] ? QString::number(static_cast<qint64>(parameters[i]))
                                    : format_real(parameters[i]));
    return parts.join(' ');
}

// On failure the result is a default step, smooth without parameters, so only a non-empty
// `problem` tells the caller that the text was refused.
RecipeStep RecipeStep::fromText(const QString& text, QString* problem) {
    // Empty parts are kept, so front() is valid even for an empty text, and a doubled blank
    // between parameters adds a part that fails the count below.
    const QStringList parts = text.split(' ');
    const auto fail = [&](const QString& reason) {
        if (problem)
            *problem = reason;
        return RecipeStep{};
    };
    if (problem)
        problem->clear();
    const ProcessingOperationInfo* info = nullptr;
    for (const ProcessingOperationInfo& candidate : processing_operations())
        if (candidate.text == parts.front())
            info = &candidate;
    if (!info)
        return fail(QString("\"%1\" is no operation").arg(parts.front()));
    // Settled before the loop, which may then read parts[i + 1] for each parameter. "smooth
    // window=11 order=2" has 3 parts, so 3 - 1 = 2 parameters.
    if (parts.size() - 1 != info->parameters.size())
        return fail(QString("the operation \"%1\" takes %2 parameters, not %3")
                        .arg(info->text)
                        .arg(info->parameters.size())
                        .arg(parts.size() - 1));
    RecipeStep step{info->operation, {}};
    for (qsizetype i = 0; i < info->parameters.size(); ++i) {
        const QString prefix = info->parameters[i] + "=";
        const QString& part = parts[i + 1];
        // Parameters are matched by position: "smooth order=2 window=11" is refused although both
        // names are known.
        if (!part.startsWith(prefix))
            return fail(
                QString("\"%1\" stands where \"%2\" is expected").arg(part, prefix + "..."));
        const auto value = strict_real(part.mid(prefix.size()));
        // 11.5 is refused for a whole parameter because trunc gives 11; 1e9 itself still passes.
        // The bound keeps the cast to qint64 in toText() within range.
        if (!value || (info->whole[i] && (std::trunc(*value) != *value || std::abs(*value) > 1e9)))
            return fail(QString("the %1 \"%2\" is not %3")
                            .arg(info->parameters[i], part.mid(prefix.size()),
                                 info->whole[i] ? "a whole number" : "a number"));
        step.parameters << *value;
    }
    return step;
}

// Writes one row for the origin, two per source and one per step, in the order origin_from_rows()
// demands. Two sources and one step give 1 + 4 + 1 = 6 rows, with "Step 1" at index 5.
QList<QPair<QString, QString>> SpectrumOrigin::toRows() const {
    QList<QPair<QString, QString>> rows{
        {ORIGIN_ROW_NAME, kind == Kind::Derived ? "Derived" : "Imported"}};
    for (qsizetype i = 0; i < sources.size(); ++i) {
        rows.append({"Source " + QString::number(i + 1), sources[i].name});
        rows.append({"Source " + QString::number(i + 1) + " SHA-256",
                     sources[i].sha256.value_or(NOT_SAVED_SOURCE)});
    }
    for (qsizetype i = 0; i < steps.size(); ++i)
        rows.append({"Step " + QString::number(i + 1), steps[i].toText()});
    return rows;
}

QString SpectrumOrigin::toText() const {
    QStringList lines;
    lines << (kind == Kind::Derived ? "Derived from:" : "Imported from:");
    // arg() with two texts replaces both markers in one pass, so a source name that itself
    // contains "%2" is shown unchanged.
    for (const RecipeSource& source : sources)
        lines << QString("  %1 (SHA-256 %2)")
                     .arg(source.name, source.sha256.value_or(NOT_SAVED_SOURCE));
    if (!steps.isEmpty()) {
        lines << "Steps:";
        for (qsizetype i = 0; i < steps.size(); ++i)
            lines << QString("  %1. %2").arg(i + 1).arg(steps[i].toText());
    }
    return lines.join('\n');
}

std::optional<SpectrumOrigin> origin_from_rows(const QList<QPair<QString, QString>>& rows,
                                               OriginProblem* problem) {
    // `problem` may be null, and it is left untouched when the read succeeds.
    const auto fail = [&](qsizetype row, const QString& reason) {
        if (problem)
            *problem = OriginProblem{row, reason};
        return std::nullopt;
    };
    if (rows.isEmpty() || rows[0].first != ORIGIN_ROW_NAME)
        return fail(0, QString("\"%1\" is missing").arg(ORIGIN_ROW_NAME));
    SpectrumOrigin origin;
    if (rows[0].second == "Derived")
        origin.kind = SpectrumOrigin::Kind::Derived;
    else if (rows[0].second == "Imported")
        origin.kind = SpectrumOrigin::Kind::Imported;
    else
        return fail(
            0, QString("the origin \"%1\" is not \"Derived\" or \"Imported\"").arg(rows[0].second));
    qsizetype at = 1;
    // The expected number follows from the sources read so far. After "Source 1", another "Source
    // 1" or a "Source 3" ends the loop and is refused further down as out of order.
    while (at < rows.size() &&
           rows[at].first == "Source " + QString::number(origin.sources.size() + 1)) {
        // Tested before the append, so source 100 is still taken and source 101 is refused.
        if (origin.sources.size() == MAX_RECIPE_SOURCES)
            return fail(at, QString("more than %1 sources").arg(MAX_RECIPE_SOURCES));
        const QString hashName = rows[at].first + " SHA-256";
        if (at + 1 >= rows.size() || rows[at + 1].first != hashName)
            return fail(at + 1, QString("\"%1\" is missing").arg(hashName));
        const QString& hash = rows[at + 1].second;
        if (hash != NOT_SAVED_SOURCE && !is_sha256_text(hash))
            return fail(at + 1, QString("\"%1\" is not a SHA-256 (64 lower-case hexadecimal "
                                        "digits) or \"%2\"")
                                    .arg(hash, NOT_SAVED_SOURCE));
        origin.sources.append({rows[at].second, hash == NOT_SAVED_SOURCE
                                                    ? std::nullopt
                                                    : std::optional<QString>(hash)});
        at += 2;
    }
    if (origin.sources.isEmpty())
        return fail(at, "\"Source 1\" is missing");
    // Same scheme with one row per step. Once this loop starts, a further source row matches
    // nothing and is refused below.
    while (at < rows.size() &&
           rows[at].first == "Step " + QString::number(origin.steps.size() + 1)) {
        if (origin.steps.size() == MAX_RECIPE_STEPS)
            return fail(at, QString("more than %1 steps").arg(MAX_RECIPE_STEPS));
        QString reason;
        const RecipeStep step = RecipeStep::fromText(rows[at].second, &reason);
        if (!reason.isEmpty())
            return fail(at, reason);
        origin.steps << step;
        ++at;
    }
    if (at < rows.size())
        return fail(
            at,
            QString("\"%1\" is not part of the origin, or it is out of order").arg(rows[at].first));
    // All rows are consumed by now, so only the combination of kind, sources and steps is left to
    // judge.
    if (origin.kind == SpectrumOrigin::Kind::Imported &&
        (origin.sources.size() != 1 || !origin.steps.isEmpty()))
        return fail(1, "an imported spectrum has one source and no steps");
    // `at` equals rows.size() here, the index that stands for a missing row.
    if (origin.kind == SpectrumOrigin::Kind::Derived && origin.steps.isEmpty())
        return fail(at, "\"Step 1\" is missing");
    return origin;
}

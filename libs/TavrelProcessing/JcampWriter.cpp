/*
 * Turns spectra into the bytes of labelled JCAMP-DX records and hands them to the atomic file
 * writer. Both text builders run checkSpectrum on their input before they append anything, and the
 * block writers then read the first and last points without testing again. writeBlock puts down
 * the descriptive records and picks the data form by whether the x values are evenly spaced.
 * Everything is gathered in one Text buffer, which is emptied once at the end.
 */
#include "JcampWriter.h"

#include "JcampNumbers.h"

#include "TavrelCommon/TextForm.h"

#include <cmath>

namespace {

constexpr qsizetype LINE_LENGTH = 80;

// A value as a reader reads it back: on one line (line breaks become blanks), and without "$$",
// which would start a comment that hides the rest of the value.
QString oneLine(QString value) {
    // The pair goes first, so that a CR LF becomes one blank and not two.
    value.replace("\r\n", " ");
    value.replace(QChar('\r'), QChar(' '));
    value.replace(QChar('\n'), QChar(' '));
    // One pass is not enough for odd runs: "$$$" becomes "$ $$", which still holds a pair, and the
    // second pass makes it "$ $ $".
    while (value.contains("$$"))
        value.replace("$$", "$ $");
    return value;
}

// Gathers the output as UTF-8 bytes. Only the value of a record goes through oneLine; labels are
// written as given, which is why checkSpectrum has to test them first.
class Text {
public:
    void record(const QString& label, const QString& value) {
        bytes_ += "##" + label.toUtf8() + "=" + oneLine(value).toUtf8() + "\r\n";
    }
    void line(const QString& text) { bytes_ += text.toUtf8() + "\r\n"; }
    // Moves the buffer out, so this has to be the last call on a Text.
    QByteArray take() { return std::move(bytes_); }

private:
    QByteArray bytes_;
};

void checkSpectrum(const JcampSpectrum& spectrum) {
    const Series& series = spectrum.series;
    check_series(series);
    check_finite_y(series);
    for (const auto& [label, value] : spectrum.records) {
        Q_UNUSED(value);
        if (label.contains('=') || label.contains('\n') || label.contains('\r') ||
            label.contains("$$"))
            throw ValueError(QString("\"%1\" is not a JCAMP-DX record label.").arg(label));
        // A further record with such a label would stand in the block twice, perhaps with two
        // different values.
        if (is_reserved_jcamp_label(label))
            throw ValueError(
                QString("The record \"%1\" is written from the spectrum itself.").arg(label));
    }
}

// Writes the evenly spaced form. `step` has to be the spacing found for this series, since only
// the first x of each line is written and a reader derives the others from it.
void writeXyData(Text& text, const Series& series, double step) {
    const std::size_t n = series.size();
    const ScaledValues ys = scale_to_wholes(series.y);
    // The x of each line's first point, as a whole number times the x factor; which points open
    // a line depends on the widths of the y values, so the lines are laid out first.
    std::vector<std::size_t> starts;
    std::vector<double> xs;
    {
        std::size_t i = 0;
        while (i < n) {
            starts.push_back(i);
            // Room for the x value (at most 17 characters) and as many y values as fit.
            qsizetype width = 17;
            std::size_t end = i;
            // `end > i` lets the first value in whatever its width, so each line takes at least
            // one point and the outer loop moves on. With y values of 5 characters each takes 6
            // with its blank: ten give 17 + 60 = 77, and an eleventh would give 83, so the line
            // closes at ten.
            while (end < n) {
                const qsizetype next = QString::number(ys.wholes[end]).size() + 1;
                if (end > i && width + next > LINE_LENGTH)
                    break;
                width += next;
                ++end;
            }
            // Multiplied out from the index, not added up line by line, so that rounding errors do
            // not build up along the series.
            xs.push_back(series.x.front() + step * static_cast<double>(i));
            i = end;
        }
    }
    // Scaled together once all the lines are known, because one XFACTOR has to serve every line.
    const ScaledValues xw = scale_to_wholes(xs);
    text.record("XFACTOR", factor_text(xw.decimals));
    text.record("YFACTOR", factor_text(ys.decimals));
    text.record("FIRSTX", jcamp_real(series.x.front()));
    text.record("LASTX", jcamp_real(series.x.back()));
    text.record("DELTAX", jcamp_real(step));
    text.record("NPOINTS", QString::number(n));
    text.record("FIRSTY", jcamp_real(series.y.front()));
    // The data lines belong to this record, so the other records of the table come before it.
    text.record("XYDATA", "(X++(Y..Y))");
    for (std::size_t l = 0; l < starts.size(); ++l) {
        const std::size_t end = l + 1 < starts.size() ? starts[l + 1] : n;
        QString line = QString::number(xw.wholes[l]);
        for (std::size_t i = starts[l]; i < end; ++i)
            line += ' ' + QString::number(ys.wholes[i]);
        text.line(line);
    }
}

// Writes the form for x values without a common step: each x stands beside its y, and no DELTAX is
// given.
void writeXyPoints(Text& text, const Series& series) {
    const ScaledValues xw = scale_to_wholes(series.x);
    const ScaledValues ys = scale_to_wholes(series.y);
    text.record("XFACTOR", factor_text(xw.decimals));
    text.record("YFACTOR", factor_text(ys.decimals));
    text.record("FIRSTX", jcamp_real(series.x.front()));
    text.record("LASTX", jcamp_real(series.x.back()));
    text.record("NPOINTS", QString::number(series.size()));
    text.record("FIRSTY", jcamp_real(series.y.front()));
    text.record("XYPOINTS", "(XY..XY)");
    for (std::size_t i = 0; i < series.size(); ++i)
        text.line(QString("%1, %2").arg(xw.wholes[i]).arg(ys.wholes[i]));
}

void writeBlock(Text& text, const JcampSpectrum& spectrum, std::optional<int> block_id) {
    const Series& series = spectrum.series;
    text.record("TITLE", series.title);
    text.record("JCAMP-DX", "4.24");
    text.record("DATA TYPE", spectrum.data_type);
    if (block_id)
        text.record("BLOCK_ID", QString::number(*block_id));
    text.record("ORIGIN", spectrum.origin);
    text.record("OWNER", spectrum.owner);
    for (const auto& [label, value] : spectrum.records)
        text.record(label.trimmed(), value);
    text.record("XUNITS", series.x_units);
    text.record("YUNITS", series.y_units);
    // No step means that x cannot be rebuilt from a line's first point, so every pair is written
    // out.
    const std::optional<double> step = even_spacing(series.x);
    if (step)
        writeXyData(text, series, *step);
    else
        writeXyPoints(text, series);
    text.record("END", "");
}

} // namespace

QByteArray jcamp_text(const JcampSpectrum& spectrum) {
    checkSpectrum(spectrum);
    Text text;
    writeBlock(text, spectrum, std::nullopt);
    return text.take();
}

QByteArray jcamp_link_text(const QString& title, const std::vector<JcampSpectrum>& spectra) {
    if (spectra.empty())
        throw ValueError("A JCAMP-DX link file needs at least one spectrum.");
    // All spectra are checked before the first record, so a bad one late in the list stops the
    // work before any block is built.
    for (const JcampSpectrum& spectrum : spectra)
        checkSpectrum(spectrum);
    Text text;
    text.record("TITLE", title);
    text.record("JCAMP-DX", "4.24");
    text.record("DATA TYPE", "LINK");
    text.record("BLOCKS", QString::number(spectra.size()));
    for (std::size_t i = 0; i < spectra.size(); ++i)
        writeBlock(text, spectra[i], static_cast<int>(i + 1));
    // Closes the link block itself; each inner block has already written its own END, so three
    // spectra give four END records.
    text.record("END", "");
    return text.take();
}

QString save_jcamp_file(const QString& path, const std::vector<JcampSpectrum>& spectra,
                        const QString& link_title, ExistingFile existing) {
    if (spectra.empty())
        throw ValueError("There is no spectrum to save.");
    // The text is complete before the file is touched, so a spectrum that is refused leaves `path`
    // as it was. `link_title` has no effect for a single spectrum.
    const QByteArray bytes =
        spectra.size() == 1 ? jcamp_text(spectra.front()) : jcamp_link_text(link_title, spectra);
    return write_file_atomically(path, bytes, existing);
}

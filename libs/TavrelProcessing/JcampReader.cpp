/*
 * Turns the bytes of a JCAMP-DX file into spectra in two passes. The constructor of Parser cuts
 * the text into labelled records that keep their line numbers, and parse() then walks them block
 * by block, with at_ as the shared position. A link block hands its child blocks to the same
 * method, while a block without ##BLOCKS= goes through the version check to spectrumOf(), which
 * picks the reader for its data form. points_ carries the total from one spectrum to the next. The
 * first problem found ends the reading with a JcampError, so no partial result is returned.
 */
#include "JcampReader.h"

#include "JcampNumbers.h"

#include "TavrelCommon/TextForm.h"
#include "TavrelFileFunctions/RegularFile.h"

#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <optional>

namespace {

struct Line {
    int number = 0;
    QString text; // without its comment
};

// A labelled data record: "##LABEL=value" and the lines up to the next record.
struct Record {
    QString label;   // normalised
    QString written; // as in the file
    QString value;
    int line = 0;
    std::vector<Line> more;

    // The value with its further lines.
    QString fullValue() const {
        QString text = value;
        for (const Line& l : more)
            if (!l.text.trimmed().isEmpty())
                text += '\n' + l.text.trimmed();
        return text;
    }
};

// One token of a data line.
struct Token {
    enum class Kind { Value, Difference, Repeat };
    Kind kind = Kind::Value;
    double value = 0.0; // Value, Difference
    qint64 count = 0;   // Repeat: how often the token before it stands in all
};

QString withoutComment(const QString& text) {
    const qsizetype comment = text.indexOf("$$");
    return comment < 0 ? text : text.left(comment);
}

bool isSeparator(QChar c) {
    return c == ' ' || c == '\t' || c == ',' || c == ';';
}

// The digit a compressed form's first character stands for, with its sign.
std::optional<int> squeezedDigit(char c) {
    // 'C' gives 3 and 'c' gives -3, so C4 reads as 34 and c4 as -34. The optional tells the digit
    // 0 of '@' from a character of another form.
    if (c == '@')
        return 0;
    if (c >= 'A' && c <= 'I')
        return c - 'A' + 1;
    if (c >= 'a' && c <= 'i')
        return -(c - 'a' + 1);
    return std::nullopt;
}
// The letters go on where the squeezed ones stop: J to R add 1 to 9, and j to r subtract 1 to 9.
// The squeezed, difference and repeat characters do not overlap, so one character settles the kind
// of a token.
std::optional<int> differenceDigit(char c) {
    if (c == '%')
        return 0;
    if (c >= 'J' && c <= 'R')
        return c - 'J' + 1;
    if (c >= 'j' && c <= 'r')
        return -(c - 'j' + 1);
    return std::nullopt;
}
std::optional<int> repeatDigit(char c) {
    if (c >= 'S' && c <= 'Z')
        return c - 'S' + 1;
    if (c == 's')
        return 9;
    return std::nullopt;
}

// from_chars takes no leading plus sign, hence its removal, and it accepts inf and nan, which the
// isfinite test turns away. Requiring stop to reach the end refuses texts such as "1.2.3", where
// parsing ends after 1.2.
std::optional<double> parseReal(const std::string& text) {
    std::string digits = text;
    if (!digits.empty() && digits.front() == '+')
        digits.erase(0, 1);
    if (digits.empty() || digits.size() > 64)
        return std::nullopt;
    double value = 0.0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> parseReal(const QString& text) {
    const QString trimmed = text.trimmed();
    for (const QChar c : trimmed)
        if (c.unicode() > 0x7f)
            return std::nullopt;
    return parseReal(trimmed.toStdString());
}

class Parser {
public:
    Parser(const QString& text, const QString& path) : path_(path) { readRecords(text); }

    // Works once per Parser, as at_ is not set back. parseBlock() steps over a first record
    // without a test, so an empty list has to be refused before it.
    std::vector<JcampSpectrum> parse() {
        if (records_.empty())
            fail(0, "this is not a JCAMP-DX file: it holds no ##TITLE= record");
        if (records_.front().label != "TITLE")
            fail(records_.front().line, QString("a JCAMP-DX file starts with ##TITLE=, not ##%1=")
                                            .arg(records_.front().written));
        std::vector<JcampSpectrum> spectra;
        parseBlock(spectra, false);
        if (at_ < records_.size())
            fail(records_[at_].line, "text follows the last ##END=");
        return spectra;
    }

private:
    [[noreturn]] void fail(int line, const QString& problem) const {
        throw JcampError(path_, line, problem);
    }

    void readRecords(const QString& text) {
        int number = 0;
        qsizetype at = 0;
        const qsizetype size = text.size();
        while (at < size) {
            qsizetype end = at;
            while (end < size && text[end] != '\n' && text[end] != '\r')
                ++end;
            ++number;
            addLine(number, withoutComment(text.mid(at, end - at)));
            at = end;
            if (at < size && text[at] == '\r')
                ++at;
            if (at < size && text[at] == '\n' && (at == end || text[at - 1] == '\r'))
                ++at;
        }
        lastLine_ = number;
    }

    // A line without ## joins the record before it; blanks in front of ## do not matter. The first
    // = ends the label, so a value may hold further ones. Until a first record exists, blank lines
    // and ##= comments are passed over and other text is refused.
    void addLine(int number, const QString& text) {
        const QString trimmed = text.trimmed();
        if (!trimmed.startsWith("##")) {
            if (records_.empty()) {
                if (!trimmed.isEmpty())
                    fail(number, "this is not a JCAMP-DX file: the text before the first "
                                 "##TITLE= record is not blank");
                return;
            }
            records_.back().more.push_back({number, text});
            return;
        }
        const qsizetype equals = trimmed.indexOf('=');
        if (equals < 0)
            fail(number, "a record (##) without \"=\" after its label");
        Record record;
        record.written = trimmed.mid(2, equals - 2).trimmed();
        record.label = normalised_jcamp_label(record.written);
        record.value = trimmed.mid(equals + 1).trimmed();
        record.line = number;
        if (record.label.isEmpty()) { // "##=": a comment record
            if (!records_.empty())
                records_.back().more.push_back({number, QString()});
            return;
        }
        records_.push_back(std::move(record));
    }

    // The block whose ##TITLE= is at at_, and the blocks a link block holds.
    void parseBlock(std::vector<JcampSpectrum>& spectra, bool nested) {
        const std::size_t first = at_++;
        std::vector<std::size_t> own{first};
        std::optional<qint64> blocks;
        int blocksLine = 0;
        qint64 children = 0;
        while (true) {
            if (at_ >= records_.size())
                fail(lastLine_, QString("the file ends inside the block that starts on line %1: "
                                        "it has no ##END=; the file has been cut short")
                                    .arg(records_[first].line));
            const Record& record = records_[at_];
            if (record.label == "TITLE") {
                // ##BLOCKS= has to come before the first child; without it a second title means a
                // missing ##END=. Since a nested block may not hold ##BLOCKS=, a title inside it
                // fails here as well, so the recursion goes at most one level deep.
                if (!blocks)
                    fail(record.line, QString("a new block (##TITLE=) starts before the block "
                                              "that starts on line %1 has ended with ##END=")
                                          .arg(records_[first].line));
                parseBlock(spectra, true);
                ++children;
                continue;
            }
            ++at_;
            if (record.label == "END") {
                // Unlabelled text after ##END= has been filed under that record, so stray lines
                // show up here. Blank lines and comments are accepted.
                for (const Line& line : record.more)
                    if (!line.text.trimmed().isEmpty())
                        fail(line.number, "text follows ##END= outside any record");
                break;
            }
            if (record.label == "BLOCKS") {
                if (nested)
                    fail(record.line, "a link block (##BLOCKS=) inside a link block is not read");
                const auto count = parseReal(record.value);
                if (!count || *count < 1 || *count != std::floor(*count) || *count > 1e6)
                    fail(record.line,
                         QString("##BLOCKS=%1 is not a number of blocks").arg(record.value));
                blocks = static_cast<qint64>(*count);
                blocksLine = record.line;
                continue;
            }
            own.push_back(at_ - 1);
        }
        // Link blocks are checked as well. The check has to come before spectrumOf(), which uses
        // the ##JCAMP-DX= record without a null test.
        checkVersion(own);
        if (!blocks) {
            spectra.push_back(spectrumOf(own));
            return;
        }
        for (const std::size_t index : own)
            if (isData(records_[index].label))
                fail(records_[index].line, "a link block (##BLOCKS=) holds data of its own");
        if (children != *blocks)
            fail(blocksLine, QString("##BLOCKS= says %1 blocks, but the link block holds %2")
                                 .arg(*blocks)
                                 .arg(children));
    }

    static bool isData(const QString& label) {
        return label == "XYDATA" || label == "XYPOINTS" || label == "NTUPLES" ||
               label == "PEAKTABLE" || label == "DATATABLE" || label == "PEAKASSIGNMENTS" ||
               label == "RADATA";
    }

    // Goes through the whole block even after a hit, so that a second record with the same label
    // is refused. This covers labels that are looked up; others may repeat. Returns null for a
    // missing label. The pointer stays valid because records_ does not change after construction.
    const Record* find(const std::vector<std::size_t>& block, const QString& label) const {
        const Record* found = nullptr;
        for (const std::size_t index : block) {
            const Record& record = records_[index];
            if (record.label != label)
                continue;
            if (found)
                fail(record.line, QString("the record ##%1= appears a second time in the block "
                                          "(first on line %2)")
                                      .arg(record.written)
                                      .arg(found->line));
            found = &record;
        }
        return found;
    }

    void checkVersion(const std::vector<std::size_t>& block) const {
        const Record* version = find(block, "JCAMPDX");
        if (!version)
            fail(records_[block.front()].line, "the block has no ##JCAMP-DX= record");
        // Text after the first word is ignored, so "5.01 final" counts as 5.01. The margin of 1e-9
        // keeps the tests at both ends from hanging on the last bits of a double.
        const QString text = version->value.section(' ', 0, 0, QString::SectionSkipEmpty);
        const auto number = parseReal(text);
        if (!number || *number < 4.24 - 1e-9 || *number > 5.01 + 1e-9)
            fail(version->line,
                 QString("JCAMP-DX version \"%1\" is not read (versions 4.24 to 5.01 are)")
                     .arg(version->value));
    }

    double real(const Record& record) const {
        const auto value = parseReal(record.value);
        if (!value)
            fail(record.line, QString("##%1=%2 is not a number").arg(record.written, record.value));
        return *value;
    }

    // A missing factor counts as 1. Zero is refused because it would flatten the axis to 0;
    // negative factors pass.
    double factor(const std::vector<std::size_t>& block, const QString& label) const {
        const Record* record = find(block, label);
        if (!record)
            return 1.0;
        const double value = real(*record);
        if (value == 0.0)
            fail(record->line, QString("##%1= is 0").arg(record->written));
        return value;
    }

    // data is the record that needs the missing one. It lends its line number to the message,
    // since a missing record has none.
    const Record& required(const std::vector<std::size_t>& block, const QString& label,
                           const QString& written, const Record& data) const {
        const Record* record = find(block, label);
        if (!record)
            fail(data.line, QString("##%1= needs a ##%2= record, which the block lacks")
                                .arg(data.written, written));
        return *record;
    }

    // Compares with what is left of the file's limit: after spectra with 3,000,000 points, a
    // further block may declare at most 1,000,000. The test comes before the cast to size_t and
    // before the data are decoded, so a huge count causes neither an overflow nor a large
    // allocation.
    std::size_t pointCount(const Record& record) {
        const double count = real(record);
        if (count < 1 || count != std::floor(count))
            fail(record.line, QString("##NPOINTS=%1 is not a number of points").arg(record.value));
        if (count > static_cast<double>(MAX_JCAMP_POINTS - points_))
            fail(record.line, QString("the file holds more than the %1 points this program reads "
                                      "from one file")
                                  .arg(MAX_JCAMP_POINTS));
        return static_cast<std::size_t>(count);
    }

    JcampSpectrum spectrumOf(const std::vector<std::size_t>& block) {
        JcampSpectrum spectrum;
        const Record& title = records_[block.front()];
        spectrum.series.title = title.fullValue().simplified();
        spectrum.version = find(block, "JCAMPDX")->value;
        // Without this loop a block with one of these forms would be reported as holding no data,
        // which would hide the real reason.
        for (const std::size_t index : block) {
            const Record& record = records_[index];
            if (record.label == "NTUPLES" || record.label == "PEAKTABLE" ||
                record.label == "DATATABLE" || record.label == "PEAKASSIGNMENTS" ||
                record.label == "RADATA")
                fail(record.line, QString("##%1= holds a data form this program does not read; it "
                                          "reads ##XYDATA=(X++(Y..Y)) and ##XYPOINTS=(XY..XY)")
                                      .arg(record.written));
        }
        const auto text = [&](const QString& label) {
            const Record* record = find(block, label);
            return record ? record->fullValue() : QString();
        };
        spectrum.data_type = text("DATATYPE");
        spectrum.origin = text("ORIGIN");
        spectrum.owner = text("OWNER");
        spectrum.series.x_units = text("XUNITS");
        spectrum.series.y_units = text("YUNITS");
        for (const std::size_t index : block) {
            const Record& record = records_[index];
            if (!is_reserved_jcamp_label(record.label))
                spectrum.records.emplace_back(record.written, record.fullValue());
        }

        const Record* xydata = find(block, "XYDATA");
        const Record* xypoints = find(block, "XYPOINTS");
        if (xydata && xypoints)
            fail(std::max(xydata->line, xypoints->line),
                 "the block holds both ##XYDATA= and ##XYPOINTS=");
        if (xydata)
            readXyData(block, *xydata, spectrum.series);
        else if (xypoints)
            readXyPoints(block, *xypoints, spectrum.series);
        else
            fail(title.line, QString("the block \"%1\" holds no ##XYDATA= or ##XYPOINTS= data")
                                 .arg(spectrum.series.title));
        points_ += spectrum.series.size();
        return spectrum;
    }

    // The tokens of a data line; with `plain`, only numbers in full (AFFN).
    std::vector<Token> tokens(const Line& line, bool plain) const {
        std::vector<Token> result;
        const QString& text = line.text;
        const qsizetype size = text.size();
        // Reading past the end gives '\0', so the look-ahead to i + 1 and i + 2 needs no bounds
        // test. Non-ASCII characters become 0x7f, which belongs to no form and leads to the error
        // below.
        const auto at = [&](qsizetype i) -> char {
            if (i >= size)
                return '\0';
            const char16_t c = text[i].unicode();
            return c < 0x80 ? static_cast<char>(c) : '\x7f';
        };
        const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
        // Digits (and a fraction) from `i` on, appended to `digits`.
        const auto digitsFrom = [&](qsizetype& i, std::string& digits) {
            while (isDigit(at(i)) || at(i) == '.')
                digits += at(i++);
        };
        qsizetype i = 0;
        while (i < size) {
            const char c = at(i);
            if (isSeparator(text[i])) {
                ++i;
                continue;
            }
            if (c == '?')
                fail(line.number,
                     "a missing value (\"?\") stands in the data; this program reads complete "
                     "data only");
            std::string digits;
            if (isDigit(c) || c == '.' || c == '+' || c == '-') {
                digits += c;
                ++i;
                digitsFrom(i, digits);
                // An exponent: in compressed data E and e are digits of their own (+5, -5), so
                // there an exponent must carry its sign ("1.5E+03").
                const char e = at(i);
                // 12E3 is the single number 12000 in plain data, but in compressed data it is 12
                // followed by the squeezed value 53. 12E+3 is 12000 in both.
                if ((e == 'E' || e == 'e') &&
                    ((at(i + 1) == '+' || at(i + 1) == '-') ? isDigit(at(i + 2))
                                                            : plain && isDigit(at(i + 1)))) {
                    digits += 'e';
                    ++i;
                    if (at(i) == '+' || at(i) == '-')
                        digits += at(i++);
                    while (isDigit(at(i)))
                        digits += at(i++);
                }
                const auto value = parseReal(digits);
                if (!value)
                    fail(line.number,
                         QString("\"%1\" is not a number").arg(QString::fromStdString(digits)));
                result.push_back({Token::Kind::Value, *value, 0});
                continue;
            }
            std::optional<int> digit;
            Token::Kind kind = Token::Kind::Value;
            if (!plain) {
                // The conditions test whether a digit was found, not its value, so @ and % count
                // although their digit is 0.
                if ((digit = squeezedDigit(c)))
                    kind = Token::Kind::Value;
                else if ((digit = differenceDigit(c)))
                    kind = Token::Kind::Difference;
                else if ((digit = repeatDigit(c)))
                    kind = Token::Kind::Repeat;
            }
            if (!digit) {
                if (plain && (squeezedDigit(c) || differenceDigit(c) || repeatDigit(c)))
                    fail(line.number,
                         QString("the character \"%1\" of a compressed form stands in (XY..XY) "
                                 "data, which are written in full")
                             .arg(text[i]));
                fail(line.number,
                     QString("the character \"%1\" belongs to no data form").arg(text[i]));
            }
            ++i;
            // The sign and the first digit go in front of the digits that follow: b23 becomes
            // "-223", J5 becomes "15" and V3 becomes "43".
            if (*digit < 0)
                digits += '-';
            digits += static_cast<char>('0' + std::abs(*digit));
            if (kind == Token::Kind::Repeat) {
                while (isDigit(at(i)))
                    digits += at(i++);
                // Twelve digits fit in a long long, so std::stoll cannot overflow.
                if (digits.size() > 12)
                    fail(line.number, "a repeat count (DUP) is too large");
                result.push_back({kind, 0.0, std::stoll(digits)});
                continue;
            }
            digitsFrom(i, digits);
            const auto value = parseReal(digits);
            if (!value)
                fail(line.number,
                     QString("\"%1\" is not a number").arg(QString::fromStdString(digits)));
            result.push_back({kind, *value, 0});
        }
        return result;
    }

    void readXyData(const std::vector<std::size_t>& block, const Record& data, Series& series) {
        QString form = data.value;
        form.remove(' ');
        if (form != "(X++(Y..Y))")
            fail(data.line, QString("##%1=%2 is not read; ##XYDATA=(X++(Y..Y)) is")
                                .arg(data.written, data.value));
        const double x_factor = factor(block, "XFACTOR");
        const double y_factor = factor(block, "YFACTOR");
        const double first_x = real(required(block, "FIRSTX", "FIRSTX", data));
        const double last_x = real(required(block, "LASTX", "LASTX", data));
        const std::size_t count = pointCount(required(block, "NPOINTS", "NPOINTS", data));
        // count points span count - 1 steps: 5 points from 0 to 2 lie 0.5 apart. A single point
        // has no step, and the test avoids a division by zero.
        const double step = count > 1 ? (last_x - first_x) / static_cast<double>(count - 1) : 0.0;

        std::vector<double> raw;
        // The count is still just a claim here, so the first allocation is capped at 65536 values
        // and the vector grows with the data.
        raw.reserve(std::min<std::size_t>(count, 1 << 16));
        bool checkNext = false; // the line before ended in a difference: a y check value follows
        for (const Line& line : data.more) {
            const std::vector<Token> items = tokens(line, false);
            if (items.empty())
                continue;
            if (items.front().kind != Token::Kind::Value)
                fail(line.number, "a data line starts with its x value in full, not with a "
                                  "difference (DIF) or a repeat count (DUP)");
            const std::size_t before = raw.size();
            bool checked = false;
            bool endsInDifference = false;
            std::optional<Token> previous;
            bool previousWasRepeat = false;
            double current = 0.0;
            // The test before each push also bounds the repeat loop: a twelve-digit repeat count
            // stops at the declared number of points.
            const auto add = [&](double value) {
                if (raw.size() >= count)
                    fail(line.number, QString("the data hold more values than ##NPOINTS= (%1) "
                                              "says")
                                          .arg(count));
                raw.push_back(value);
            };
            for (std::size_t t = 1; t < items.size(); ++t) {
                const Token& token = items[t];
                switch (token.kind) {
                case Token::Kind::Value:
                    // Just the first y of a line can be the check value. It is compared and not
                    // added, as adding it would double the point. current still takes it, so that
                    // the differences behind it have their starting value.
                    if (!previous && checkNext && !raw.empty()) {
                        if (!same_x_value(token.value, raw.back()))
                            fail(line.number,
                                 QString("the y check value %1 at the start of the line differs "
                                         "from the last value of the line before (%2): the data "
                                         "are damaged")
                                     .arg(format_real(token.value), format_real(raw.back())));
                        checked = true;
                    } else {
                        add(token.value);
                    }
                    current = token.value;
                    endsInDifference = false;
                    previous = token;
                    previousWasRepeat = false;
                    break;
                case Token::Kind::Difference:
                    if (!previous)
                        fail(line.number, "a line's first y value is written in full (AFFN or "
                                          "SQZ), not as a difference (DIF)");
                    current += token.value;
                    add(current);
                    endsInDifference = true;
                    previous = token;
                    previousWasRepeat = false;
                    break;
                case Token::Kind::Repeat:
                    if (!previous || previousWasRepeat)
                        fail(line.number, "a repeat count (DUP) must follow a value or a "
                                          "difference");
                    if (token.count < 1)
                        fail(line.number, "a repeat count (DUP) of 0");
                    // Starts at 1 because the count includes the token already added: T after J2
                    // adds one more value. A repeated difference is applied again, while a
                    // repeated value stays the same. endsInDifference is left alone, so a line
                    // ending in a repeated difference still calls for a check value on the next
                    // one.
                    for (qint64 r = 1; r < token.count; ++r) {
                        if (previous->kind == Token::Kind::Difference)
                            current += previous->value;
                        add(current);
                    }
                    previousWasRepeat = true;
                    break;
                }
            }
            if (!previous)
                fail(line.number, "a data line holds an x value but no y value");
            // The x at the line's start belongs to its first y value (the check value, when there
            // is one, which repeats the point before).
            const std::size_t index = checked ? before - 1 : before;
            const double expected = first_x + step * static_cast<double>(index);
            const double x = apply_factor(items.front().value, x_factor);
            // Allows half a step, one unit of the written x and a little rounding. With a step of
            // 0.5, a factor of 0.001 and an expected x of 100 this is about 0.251, so a line that
            // is one point off is refused. The negated comparison below refuses a NaN as well.
            const double allowed = 0.5 * std::abs(step) + std::abs(x_factor) +
                                   1e-9 * std::max(std::abs(expected), 1.0);
            if (!(std::abs(x - expected) <= allowed))
                fail(line.number,
                     QString("the line's x value %1 does not fall on point %2 of ##FIRSTX= to "
                             "##LASTX= (%3): a line is missing, doubled or out of order")
                         .arg(format_real(x))
                         .arg(index + 1)
                         .arg(format_real(expected)));
            checkNext = endsInDifference;
        }
        if (raw.size() != count)
            fail(data.line, QString("the data hold %1 values where ##NPOINTS= says %2; the file "
                                    "may have been cut short")
                                .arg(raw.size())
                                .arg(count));
        series.x.resize(count);
        series.y.resize(count);
        // The stored x values come from the declared range, not from the lines. The last one is
        // set to last_x itself, since first_x + step * (count - 1) can miss it by a rounding
        // error. A single point gets first_x.
        for (std::size_t i = 0; i < count; ++i) {
            series.x[i] =
                i + 1 == count && count > 1 ? last_x : first_x + step * static_cast<double>(i);
            series.y[i] = apply_factor(raw[i], y_factor);
        }
    }

    // Equal lengths of x and y mean that an x comes next, so a pair may be split over two lines.
    // The limit is tested at the x, which lets the y of the last permitted point still in.
    void readXyPoints(const std::vector<std::size_t>& block, const Record& data, Series& series) {
        QString form = data.value;
        form.remove(' ');
        if (form != "(XY..XY)")
            fail(data.line, QString("##%1=%2 is not read; ##XYPOINTS=(XY..XY) is")
                                .arg(data.written, data.value));
        const double x_factor = factor(block, "XFACTOR");
        const double y_factor = factor(block, "YFACTOR");
        const Record* declared = find(block, "NPOINTS");
        // Without ##NPOINTS= the limit is what the file has left, and the number of points found
        // is not compared with a declared one at the end.
        const std::size_t most = declared ? pointCount(*declared) : MAX_JCAMP_POINTS - points_;
        int lastLine = data.line;
        for (const Line& line : data.more) {
            for (const Token& token : tokens(line, true)) {
                if (series.x.size() == series.y.size()) {
                    if (series.x.size() >= most)
                        fail(line.number,
                             declared ? QString("the data hold more points than ##NPOINTS= (%1) "
                                                "says")
                                            .arg(most)
                                      : QString("the file holds more than the %1 points this "
                                                "program reads from one file")
                                            .arg(MAX_JCAMP_POINTS));
                    series.x.push_back(apply_factor(token.value, x_factor));
                } else {
                    series.y.push_back(apply_factor(token.value, y_factor));
                }
            }
            lastLine = line.number;
        }
        // Has to come before the count check, which looks at the length of x alone.
        if (series.x.size() != series.y.size())
            fail(lastLine, "the last x value has no y value");
        if (series.x.empty())
            fail(data.line, "##XYPOINTS= holds no points");
        if (declared && series.x.size() != most)
            fail(data.line, QString("the data hold %1 points where ##NPOINTS= says %2; the file "
                                    "may have been cut short")
                                .arg(series.x.size())
                                .arg(most));
    }

    QString path_;
    std::vector<Record> records_;
    std::size_t at_ = 0;
    int lastLine_ = 0;
    std::size_t points_ = 0;
};

} // namespace

std::vector<JcampSpectrum> parse_jcamp(const QByteArray& bytes, const QString& path) {
    // NUL is valid in UTF-8, so the decoder would let it through. The test also stops UTF-16 text,
    // whose ASCII characters contain a NUL byte.
    if (bytes.contains('\0'))
        throw JcampError(path, 0, "the file holds NUL bytes: it is not a text file");
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder runs when its result becomes a QString, so hasError() has to be asked
    // afterwards. An invalid sequence switches the whole text to Latin-1, not just the bad part;
    // Latin-1 has a character for each byte, so this second conversion cannot fail.
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return Parser(text, path).parse();
}

std::vector<JcampSpectrum> read_jcamp_file(const QString& path) {
    QByteArray bytes;
    try {
        const UniqueFd fd = open_regular_file(path, Links::Follow);
        bytes = read_at_most(fd.get(), MAX_JCAMP_FILE_SIZE, path);
    } catch (const UnreadableFileError& error) {
        throw JcampError(path, 0, error.problem());
    }
    if (bytes.size() > MAX_JCAMP_FILE_SIZE)
        throw JcampError(path, 0,
                         QString("the file is larger than %1 MB, more than a JCAMP-DX file of "
                                 "spectra holds")
                             .arg(MAX_JCAMP_FILE_SIZE / (1024 * 1024)));
    return parse_jcamp(bytes, path);
}

/*
 * Builds command lines and takes reply lines apart. format_command() produces the bytes to send,
 * and reply_key() derives from such bytes how the answer should begin. A reply line fits the
 * functions in the order check_not_cut(), decode_reply(), clean_reply(), split_reply(), then
 * to_whole() or to_real() for its value words. check_not_cut() needs the raw line, because
 * decode_reply() trims away the line feed it looks for. No state is kept between calls, and
 * unusable input ends in a ValueError.
 */
#include "CommandFraming.h"

#include "TavrelCommon/Errors.h"
#include "TavrelCommon/TextForm.h"

#include <QRegularExpression>
#include <QStringDecoder>

std::optional<QString> CommandArgument::text() const {
    return std::visit(
        [](const auto& value) -> std::optional<QString> {
            using T = std::decay_t<decltype(value)>;
            // Only an argument without a value gives nothing. An empty string still gives a word,
            // which format_command() joins like any other.
            if constexpr (std::is_same_v<T, std::monostate>)
                return std::nullopt;
            else
                return to_text(value);
        },
        value_);
}

QByteArray format_command(const QString& prefix, const QString& name,
                          const CommandArguments& arguments) {
    QString text = "<" + prefix + name;
    if (!arguments.empty()) {
        // One "?" among the arguments turns the whole command into a query: prefix "MC1 ", name
        // "wavelength" and the argument "?" give "<MC1 wavelength?>".
        const bool query = std::any_of(arguments.begin(), arguments.end(),
                                       [](const CommandArgument& a) { return a.isQuery(); });
        if (query) {
            text += "?";
        } else {
            QStringList words;
            for (const auto& argument : arguments)
                if (auto word = argument.text())
                    words << *word;
            text += " " + words.join(' ');
        }
    }
    text += ">";
    return text.toUtf8();
}

QByteArray reply_key(const QByteArray& command, const QString& prefix) {
    const qsizetype open = command.indexOf('<');
    const qsizetype close = command.lastIndexOf('>');
    // Works without brackets too: a missing "<" leaves open at -1, so the content starts at 0, and
    // without a ">" after it the content runs to the end.
    QByteArray content =
        command.mid(open + 1, close > open ? close - open - 1 : command.size() - open - 1);
    const QByteArray head = prefix.toUtf8();
    // The prefix has to go before the search for a blank, since its own blank would otherwise end
    // the name at "MC1". For "<MC1 wavelength?>" this leaves "wavelength?", the "?" is dropped,
    // and the prefix is put back in front.
    if (content.startsWith(head))
        content.remove(0, head.size());
    const qsizetype blank = content.indexOf(' ');
    QByteArray name = blank >= 0 ? content.left(blank) : content;
    if (name.endsWith('?'))
        name.chop(1);
    return head + name;
}

QString sent_text(const QByteArray& bytes) {
    // Quoted like a byte string literal: printable ASCII as it is, the rest escaped.
    const bool hasSingle = bytes.contains('\'');
    // Double quotes are used only when they save escaping: it's becomes b"it's", while bytes
    // holding both kinds of quote stay in single quotes with the inner ones escaped.
    const char quote = hasSingle && !bytes.contains('"') ? '"' : '\'';
    QString text = QString("b") + quote;
    for (const char c : bytes) {
        // Plain char may be signed, in which case bytes from 0x80 up would be negative and
        // formatted wrongly.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == quote)
            text += QString("\\") + QChar(c);
        else if (c == '\t')
            text += "\\t";
        else if (c == '\n')
            text += "\\n";
        else if (c == '\r')
            text += "\\r";
        else if (byte < 0x20 || byte >= 0x7f)
            text += QString("\\x%1").arg(byte, 2, 16, QChar('0'));
        else
            text += QChar(c);
    }
    return text + quote;
}

QString decode_reply(const QByteArray& line) {
    // Stateless makes an incomplete character at the end of the line an error instead of something
    // kept for a next call. The error flag is meaningful only after the conversion to QString on
    // the next line.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(line);
    if (decoder.hasError())
        throw ValueError(QString("Reply is not valid UTF-8: %1").arg(sent_text(line)));
    return text.trimmed();
}

void check_not_cut(const QByteArray& line) {
    if (line.endsWith('\n'))
        return;
    const QByteArray text = line.trimmed();
    if (!text.isEmpty() && !text.endsWith('>'))
        throw ValueError(QString("Reply cut off by the read time-out: %1").arg(sent_text(line)));
}

QString clean_reply(const QString& decoded, ReplyFraming framing, const QString& prefix) {
    qsizetype begin = 0;
    qsizetype end = decoded.size();
    // The instrument's framing keeps a ">" inside the text and does not look at the prefix. Text
    // made of brackets alone comes out empty.
    if (framing == ReplyFraming::Instrument) {
        while (begin < end && (decoded[begin] == '<' || decoded[begin] == '>'))
            ++begin;
        while (end > begin && (decoded[end - 1] == '<' || decoded[end - 1] == '>'))
            --end;
        return decoded.mid(begin, end - begin);
    }
    while (begin < end && decoded[begin] == '<')
        ++begin;
    while (end > begin && decoded[end - 1] == '<')
        --end;
    // The cut at the first ">" drops whatever follows the reply, and the prefix can be recognised
    // only once the leading "<" is gone. With prefix "MC1 ", "<MC1 wavelength 500>xy" becomes
    // "wavelength 500".
    QString text = decoded.mid(begin, end - begin);
    const auto close = text.indexOf('>');
    if (close >= 0)
        text.truncate(close);
    if (!prefix.isEmpty() && text.startsWith(prefix))
        text.remove(0, prefix.size());
    return text;
}

QString Reply::first() const {
    if (values.isEmpty())
        throw ValueError(QString("Reply '%1' holds no value").arg(word));
    return values.first();
}

Reply split_reply(const QString& cleaned) {
    // By hand rather than with a regular expression: this runs for every reply.
    QStringList words;
    for (qsizetype at = 0; at < cleaned.size();) {
        while (at < cleaned.size() && cleaned[at].isSpace())
            ++at;
        const qsizetype start = at;
        while (at < cleaned.size() && !cleaned[at].isSpace())
            ++at;
        // Trailing whitespace leads here with nothing collected, and must not add an empty word.
        if (at > start)
            words << cleaned.mid(start, at - start);
    }
    if (words.isEmpty())
        throw ValueError(QString("Unreadable reply: '%1'").arg(cleaned));
    const QString word = words.takeFirst();
    return {word, words};
}

bool is_rejection(const QString& reply) {
    return reply.toLower().contains("invalid command");
}

bool is_no_response(const QString& reply) {
    return reply.toLower().contains("no response");
}

qint64 to_whole(const QString& word) {
    static const QRegularExpression pattern("^[+-]?[0-9]+$");
    bool ok = false;
    // The pattern admits only a sign and digits, narrower than what toLongLong() takes. Digits too
    // many for 64 bits match it but leave ok false, so they are refused as well.
    const qint64 value = pattern.match(word).hasMatch() ? word.toLongLong(&ok) : 0;
    if (!ok)
        throw ValueError(QString("Not a whole number: '%1'").arg(word));
    return value;
}

double to_real(const QString& word) {
    static const QRegularExpression pattern(
        R"(^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$)");
    bool ok = false;
    const double value = pattern.match(word).hasMatch() ? word.toDouble(&ok) : 0.0;
    if (!ok)
        throw ValueError(QString("Not a real number: '%1'").arg(word));
    return value;
}

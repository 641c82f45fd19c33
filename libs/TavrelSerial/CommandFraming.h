#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <concepts>
#include <optional>
#include <variant>
#include <vector>

// The bracketed command protocol: "<", an optional sub-device prefix ("MC1 "), the command name,
// its arguments, ">"; a reply is one line of the same shape.

// One argument of a command: a whole number, a real number, a text, or no value (skipped).
class CommandArgument {
public:
    CommandArgument(std::nullopt_t) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) CommandArgument(T value) : value_(qint64(value)) {}
    CommandArgument(double value) : value_(value) {}
    CommandArgument(const QString& value) : value_(value) {}
    CommandArgument(const char* value) : value_(QString::fromUtf8(value)) {}
    template <typename T> CommandArgument(const std::optional<T>& value) {
        if (value)
            *this = CommandArgument(*value);
    }

    // The text sent for it, none for an argument without a value.
    std::optional<QString> text() const;
    bool isQuery() const { return text() == QString("?"); }

private:
    std::variant<std::monostate, qint64, double, QString> value_;
};
using CommandArguments = std::vector<CommandArgument>;

// "<{prefix}{name}>" without arguments, "<{prefix}{name}?>" when any argument is "?" (the others
// are ignored), else "<{prefix}{name} {arguments joined by blanks}>", arguments without a value
// skipped (so all-empty arguments give "<{prefix}{name} >"). Nothing follows the ">".
QByteArray format_command(const QString& prefix, const QString& name,
                          const CommandArguments& arguments = {});

// What a reply to the command starts with after its "<": the sub-device prefix and the command
// name without a trailing "?" ("<MC1 wavelength?>" gives "MC1 wavelength", "<LS1 50>" "LS1",
// "<PD1 temp?>" "PD1 temp"). SerialLink::exchange() uses it to tell a late reply from the answer.
QByteArray reply_key(const QByteArray& command, const QString& prefix = {});

// The text form of sent bytes in messages: b'<MC1 foo?>'.
QString sent_text(const QByteArray& bytes);

// How a reply line is cleaned: the sub-device drivers (alone or addressed inside the instrument)
// cut at the first ">", the instrument's own commands strip ">" only at the ends.
enum class ReplyFraming { SubDevice, Instrument };

// The line decoded from UTF-8 with surrounding whitespace removed; ValueError when the bytes are
// not valid UTF-8.
QString decode_reply(const QByteArray& line);
// ValueError when the read time-out cut the line inside its brackets ("<PD1 read 12", no line
// feed and no closing ">"): a value in it may be cut short. A line closed by ">" is whole even
// without its line feed; an empty one is left to the splitting.
void check_not_cut(const QByteArray& line);
// Removes the brackets as the framing does and, for an addressed sub-device, its prefix once.
QString clean_reply(const QString& decoded, ReplyFraming framing, const QString& prefix = {});

// A reply split at runs of whitespace: the reply word and the value words.
struct Reply {
    QString word;
    QStringList values;

    // The first value word; ValueError when the reply has none.
    QString first() const;
    bool operator==(const Reply&) const = default;
};
// ValueError "Unreadable reply: '{text}'" when the text holds no word at all.
Reply split_reply(const QString& cleaned);

// Whether the lower-cased reply contains "invalid command" (a rejected command).
bool is_rejection(const QString& reply);
// Whether the lower-cased reply contains "no response" (a sub-device that did not answer).
bool is_no_response(const QString& reply);

// Value words: an optional sign and decimal digits, reals also a fractional part and an exponent.
// Anything else is a ValueError.
qint64 to_whole(const QString& word);
double to_real(const QString& word);

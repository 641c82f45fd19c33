#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

namespace sim {

// One command as the instrument reads it: "<MC1 wavelengthd 452.5>" has the sub-device "MC1",
// the name "wavelengthd" and one argument; "<LS1?>" is a query of "LS1".
struct SimulatorCommand {
    QByteArray frame;      // as received, brackets included
    QByteArray sub_device; // "MC1", "MC2", "PD1", "PD2", or empty for the instrument itself
    QByteArray name;
    bool query = false;
    QList<QByteArray> arguments;

    // "MC1 " or empty: what a reply starts with.
    QByteArray replyPrefix() const;
    // The text between the brackets.
    QByteArray content() const;
};

// Reads a frame: nullopt when the text between the brackets has no command name.
std::optional<SimulatorCommand> parse_simulator_command(const QByteArray& frame);

// Cuts the byte stream from the client into "<...>" frames. Bytes outside brackets (line ends,
// noise) are dropped; a "<" inside an open frame starts the frame again, and an overlong frame is
// dropped, so one garbled command never swallows the next.
class CommandReader {
public:
    static constexpr qsizetype MAX_FRAME = 256;

    void feed(const QByteArray& bytes);
    std::optional<QByteArray> next();
    void clear();

private:
    QByteArray pending_;
    QList<QByteArray> frames_;
    bool in_frame_ = false;
};

// What a sub-device makes of a command: the value words of its reply (empty for a bare reply)
// or a rejection, and how long the hardware is busy before it answers.
struct Answer {
    std::optional<QByteArray> values;
    double busy_seconds = 0.0;

    static Answer of(const QByteArray& values, double busy_seconds = 0.0) {
        return {values, busy_seconds};
    }
    static Answer invalid() { return {std::nullopt, 0.0}; }
};

// Argument conversions; nullopt for text that is no number.
std::optional<double> real_argument(const QByteArray& word);
std::optional<long long> whole_argument(const QByteArray& word);
// A setting read with "name?" and written with "name value". A value that does not convert or
// lies outside [low, high] is rejected; otherwise it is stored and the reply echoes it.
Answer whole_setting(const SimulatorCommand& command, long long& value, long long low,
                     long long high);
Answer real_setting(const SimulatorCommand& command, double& value, double low, double high);
// Read as 1 or 0; any whole number written, non-zero meaning on.
Answer flag_setting(const SimulatorCommand& command, bool& value);

// What a device says about itself.
struct DeviceIdentity {
    QByteArray product_id;
    long long serial_number = 0;
    QByteArray firmware;
};
// Answers "device?", "serial?" and "firmware?"; nullopt for any other command.
std::optional<Answer> identity_answer(const SimulatorCommand& command,
                                      const DeviceIdentity& identity);

// Shortest text of a real value, "452.5", "0.0".
QByteArray real_text(double value);

} // namespace sim

/*
 * Turns the client's byte stream into commands and supplies reply logic for devices to share.
 * CommandReader collects bytes across feed() calls and queues complete frames, and
 * parse_simulator_command() splits one frame into sub-device, name and arguments. The setting and
 * identity helpers then answer from such a command. The range check and the echo of settings sit
 * in one template, which the whole and real forms use directly and the flag form through
 * whole_setting().
 */
#include "SimulatorCommand.h"

#include "TavrelCommon/TextForm.h"

#include <cmath>
#include <limits>

namespace sim {

namespace {

const QList<QByteArray> SUB_DEVICES = {"MC1", "MC2", "PD1", "PD2"};

} // namespace

QByteArray SimulatorCommand::replyPrefix() const {
    return sub_device.isEmpty() ? QByteArray() : sub_device + ' ';
}

QByteArray SimulatorCommand::content() const {
    return frame.mid(1, frame.size() - 2);
}

std::optional<SimulatorCommand> parse_simulator_command(const QByteArray& frame) {
    if (frame.size() < 2 || !frame.startsWith('<') || !frame.endsWith('>'))
        return std::nullopt;
    SimulatorCommand command;
    command.frame = frame;
    QByteArray rest = command.content();
    for (const QByteArray& sub : SUB_DEVICES) {
        // The blank is part of the match: "<MC1 pos?>" addresses MC1, while "<MC1?>" is a query
        // named MC1 for the instrument itself.
        if (rest.startsWith(sub + ' ')) {
            command.sub_device = sub;
            rest = rest.mid(sub.size() + 1);
            break;
        }
    }
    // Single blanks separate the words; "<name >" is a set form with no argument left.
    QList<QByteArray> words = rest.split(' ');
    command.name = words.takeFirst();
    if (command.name.endsWith('?')) {
        command.query = true;
        command.name.chop(1);
    }
    if (command.name.isEmpty() || command.name.contains('?'))
        return std::nullopt;
    for (const QByteArray& word : words) {
        if (!word.isEmpty())
            command.arguments.append(word);
    }
    return command;
}

void CommandReader::feed(const QByteArray& bytes) {
    for (const char byte : bytes) {
        if (byte == '<') {
            pending_ = "<";
            in_frame_ = true;
        } else if (!in_frame_) {
            continue;
        } else if (byte == '>') {
            pending_.append(byte);
            frames_.append(pending_);
            pending_.clear();
            in_frame_ = false;
        } else if (pending_.size() >= MAX_FRAME) {
            // pending_ already holds 256 bytes, the opening bracket included, and the next byte
            // does not close the frame. What follows is skipped up to the next opening bracket.
            pending_.clear();
            in_frame_ = false;
        } else {
            pending_.append(byte);
        }
    }
}

std::optional<QByteArray> CommandReader::next() {
    if (frames_.isEmpty())
        return std::nullopt;
    return frames_.takeFirst();
}

void CommandReader::clear() {
    pending_.clear();
    frames_.clear();
    in_frame_ = false;
}

std::optional<double> real_argument(const QByteArray& word) {
    bool ok = false;
    const double value = word.toDouble(&ok);
    // Text such as "nan" converts, but NaN compares false with both limits and would pass the
    // range check in setting().
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<long long> whole_argument(const QByteArray& word) {
    bool ok = false;
    const long long value = word.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

namespace {

// Reads or writes `value`, which changes only after conversion and range check both succeed. The
// reply repeats the word as it was written, not a reformatted number.
template <typename T, typename Convert, typename Text>
Answer setting(const SimulatorCommand& command, T& value, T low, T high, Convert convert,
               Text text) {
    if (command.query)
        return command.arguments.isEmpty() ? Answer::of(text(value)) : Answer::invalid();
    const auto written =
        command.arguments.size() == 1 ? convert(command.arguments[0]) : std::nullopt;
    if (!written || *written < low || *written > high)
        return Answer::invalid();
    value = static_cast<T>(*written);
    return Answer::of(command.arguments[0]);
}

} // namespace

Answer whole_setting(const SimulatorCommand& command, long long& value, long long low,
                     long long high) {
    return setting(command, value, low, high, whole_argument,
                   [](long long v) { return QByteArray::number(v); });
}

Answer real_setting(const SimulatorCommand& command, double& value, double low, double high) {
    return setting(command, value, low, high, real_argument, real_text);
}

Answer flag_setting(const SimulatorCommand& command, bool& value) {
    // Works on a copy that a rejected command leaves as it was, so `value` then stays the same.
    // Writing 5 echoes "5" and sets the flag, and a later query reads 1.
    long long number = value ? 1 : 0;
    const Answer answer = whole_setting(command, number, std::numeric_limits<long long>::min(),
                                        std::numeric_limits<long long>::max());
    value = number != 0;
    return answer;
}

std::optional<Answer> identity_answer(const SimulatorCommand& command,
                                      const DeviceIdentity& identity) {
    if (!command.query || !command.arguments.isEmpty())
        return std::nullopt;
    if (command.name == "device")
        return Answer::of(identity.product_id);
    if (command.name == "serial")
        return Answer::of(QByteArray::number(identity.serial_number));
    if (command.name == "firmware")
        return Answer::of(identity.firmware);
    return std::nullopt;
}

QByteArray real_text(double value) {
    return format_real(value).toUtf8();
}

} // namespace sim

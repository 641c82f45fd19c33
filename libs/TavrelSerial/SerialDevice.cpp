/*
 * Carries one command from its text to the words of its reply. The formatted bytes go through
 * withLink, which uses the held link or opens one for the command, and executeCommand trades them
 * for one cleaned line. One of two mappings, for a port of its own or for a prefix inside the
 * instrument, then splits that line or logs the failure and throws it.
 */
#include "SerialDevice.h"

#include "TavrelCommon/Errors.h"
#include "TavrelCommon/TextForm.h"

SerialDevice::SerialDevice(const QString& com_port, qint32 baudrate,
                           std::optional<double> read_timeout, std::optional<double> write_timeout,
                           const QString& logger_name)
    : com_port_(com_port), baudrate_(baudrate), read_timeout_(read_timeout),
      write_timeout_(write_timeout), logger_(get_logger(logger_name)) {}

SerialDevice::~SerialDevice() = default;

SerialSettings SerialDevice::ownSettings() const {
    return {com_port_, baudrate_, read_timeout_, write_timeout_};
}

void SerialDevice::connect() {
    // The link opens its port while being built, so when that throws, connection_ keeps what it
    // held before.
    connection_ = std::make_shared<SerialLink>(ownSettings());
}

void SerialDevice::close() {
    // The link may be shared: closing it here closes it for every other holder too, while reset()
    // drops only this driver's reference.
    if (connection_)
        connection_->close();
    connection_.reset();
}

QString SerialDevice::repr(const QString& class_name) const {
    return QString("%1(\"%2\", baudrate=%3, read_timeout=%4, write_timeout=%5)")
        .arg(class_name, com_port_, QString::number(baudrate_), to_text(read_timeout_),
             to_text(write_timeout_));
}

QByteArray SerialDevice::_formatCommand(const QString& command,
                                        const CommandArguments& arguments) const {
    return format_command(prefix(), command, arguments);
}

QString SerialDevice::executeCommand(SerialLink& link, const QByteArray& bytes,
                                     ReplyFraming framing, const QString& prefix) {
    const QByteArray line = link.exchange(bytes, reply_key(bytes, prefix));
    // After a read time-out exchange() returns a partial or empty line instead of throwing, so the
    // line is checked before it is decoded.
    check_not_cut(line);
    return clean_reply(decode_reply(line), framing, prefix);
}

Reply SerialDevice::standAloneCommand(const QByteArray& bytes, const QString& device) {
    // Declared outside the try so that the ValueError handler can quote it; it is still empty when
    // the exchange itself failed.
    QString reply;
    try {
        reply = withLink(
            [&](SerialLink& link) { return executeCommand(link, bytes, ReplyFraming::SubDevice); });
        // Thrown inside the try on purpose: the handler below turns it into a CommandError if the
        // reply contains "invalid" in any letter case, otherwise into an InvalidResponseError.
        if (is_rejection(reply))
            throw ValueError("Command rejected: " + reply);
        return split_reply(reply);
    } catch (const SerialPortError&) {
        log_traceback(logger_, ErrorInfo::current());
        std::throw_with_nested(
            ConnectionError(QString("Error communicating with %1 at %2").arg(device, com_port_)));
    } catch (const ValueError&) {
        log_traceback(logger_, ErrorInfo::current());
        if (reply.toLower().contains("invalid"))
            std::throw_with_nested(CommandError("Invalid command: command = " + sent_text(bytes)));
        std::throw_with_nested(InvalidResponseError(
            QString("Response error: command = %1; response = %2").arg(sent_text(bytes), reply)));
    }
}

Reply SerialDevice::subAddressedCommand(const QByteArray& bytes, const QString& device,
                                        const QString& prefix) {
    const QString connectionMessage =
        QString("Error communicating with %1 at %2").arg(device, prefix);
    QString reply;
    Reply words;
    try {
        reply = withLink([&](SerialLink& link) {
            return executeCommand(link, bytes, ReplyFraming::SubDevice, prefix);
        });
        words = split_reply(reply);
    } catch (const SerialPortError&) {
        log_traceback(logger_, ErrorInfo::current());
        std::throw_with_nested(ConnectionError(connectionMessage));
    } catch (const ValueError&) {
        log_traceback(logger_, ErrorInfo::current());
        throw;
    }
    // Checked after the try block, since logAndThrow() already logs and the ValueError handler
    // above would log the same failure again.
    if (is_rejection(reply))
        logAndThrow(ValueError("Invalid command: " + sent_text(bytes)));
    if (is_no_response(reply)) {
        // Thrown and caught on the spot so that the outgoing error nests a cause, as it does for a
        // port failure.
        try {
            throw ConnectionError(QString("No response from %1 at %2").arg(device, prefix));
        } catch (const ConnectionError&) {
            log_traceback(logger_, ErrorInfo::current());
            std::throw_with_nested(ConnectionError(connectionMessage));
        }
    }
    return words;
}

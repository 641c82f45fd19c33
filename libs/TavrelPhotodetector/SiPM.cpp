/*
 * Maps the detector's settings and readings to single commands and parses the words of their
 * replies. Readings and zeroing take the first word of the reply to a bare command, while the
 * other values go through readWord and readValue. Zeroing is the one call that also changes state
 * on this side, the read time-outs.
 */
#include "SiPM.h"

namespace {

const QString LOGGER_NAME = "TavrelPhotodetector.SiPM";

} // namespace

SiPM::SiPM(const QString& com_port, qint32 baudrate, std::optional<double> read_timeout,
           std::optional<double> write_timeout)
    : SiPM(com_port, baudrate, read_timeout, write_timeout, LOGGER_NAME) {}

SiPM::SiPM(const QString& com_port, qint32 baudrate, std::optional<double> read_timeout,
           std::optional<double> write_timeout, const QString& logger_name)
    : SerialDevice(com_port, baudrate, read_timeout, write_timeout, logger_name) {}

Reply SiPM::_writeCommand(const QString& command, const CommandArguments& arguments) {
    return standAloneCommand(_formatCommand(command, arguments), "silicon photomultiplier");
}

qint64 SiPM::read_count() {
    return to_whole(_writeCommand("read").first());
}

double SiPM::temperature() {
    // The bare form with the name "temp?": the same bytes as a query.
    return to_real(_writeCommand("temp?").first());
}

QString SiPM::product_id() {
    return readWord("device");
}

qint64 SiPM::serial_number() {
    return readValue("serial", &to_whole);
}

Version SiPM::firmware() {
    return readValue("firmware", &Version::parse);
}

qint64 SiPM::precision() {
    return readValue("precision", &to_whole);
}

void SiPM::set_precision(qint64 precision) {
    _writeCommand("precision", {precision});
}

bool SiPM::temp_compensation() {
    return readValue("tcomp", &to_whole) != 0;
}

void SiPM::set_temp_compensation(bool on) {
    _writeCommand("tcomp", {on ? 1 : 0});
}

qint64 SiPM::baseline() {
    return readValue("baseline", &to_whole);
}

void SiPM::set_baseline(qint64 baseline) {
    _writeCommand("baseline", {baseline});
}

// Raises the time-out in two places: the driver's own setting and, when a link is held, that link,
// which has a value of its own. Afterwards both get the driver's remembered setting, so a
// different value on the link is not kept.
qint64 SiPM::zero() {
    const auto remembered = read_timeout();
    set_read_timeout(ZERO_TIMEOUT);
    if (connection())
        connection()->set_read_timeout(ZERO_TIMEOUT);
    const Reply reply = _writeCommand("zero");
    set_read_timeout(remembered);
    if (connection())
        connection()->set_read_timeout(remembered);
    // Parsed only after the time-outs are back, so a reply that is not a whole number throws with
    // the normal values in force.
    return to_whole(reply.first());
}

QString SiPM::toString() {
    return QString("<Silicon Photomultiplier (SiPM) %1-%2 at %3>")
        .arg(product_id(), QString::number(serial_number()), com_port());
}

QString SiPM::repr() const {
    return SerialDevice::repr("SiPM");
}

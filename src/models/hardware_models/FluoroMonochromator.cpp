/*
 * Puts the number's prefix in front of the commands of a general monochromator driver, so that
 * several sub-devices can share one port. Commands pass through the override of _writeCommand(),
 * which formats them and sends them under that prefix.
 */
#include "FluoroMonochromator.h"

FluoroMonochromator::FluoroMonochromator(const QString& com_port, int fluorometer_no,
                                         qint32 baudrate, std::optional<double> read_timeout,
                                         std::optional<double> write_timeout)
    : Monochromator(com_port, baudrate, read_timeout, write_timeout,
                    "src.models.hardware_models.FluoroMonochromator"),
      fluorometer_no_(fluorometer_no), fluoro_prefix_(fluorometer_no == 1   ? "MC1 "
                                                      : fluorometer_no == 2 ? "MC2 "
                                                                            : "") {}

Reply FluoroMonochromator::_writeCommand(const QString& command,
                                         const CommandArguments& arguments) {
    return subAddressedCommand(_formatCommand(command, arguments), "monochromator", fluoro_prefix_);
}

bool FluoroMonochromator::goHome() {
    _home(TimeoutAfterHoming::AsBefore); // a scan's shared link gets back the time-out it had
    return true;
}

// The prefix brings its own blank, so the text is "MC1 at" and the port name, or just "at" and the
// port name when the prefix is empty.
QString FluoroMonochromator::location() const {
    return QString("%1at %2").arg(fluoro_prefix_, com_port());
}

QString FluoroMonochromator::repr() const {
    return SerialDevice::repr("FluoroMonochromator");
}

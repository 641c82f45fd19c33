/*
 * Adapts a general SiPM driver to a detector that is reached through the instrument's port. The
 * number given at construction fixes the prefix, and the override of _writeCommand() formats each
 * command it is given and sends it under that prefix, with the detector's own name for error
 * messages.
 */
#include "FluoroSiPM.h"

FluoroSiPM::FluoroSiPM(const QString& com_port, int fluorometer_no, qint32 baudrate,
                       std::optional<double> read_timeout, std::optional<double> write_timeout)
    : SiPM(com_port, baudrate, read_timeout, write_timeout,
           "src.models.hardware_models.FluoroSiPM"),
      fluorometer_no_(fluorometer_no), fluoro_prefix_(fluorometer_no == 1   ? "PD1 "
                                                      : fluorometer_no == 2 ? "PD2 "
                                                                            : "") {}

Reply FluoroSiPM::_writeCommand(const QString& command, const CommandArguments& arguments) {
    return subAddressedCommand(_formatCommand(command, arguments), "silicon photomultiplier",
                               fluoro_prefix_);
}

QString FluoroSiPM::repr() const {
    return SerialDevice::repr("FluoroSiPM");
}

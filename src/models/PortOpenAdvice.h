#pragma once

#include "TavrelSerial/PortDiagnosis.h"

#include <QList>
#include <QString>

// What the user is told about an instrument's port that could not be opened: why, and what to
// do about it. The window's warning and status bar and lumivane-cli say the same words.
QString port_open_advice(const PortOpenFailure& failure);
// The advice for each port, one paragraph each.
QString port_open_advice(const QList<PortOpenFailure>& failures);

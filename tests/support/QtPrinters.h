#pragma once

#include "QStringPrinting.h"

#include <QString>
#include <QStringList>

#include <ostream>

// Readable Qt texts in test failure messages.
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '[' << texts.join("\", \"").prepend('"').append('"').toStdString() << ']';
}

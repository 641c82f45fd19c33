/*
 * Keeps the message both as UTF-8 for what() and as QString.
 */
#include "Errors.h"

TavrelError::TavrelError(const QString& message, std::source_location where)
    : std::runtime_error(message.toStdString()), message_(message), where_(where) {}

/*
 * Turns the diagnosed reason why a port did not open into translated text that names the cause and
 * the next step. Faults with a known remedy return their own message from the switch; the rest
 * leave it and get a general one that quotes the system's reason. The list overload joins the
 * single-port texts with a blank line between them.
 */
#include "models/PortOpenAdvice.h"

#include <QCoreApplication>

namespace {

// Free functions have no QObject::tr, so the translation context is named by hand here.
QString tr(const char* text) {
    return QCoreApplication::translate("PortOpenAdvice", text);
}

} // namespace

QString port_open_advice(const PortOpenFailure& failure) {
    switch (failure.fault) {
    case PortOpenFault::NoPermission:
        return tr("You do not have access to %1: install the Lumivane package (it grants access "
                  "to its instruments) or add yourself to the dialout group and log in again")
            .arg(failure.port);
    case PortOpenFault::Busy:
        if (failure.holder) {
            // The holder may be known by its process id alone; the text then says "another
            // program" and still gives the id.
            const QString program =
                failure.holder->program.isEmpty() ? tr("another program") : failure.holder->program;
            return tr("%1 is in use by %2 (process %3): close that program, then search for "
                      "devices again")
                .arg(failure.port, program, QString::number(failure.holder->pid));
        }
        return tr("%1 is in use by another program: close the program that uses it, then search "
                  "for devices again")
            .arg(failure.port);
    case PortOpenFault::Vanished:
        return tr("%1 is no longer there: the instrument was unplugged or switched off. Connect "
                  "it and switch it on, then search for devices again")
            .arg(failure.port);
    case PortOpenFault::Other:
        break;
    }
    return tr("Could not open %1: %2. Check the instrument and its cable, then search for "
              "devices again")
        .arg(failure.port, failure.system_message);
}

QString port_open_advice(const QList<PortOpenFailure>& failures) {
    QStringList paragraphs;
    for (const PortOpenFailure& failure : failures)
        paragraphs << port_open_advice(failure);
    return paragraphs.join("\n\n");
}

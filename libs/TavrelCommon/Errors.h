#pragma once

#include <QString>

#include <source_location>
#include <stdexcept>

// The failure kinds raised by the drivers and the application. Each one remembers where it was
// raised; a failure raised while handling another one nests it with std::throw_with_nested, so
// that ErrorInfo can report the whole chain.
class TavrelError : public std::runtime_error {
public:
    explicit TavrelError(const QString& message,
                         std::source_location where = std::source_location::current());

    // The kind's class name, as shown in reports ("ValueError", "ConnectionError", ...).
    virtual const char* kind() const noexcept = 0;
    QString message() const { return message_; }
    const std::source_location& where() const noexcept { return where_; }

private:
    QString message_;
    std::source_location where_;
};

#define TAVREL_FAILURE_KIND(Name, Base)                                                            \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        explicit Name(const QString& message = {},                                                 \
                      std::source_location where = std::source_location::current())                \
            : Base(message, where) {}                                                              \
        const char* kind() const noexcept override { return #Name; }                               \
    }

// A bad value, a rejected command or an unreadable reply.
TAVREL_FAILURE_KIND(ValueError, TavrelError);
// The instrument rejected a command ("invalid command").
TAVREL_FAILURE_KIND(CommandError, ValueError);
// A reply that could not be understood.
TAVREL_FAILURE_KIND(InvalidResponseError, ValueError);
// The link failed or a sub-device gave no response.
TAVREL_FAILURE_KIND(ConnectionError, TavrelError);
// The serial layer's own failure (port missing, busy, write failed, ...).
TAVREL_FAILURE_KIND(SerialPortError, TavrelError);

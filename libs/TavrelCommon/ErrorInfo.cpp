/*
 * Turns an exception and the causes nested in it into a kind, a message and a text report.
 * chainOf() unwraps the failure from the outside in, describe() reads each link, and
 * fromException() writes the links in reverse, first cause at the top.
 */
#include "ErrorInfo.h"

#include "Errors.h"

#include <QStringList>

#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace {

QString demangled(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle() returns memory from malloc, hence std::free as the deleter. If it fails,
    // the raw type name is used.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    QString text = status == 0 && name ? QString::fromUtf8(name.get()) : QString(type.name());
    // Report "std::invalid_argument" as "invalid_argument", like the kinds of our own.
    return text.section("::", -1);
}

struct Level {
    QString kind;
    QString message;
    QString where;
};

// Rethrowing is the way to reach the object behind an exception_ptr. Only a TavrelError supplies a
// source position; otherwise `where` stays empty and the report leaves that line out.
Level describe(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const TavrelError& error) {
        const auto& at = error.where();
        return {error.kind(), error.message(),
                QString("  Raised at %1:%2 in %3")
                    .arg(QString::fromUtf8(at.file_name()))
                    .arg(at.line())
                    .arg(QString::fromUtf8(at.function_name()))};
    } catch (const std::exception& error) {
        return {demangled(typeid(error)), QString::fromUtf8(error.what()), {}};
    } catch (...) {
        return {"UnknownError", {}, {}};
    }
}

// The chain from the outermost failure down to its first cause.
std::vector<std::exception_ptr> chainOf(std::exception_ptr failure) {
    std::vector<std::exception_ptr> chain;
    while (failure) {
        chain.push_back(failure);
        // Starts null, so an exception that carries no nested one ends the loop.
        std::exception_ptr cause;
        try {
            std::rethrow_exception(failure);
        } catch (const std::nested_exception& nested) {
            // std::throw_with_nested() throws an object that is both the original type and a
            // nested_exception, so it matches here and again by its own type in describe().
            cause = nested.nested_ptr();
        } catch (...) {
        }
        failure = cause;
    }
    return chain;
}

} // namespace

ErrorInfo ErrorInfo::fromException(std::exception_ptr failure) {
    if (!failure)
        return {"UnknownError", {}, "UnknownError"};
    const auto chain = chainOf(failure);
    QStringList blocks;
    Level last;
    // After the loop `last` holds the outermost failure, which supplies the kind and message of
    // the result. If A wraps B, the report shows B, the separator and then A.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        last = describe(*it);
        QStringList lines{"Traceback (most recent call last):"};
        if (!last.where.isEmpty())
            lines << last.where;
        lines << (last.message.isEmpty() ? last.kind : last.kind + ": " + last.message);
        blocks << lines.join('\n');
    }
    const QString separator =
        "\n\nDuring handling of the above exception, another exception occurred:\n\n";
    return {last.kind, last.message, blocks.join(separator)};
}

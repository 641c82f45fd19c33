#pragma once

#include "ErrorInfo.h"
#include "TextForm.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace spdlog {
class logger;
}

// Every component logs through a logger named by its dotted unit name ("src.MainWindow",
// "TavrelSerial.SerialLink"); the unhandled-failure handler uses "root". All loggers write to
// one file, line format "{time} - {name} - {level} - {message}".
using Logger = std::shared_ptr<spdlog::logger>;

enum class LogLevel { Debug, Info, Warning, Error };

// Opens the log file (truncated) as the one sink and sets the level. Throws std::runtime_error
// when the file cannot be created, its folder missing included. Before this is called records
// go nowhere.
void configure_logging(const QString& path, LogLevel level);
// Changes the level of every logger, present and future.
void set_log_level(LogLevel level);
LogLevel log_level();
// Flushes and closes the log file.
void shutdown_logging();

// The logger of that name, made on first use.
Logger get_logger(const QString& name);

void log_traceback(const Logger& logger, const ErrorInfo& error);
// An error record of the caller's own text (a trace with context, for example).
void log_error(const Logger& logger, const QString& text);
void log_warning(const Logger& logger, const QString& text);
void log_message(const Logger& logger, const QString& text);
void log_debug(const Logger& logger, const QString& text);
// "Initialising {class} with args:\n...\nand kwargs:\n..." and its shorter forms.
void log_initialisation(const Logger& logger, const QString& class_name,
                        const QStringList& positional = {}, const NamedValues& named = {});
// "Running {function} with args: a=1; b=2"
void log_function_start(const Logger& logger, const QString& function_name,
                        const NamedValues& named = {});

// The message texts of the two helpers above, for callers that need them without logging.
QString initialisation_message(const QString& class_name, const QStringList& positional,
                               const NamedValues& named);
QString function_start_message(const QString& function_name, const NamedValues& named);

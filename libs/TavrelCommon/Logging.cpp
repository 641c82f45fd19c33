/*
 * Routes the records of named loggers through one shared sink into a single log file. get_logger
 * hands out loggers that hold the shared sink, not the file, so they can be made before
 * configure_logging runs and stay usable after shutdown_logging. The log_ helpers turn Qt text
 * into UTF-8 in write(), which drops records below the logger's level. The level lives in the
 * registry beside the loggers: set_log_level pushes it to those already made, and get_logger gives
 * it to new ones.
 */
#include "Logging.h"

#include <QDir>
#include <QFileInfo>

#include <spdlog/details/log_msg.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace {

spdlog::level::level_enum toSpd(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return spdlog::level::debug;
    case LogLevel::Info:
        return spdlog::level::info;
    case LogLevel::Warning:
        return spdlog::level::warn;
    case LogLevel::Error:
        return spdlog::level::err;
    }
    // Reached only by a value outside the enumeration, which then counts as Info.
    return spdlog::level::info;
}

// Writes the level as DEBUG, INFO, WARNING or ERROR.
class LevelName : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&,
                spdlog::memory_buf_t& dest) override {
        std::string_view name;
        switch (msg.level) {
        case spdlog::level::trace:
        case spdlog::level::debug:
            name = "DEBUG";
            break;
        case spdlog::level::info:
            name = "INFO";
            break;
        case spdlog::level::warn:
            name = "WARNING";
            break;
        // Critical records have no name of their own here and are written as ERROR.
        default:
            name = "ERROR";
            break;
        }
        dest.append(name.data(), name.data() + name.size());
    }
    // spdlog copies custom flags through this when a pattern formatter is cloned.
    std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<LevelName>();
    }
};

// One sink shared by every logger; configure_logging swaps the file behind it, so loggers that
// components keep in statics stay valid. The sink's own mutex keeps records whole.
struct Registry {
    // Guards the logger map and keeps it in step with level; the sink does its own locking.
    std::mutex mutex;
    std::shared_ptr<spdlog::sinks::dist_sink_mt> sink =
        std::make_shared<spdlog::sinks::dist_sink_mt>();
    std::unordered_map<std::string, Logger> loggers;
    std::atomic<LogLevel> level{LogLevel::Info};
};

// Built on first call, so a logger requested while another static is being initialised still finds
// a complete registry.
Registry& registry() {
    static Registry instance;
    return instance;
}

} // namespace

void configure_logging(const QString& path, LogLevel level) {
    // The file sink would make a missing folder; a log in a folder that is not there is an error.
    const QFileInfo file_info(path);
    if (!file_info.absoluteDir().exists())
        throw std::runtime_error("No such folder: " + file_info.absolutePath().toStdString());
    // Opened before anything shared changes: if this throws, the former file and level stay in
    // use. The argument true empties an existing file.
    auto file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.toStdString(), true);
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    // The flag must be added before set_pattern, which compiles the pattern and looks up '*' at
    // that moment. "%e" gives the milliseconds, so a line starts like "12:30:05,042" after its
    // day.
    formatter->add_flag<LevelName>('*').set_pattern("%Y-%m-%d %H:%M:%S,%e - %n - %* - %v");
    file->set_formatter(std::move(formatter));
    // Attached only once its formatter is set, so no record is written in spdlog's default layout.
    // The new list replaces the old one, so records do not go to both files.
    registry().sink->set_sinks({file});
    set_log_level(level);
}

void set_log_level(LogLevel level) {
    auto& r = registry();
    // Held over both the store and the loop: a logger being made at the same time either reads the
    // new level or is already in the map and gets updated here.
    std::lock_guard lock(r.mutex);
    r.level = level;
    for (auto& [name, logger] : r.loggers)
        logger->set_level(toSpd(level));
}

LogLevel log_level() {
    return registry().level.load();
}

void shutdown_logging() {
    auto& r = registry();
    r.sink->flush();
    // Existing loggers keep the now empty sink; their records go nowhere until configure_logging
    // attaches a file again.
    r.sink->set_sinks({});
}

Logger get_logger(const QString& name) {
    auto& r = registry();
    const std::string key = name.toStdString();
    // Covers lookup and insertion together, so two threads asking for the same new name get the
    // same logger.
    std::lock_guard lock(r.mutex);
    if (auto found = r.loggers.find(key); found != r.loggers.end())
        return found->second;
    auto logger = std::make_shared<spdlog::logger>(key, r.sink);
    logger->set_level(toSpd(r.level));
    // Every record reaches the file at once, so nothing is lost when the program dies.
    logger->flush_on(spdlog::level::trace);
    r.loggers.emplace(key, logger);
    return logger;
}

namespace {
// A null logger is accepted and ignored. The text goes in as a string_view, not as a format
// string, so braces in a message or trace are written as they are.
void write(const Logger& logger, spdlog::level::level_enum level, const QString& text) {
    if (logger && logger->should_log(level))
        logger->log(level, std::string_view(text.toStdString()));
}

QString joinNamed(const NamedValues& named, const QString& separator) {
    QStringList parts;
    for (const auto& [name, value] : named)
        parts << name + "=" + value;
    return parts.join(separator);
}
} // namespace

void log_traceback(const Logger& logger, const ErrorInfo& error) {
    write(logger, spdlog::level::err, error.trace);
}
void log_error(const Logger& logger, const QString& text) {
    write(logger, spdlog::level::err, text);
}
void log_warning(const Logger& logger, const QString& text) {
    write(logger, spdlog::level::warn, text);
}
void log_message(const Logger& logger, const QString& text) {
    write(logger, spdlog::level::info, text);
}
void log_debug(const Logger& logger, const QString& text) {
    write(logger, spdlog::level::debug, text);
}

QString initialisation_message(const QString& class_name, const QStringList& positional,
                               const NamedValues& named) {
    // The choice below looks at the joined text, not at the list sizes: a single empty positional
    // argument counts as no arguments.
    const QString args = positional.join('\n');
    const QString kwargs = joinNamed(named, "\n");
    const QString head = "Initialising " + class_name;
    if (!args.isEmpty() && !kwargs.isEmpty())
        return head + " with args:\n" + args + "\nand kwargs:\n" + kwargs;
    if (!args.isEmpty())
        return head + " with args:\n" + args;
    if (!kwargs.isEmpty())
        return head + " with kwargs:\n" + kwargs;
    return head + " with no arguments";
}

QString function_start_message(const QString& function_name, const NamedValues& named) {
    return "Running " + function_name + " with args: " + joinNamed(named, "; ");
}

void log_initialisation(const Logger& logger, const QString& class_name,
                        const QStringList& positional, const NamedValues& named) {
    // Checked here as well as in write(), so that the message is not even built while debug
    // records are off.
    if (logger && logger->should_log(spdlog::level::debug))
        write(logger, spdlog::level::debug, initialisation_message(class_name, positional, named));
}

void log_function_start(const Logger& logger, const QString& function_name,
                        const NamedValues& named) {
    if (logger && logger->should_log(spdlog::level::debug))
        write(logger, spdlog::level::debug, function_start_message(function_name, named));
}

/*
 * Keeps a running scan on disk, one JSON line for the header and one per point, and reads such
 * files back after a cut-off run. beginRun() makes, locks and heads a file before giving it a
 * journal's name; appendPoint() adds to it until endRun(), and runs_ holds it locked until it is
 * taken or removed. That lock tells readers a running scan from an abandoned one:
 * collect_unfinished_scans() locks, checks and returns what it finds. mutex_ guards runs_ and
 * failure_ but not fd_ or run_index_, so beginRun(), appendPoint() and endRun() must not overlap.
 */
#include "ScanJournal.h"

#include "TavrelCommon/Errors.h"
#include "TavrelCommon/Logging.h"
#include "TavrelCommon/TextForm.h"
#include "TavrelFileFunctions/AtomicWrite.h"
#include "TavrelFileFunctions/RegularFile.h"
#include "models/MeasurementKind.h"
#include "models/data_models/SpectrumText.h"
#include "util/DataFolder.h"
#include "util/Defaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Logger scanJournalLogger() {
    static const Logger instance = get_logger("src.models.ScanJournal");
    return instance;
}

const char* const FORMAT = "lumivane-scan-journal";
constexpr int VERSION = 1;

// Guards folder_override, which may be set and read from different threads.
std::mutex folder_mutex;
QString folder_override;

// Reads errno, so it must come right after the call that failed: a later system call, even a
// clean-up, may overwrite the reason.
QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

QJsonArray realArray(const QList<double>& values) {
    QJsonArray array;
    for (double value : values)
        array.append(value);
    return array;
}

QJsonArray countArray(const QList<qint64>& values) {
    QJsonArray array;
    for (qint64 value : values)
        array.append(value);
    return array;
}

// The compact form escapes line breaks inside texts, so the header stays on one line whatever the
// names hold. The reader depends on this, as it splits the file at '\n' before parsing.
QByteArray headerLine(const Spectrum& run, const QString& name,
                      const TavrelFluorometerDetails& device) {
    QJsonObject instrument{
        {"address", device.address},
        {"product_id", device.product_id},
        {"serial_no", device.serial_no},
        {"firmware", device.firmware ? QJsonValue(device.firmware->toString()) : QJsonValue()},
        {"is_photometer", device.is_photometer},
    };
    // Stays null without a reference, and reference() in the reader turns null back into no
    // reference.
    QJsonValue reference;
    if (run.reference) {
        const Spectrum& ref = *run.reference;
        reference = QJsonObject{
            {"name", ref.name},
            {"measurement_type", ref.measurement_type},
            {"timestamp", ref.timestamp},
            {"colour", ref.colour},
            {"wavelengths", realArray(ref.wavelengths)},
            {"counts", countArray(ref.counts)},
        };
    }
    const QJsonObject header{
        {"format", FORMAT},
        {"version", VERSION},
        {"name", name},
        {"measurement_type", run.measurement_type},
        {"timestamp", run.timestamp},
        {"colour", run.colour},
        {"is_reference", run.is_reference},
        {"index", run.index ? QJsonValue(*run.index) : QJsonValue()},
        {"settings", QJsonObject::fromVariantMap(run.settings.toDict())},
        {"instrument", instrument},
        {"reference", reference},
    };
    return QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n';
}

// Reading: every failure names the file and the line. Every field is checked here, so that a
// spectrum rebuilt from a journal is one the list, the plot and the file writer take as it is.
class JournalReader {
public:
    // Keeps the file's name without its folders, for the messages. One reader serves one line,
    // counted from 1.
    JournalReader(const QString& path, int line) : file_(QFileInfo(path).fileName()), line_(line) {}

    [[noreturn]] void fail(const QString& what) const {
        throw ValueError(QString("%1, line %2: %3").arg(file_).arg(line_).arg(what));
    }
    // A missing key yields an undefined value, which is no string either, so it is refused like a
    // value of the wrong type. An empty text passes.
    QString text(const QJsonObject& object, const char* key) const {
        const QJsonValue value = object.value(key);
        if (!value.isString())
            fail(QString("\"%1\" is not a text").arg(key));
        return value.toString();
    }
    bool flag(const QJsonObject& object, const char* key) const {
        const QJsonValue value = object.value(key);
        if (!value.isBool())
            fail(QString("\"%1\" is not true or false").arg(key));
        return value.toBool();
    }
    QString measurementType(const QJsonObject& object, const char* key) const {
        const QString type = text(object, key);
        if (!kind_from_text(type))
            fail(QString("\"%1\" is not a measurement type").arg(key));
        return type;
    }
    // "yyyy-mm-dd hh:mm:ss"; empty too where `empty_allowed` (a reference read from a file).
    QString timestamp(const QJsonObject& object, const char* key, bool empty_allowed) const {
        // Checks the shape of the text, not whether the calendar has such a day.
        static const QRegularExpression form(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)");
        const QString value = text(object, key);
        if (!(empty_allowed && value.isEmpty()) && !form.match(value).hasMatch())
            fail(QString("\"%1\" is not a date and time").arg(key));
        return value;
    }
    // "#rrggbb"; empty too where `empty_allowed`.
    QString colour(const QJsonObject& object, const char* key, bool empty_allowed) const {
        static const QRegularExpression form("^#[0-9A-Fa-f]{6}$");
        const QString value = text(object, key);
        if (!(empty_allowed && value.isEmpty()) && !form.match(value).hasMatch())
            fail(QString("\"%1\" is not a colour").arg(key));
        return value;
    }
    // A missing key, a null and a number written as text all end in the failure, since isDouble()
    // is false for each of them.
    double real(const QJsonValue& value, const QString& what) const {
        if (!value.isDouble() || !std::isfinite(value.toDouble()))
            fail(what + " is not a number");
        return value.toDouble();
    }
    double realIn(const QJsonObject& object, const char* key, Defaults::Limits limits) const {
        const double value = real(object.value(key), QString("\"%1\"").arg(key));
        if (!limits.contains(value))
            fail(QString("\"%1\" is out of range").arg(key));
        return value;
    }
    // JSON numbers are compared here as doubles, which hold every whole number exactly up to 2^53
    // = 9007199254740992; beyond that neighbouring counts would become the same value. 12.0 passes
    // as 12, while 12.5 differs from its truncated 12 and is refused.
    qint64 whole(const QJsonValue& value, const QString& what) const {
        const double number = real(value, what);
        if (number != std::trunc(number) || std::abs(number) > 9007199254740992.0)
            fail(what + " is not a whole number");
        return static_cast<qint64>(number);
    }
    // The range is checked on the 64-bit value, before the cast to int, so a large number is
    // refused instead of being cut down to one that seems to fit. This needs limits that lie
    // within int.
    int wholeIn(const QJsonObject& object, const char* key, Defaults::Limits limits) const {
        const qint64 value = whole(object.value(key), QString("\"%1\"").arg(key));
        if (!limits.contains(static_cast<double>(value)))
            fail(QString("\"%1\" is out of range").arg(key));
        return static_cast<int>(value);
    }
    // Null and a missing key both mean "not set". Anything else must pass realIn(), so a text or a
    // number out of range is a failure and not an absent value.
    std::optional<double> optionalRealIn(const QJsonObject& object, const char* key,
                                         Defaults::Limits limits) const {
        const QJsonValue value = object.value(key);
        if (value.isNull() || value.isUndefined())
            return std::nullopt;
        return realIn(object, key, limits);
    }
    QList<double> reals(const QJsonValue& value, const char* key) const {
        if (!value.isArray())
            fail(QString("\"%1\" is not a list").arg(key));
        QList<double> values;
        for (const QJsonValue& item : value.toArray())
            values << real(item, QString("a value of \"%1\"").arg(key));
        return values;
    }
    QList<qint64> wholes(const QJsonValue& value, const char* key) const {
        if (!value.isArray())
            fail(QString("\"%1\" is not a list").arg(key));
        QList<qint64> values;
        for (const QJsonValue& item : value.toArray())
            values << whole(item, QString("a value of \"%1\"").arg(key));
        return values;
    }

    // The measurement type is read first because the limits for the wavelengths and the step
    // depend on it.
    MeasurementSettings settings(const QJsonValue& value) const {
        if (!value.isObject())
            fail("\"settings\" is not an object");
        const QJsonObject object = value.toObject();
        MeasurementSettings settings;
        settings.measurement_type = measurementType(object, "measurement_type");
        // The pointer is used unchecked: each text that measurementType() accepts must also be one
        // that find_kind() knows.
        const MeasurementKindInfo* kind = find_kind(settings.measurement_type);
        settings.start_wavelength = realIn(object, "start_wavelength", kind->wavelengths);
        settings.end_wavelength = realIn(object, "end_wavelength", kind->wavelengths);
        // A trace stays at one wavelength: it has no step.
        const Defaults::Limits steps = kind->x_axis == XAxis::Time
                                           ? Defaults::Limits{0, Defaults::STEP_LIMITS.maximum}
                                           : Defaults::STEP_LIMITS;
        settings.step_wavelength = realIn(object, "step_wavelength", steps);
        settings.delay = realIn(object, "delay", Defaults::DELAY_LIMITS);
        settings.accumulation = wholeIn(object, "accumulation", Defaults::ACCUMULATION_LIMITS);
        settings.averaging = wholeIn(object, "averaging", Defaults::AVERAGING_LIMITS);
        settings.light_power = wholeIn(object, "light_power", Defaults::LIGHT_POWER_LIMITS);
        // With null or no key the member keeps the value a new MeasurementSettings has; otherwise
        // 1 and 2 are the accepted values.
        const QJsonValue source = object.value("light_source");
        if (!source.isNull() && !source.isUndefined())
            settings.light_source = wholeIn(object, "light_source", {1, 2});
        settings.excite_wavelength =
            optionalRealIn(object, "excite_wavelength", Defaults::INPUT_WAVELENGTHS);
        settings.measure_wavelength =
            optionalRealIn(object, "measure_wavelength", Defaults::OUTPUT_WAVELENGTHS);
        settings.time_interval = optionalRealIn(object, "time_interval", Defaults::PERIOD_LIMITS);
        settings.total_duration = optionalRealIn(object, "total_duration", Defaults::PERIOD_LIMITS);
        return settings;
    }

    TavrelFluorometerDetails device(const QJsonValue& value) const {
        if (!value.isObject())
            fail("\"instrument\" is not an object");
        const QJsonObject object = value.toObject();
        TavrelFluorometerDetails device;
        device.address = text(object, "address");
        device.product_id = text(object, "product_id");
        device.serial_no = whole(object.value("serial_no"), "\"serial_no\"");
        const QJsonValue firmware = object.value("firmware");
        // Null stands for an unknown version, as headerLine() writes it. A missing key is
        // undefined, not null, and is refused.
        if (firmware.isString()) {
            // The parser's own error knows neither file nor line, so it is replaced by one from
            // fail().
            try {
                device.firmware = Version::parse(firmware.toString());
            } catch (const ValueError&) {
                fail("\"firmware\" is not a version");
            }
        } else if (!firmware.isNull()) {
            fail("\"firmware\" is not a version");
        }
        device.is_photometer = flag(object, "is_photometer");
        return device;
    }

    SpectrumPtr reference(const QJsonValue& value) const {
        if (value.isNull() || value.isUndefined())
            return nullptr;
        if (!value.isObject())
            fail("\"reference\" is not an object");
        const QJsonObject object = value.toObject();
        auto reference = std::make_shared<Spectrum>();
        reference->name = text(object, "name");
        // mid(4) drops the first four characters of the problem's text, so that the rest reads on
        // after "the reference's ".
        if (const auto problem = spectrum_name_problem(reference->name))
            fail("the reference's " + problem->mid(4));
        reference->measurement_type = measurementType(object, "measurement_type");
        // A reference read back from a file has neither.
        reference->timestamp = timestamp(object, "timestamp", true);
        reference->colour = colour(object, "colour", true);
        reference->is_reference = true;
        reference->wavelengths = reals(object.value("wavelengths"), "wavelengths");
        reference->counts = wholes(object.value("counts"), "counts");
        // Code that walks the two lists together relies on equal lengths. Two empty lists pass.
        if (reference->wavelengths.size() != reference->counts.size())
            fail("the reference has not as many counts as wavelengths");
        return reference;
    }

private:
    QString file_;
    int line_;
};

// Where the names of journals that could be neither removed nor set aside are kept, so that they
// are not offered at every start: beside the folder, which may be the one that refuses changes.
QString dismissedList(const QString& folder) {
    // cleanPath() takes off a trailing slash: "data/journal/" gives "data/journal.dismissed",
    // where plain appending would give "data/journal/.dismissed", inside the very folder that may
    // refuse changes.
    return QDir::cleanPath(folder) + ".dismissed";
}

// What identifies one file: a new file at the same name is another one.
QByteArray fileIdentity(const struct stat& info) {
    // Device and inode tell files apart, and size and modification time tell a reused inode or a
    // file written to since. A dismissed journal that changes is therefore offered again. The text
    // holds no space, which dismissedFiles() needs to cut it from the name that follows.
    return QByteArray::number(static_cast<qulonglong>(info.st_dev)) + ':' +
           QByteArray::number(static_cast<qulonglong>(info.st_ino)) + ':' +
           QByteArray::number(static_cast<qlonglong>(info.st_size)) + ':' +
           QByteArray::number(static_cast<qlonglong>(info.st_mtim.tv_sec)) + '.' +
           QByteArray::number(static_cast<qlonglong>(info.st_mtim.tv_nsec));
}

// A failure to open or read gives an empty set, which errs towards offering a journal again and
// not towards hiding one.
QSet<QByteArray> dismissedFiles(const QString& folder) {
    QSet<QByteArray> identities;
    try {
        const UniqueFd fd = open_regular_file(dismissedList(folder), Links::Refuse);
        for (const QByteArray& line : read_at_most(fd.get(), 1024 * 1024, folder).split('\n'))
            identities.insert(line.split(' ').first());
    } catch (const FileError&) {
        // None dismissed, or the list is unreadable: every journal is offered.
    }
    return identities;
}

void dismissFile(const QString& path, const struct stat& info) {
    const QString folder = QFileInfo(path).absolutePath();
    // O_NOFOLLOW refuses a symbolic link in the list's place, and O_NONBLOCK keeps a pipe there
    // from blocking the open. O_APPEND with one write() per line lets several copies of the
    // program add to the list without overwriting each other.
    const int fd =
        ::open(QFile::encodeName(dismissedList(folder)).constData(),
               O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    const QByteArray line = fileIdentity(info) + ' ' + QFileInfo(path).fileName().toUtf8() + '\n';
    if (fd < 0 || ::write(fd, line.constData(), static_cast<size_t>(line.size())) != line.size())
        log_warning(scanJournalLogger(),
                    QString("The scan journal %1 cannot be removed, nor noted as "
                            "dismissed; it will be offered again")
                        .arg(path));
    if (fd >= 0)
        ::close(fd);
}

// Whether the entry is a journal's name ("scan-*.jsonl"); files being made are named otherwise.
bool isJournalName(const QString& name) {
    // Setting a journal aside adds ".damaged" after ".jsonl", which takes it out of this pattern
    // and so out of later listings.
    return name.startsWith("scan-") && name.endsWith(".jsonl");
}

} // namespace

QString journal_folder() {
    {
        // The lock ends with this block, so application_data_folder() is called without it.
        std::lock_guard lock(folder_mutex);
        if (!folder_override.isEmpty())
            return folder_override;
    }
    return QDir(application_data_folder()).filePath("journal");
}

// An empty text takes the override away, and journal_folder() goes back to the data folder.
void set_journal_folder(const QString& folder) {
    std::lock_guard lock(folder_mutex);
    folder_override = folder;
}

// Takes over the descriptor, which must already be locked: the flock() lasts as long as this
// object keeps it open.
HeldJournal::HeldJournal(QString path, int fd) : path_(std::move(path)), fd_(fd) {}

// Closing gives up the lock but leaves the file, so a journal that was not removed can be found by
// a later collect_unfinished_scans(). After remove() fd_ is -1 and nothing is closed twice.
HeldJournal::~HeldJournal() {
    if (fd_ >= 0)
        ::close(fd_);
}

// Unlinks while the lock is still held, so no other copy can take the journal over first. A copy
// that has already opened it and then gets the lock sees a link count of 0 in lockJournal() and
// drops it. Calling again after the first time does nothing.
bool HeldJournal::remove() {
    if (fd_ < 0)
        return true;
    // A file that is already gone counts as removed.
    const bool removed = ::unlink(QFile::encodeName(path_).constData()) == 0 || errno == ENOENT;
    if (!removed) {
        log_warning(scanJournalLogger(),
                    QString("Cannot remove the scan journal %1: %2").arg(path_, systemError()));
        // The identity comes from the open descriptor, so it is that of the held file even if
        // another now has its name. This must come before the close.
        struct stat info {};
        if (::fstat(fd_, &info) == 0)
            dismissFile(path_, info);
    }
    ::close(fd_);
    fd_ = -1;
    return removed;
}

// Touches no file: the folder is made when the first run begins.
ScanJournal::ScanJournal(QString folder, Sync sync) : folder_(std::move(folder)), sync_(sync) {}

// Journals still in runs_ lose that reference with this object and stay on disk; one handed out by
// takeRun() stays locked for as long as its new holder keeps it.
ScanJournal::~ScanJournal() {
    endRun();
}

// Ends a run that is still open, then returns false without a new attempt if a failure is on
// record. Until the file is in runs_, this object owns the descriptor, and every early return
// below has to leave neither an open descriptor nor a ".making-" file behind: _fail() closes, the
// branches unlink.
bool ScanJournal::beginRun(const Spectrum& run, const TavrelFluorometerDetails& device) {
    endRun();
    if (failed())
        return false;
    if (!QDir().mkpath(folder_)) {
        _fail(QString("the folder %1 cannot be made").arg(folder_));
        return false;
    }
    // A run without an index counts as 0, in the file's name as well as in runs_.
    const int index = run.index.value_or(0);
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss-zzz");
    const QString base = QString("scan-%1-%2-%3").arg(stamp).arg(::getpid()).arg(index);
    // Made under a name no reader lists, locked and given its header, and only then put in
    // place: no other copy of the program ever sees it unlocked or without its header.
    QString making;
    // O_EXCL refuses a name that exists, and the next attempt then changes the number at its end:
    // "-0", "-1" and so on. An error other than EEXIST cannot be cured by another name and ends
    // the loop at once, as does a clash on attempt 101.
    for (int attempt = 0; fd_ < 0; ++attempt) {
        making = QDir(folder_).filePath(QString(".making-%1-%2.jsonl").arg(base).arg(attempt));
        fd_ = ::open(QFile::encodeName(making).constData(),
                     O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0 && (errno != EEXIST || attempt > 100)) {
            _fail(QString("%1 cannot be made: %2").arg(making, systemError()));
            return false;
        }
    }
    const QByteArray makingName = QFile::encodeName(making);
    // LOCK_NB makes a lock that cannot be had an error here instead of a wait that would hold up
    // the scan.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Kept before the unlink, which may overwrite errno.
        const QString reason = systemError();
        ::unlink(makingName.constData());
        _fail(QString("%1 cannot be locked: %2").arg(making, reason));
        return false;
    }
    // With the measurement name "Dye" and index 3 the run is called "Dye 3"; without a measurement
    // name it keeps its own.
    const QString name =
        measurement_name_.isEmpty() ? run.name : QString("%1 %2").arg(measurement_name_).arg(index);
    // _write() has already recorded the failure and closed the descriptor, so just the file is
    // left to clear away.
    if (!_write(headerLine(run, name, device))) {
        ::unlink(makingName.constData());
        return false;
    }
    QString path;
    // The first candidate is the plain base name, later ones add "-1", "-2" and so on.
    // RENAME_NOREPLACE leaves an existing journal untouched and reports EEXIST, which leads to the
    // next candidate. The lock belongs to the open file and not to its name, so it survives the
    // rename.
    for (int attempt = 0; path.isEmpty(); ++attempt) {
        const QString candidate = QDir(folder_).filePath(
            QString("%1%2.jsonl").arg(base, attempt ? QString("-%1").arg(attempt) : QString()));
        const QByteArray target = QFile::encodeName(candidate);
        int renamed = ::renameat2(AT_FDCWD, makingName.constData(), AT_FDCWD, target.constData(),
                                  RENAME_NOREPLACE);
        if (renamed != 0 && errno == EINVAL) {
            // A file system without exclusive renames: a new link is exclusive as well.
            renamed = ::link(makingName.constData(), target.constData());
            // With the link made the file has two names, and the temporary one goes.
            if (renamed == 0)
                ::unlink(makingName.constData());
        }
        if (renamed == 0) {
            path = candidate;
        } else if (errno != EEXIST || attempt > 100) {
            const QString reason = systemError();
            ::unlink(makingName.constData());
            _fail(QString("%1 cannot be made: %2").arg(candidate, reason));
            return false;
        }
    }
    // From here on _fail() no longer closes the descriptor, because the HeldJournal made next owns
    // it. fd_ remains as a borrowed copy for writing, so endRun() must come before that holder is
    // removed or let go.
    run_index_ = index;
    {
        std::lock_guard lock(mutex_);
        runs_.insert(index, std::make_shared<HeldJournal>(path, fd_));
    }
    if (sync_ == Sync::Disk) {
        // The file's entry in the folder must reach the disk as well.
        const int dir = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}

// Returns false for the point whose write fails and true for those after it, so the caller hears
// of a failure once and the scan goes on without a journal.
bool ScanJournal::appendPoint(double wavelength, qint64 count) {
    if (fd_ < 0)
        return true; // no run open, or given up (and reported) already
    // One point is one line, such as "[500.5,1234]", the two-element array that
    // read_scan_journal() expects.
    const QByteArray line =
        "[" + format_real(wavelength).toLatin1() + "," + QByteArray::number(count) + "]\n";
    return _write(line);
}

// write() may take part of the bytes: of 12 with 5 written, the loop goes on with the remaining 7.
// A signal that interrupts the call leads to a retry, not a failure. After a real failure nothing
// more is written, so a half-written line stays the last one, where the reader drops it; a further
// point would run on from it and make the journal unreadable.
bool ScanJournal::_write(const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd_, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            _fail(QString("%1 cannot be written: %2")
                      .arg(_runName(), written < 0 ? systemError() : QString("no space")));
            return false;
        }
        data += written;
        left -= written;
    }
    // With Sync::Disk this runs for the header and for every point, so a point reported as written
    // has been handed to the disk before the next one comes.
    if (sync_ == Sync::Disk && ::fdatasync(fd_) != 0) {
        _fail(QString("%1 cannot be written to the disk: %2").arg(_runName(), systemError()));
        return false;
    }
    return true;
}

// Takes mutex_ through runPath(), so it must not be called with that lock held. Before the file is
// in place there is no index and a general wording serves.
QString ScanJournal::_runName() const {
    return run_index_ ? runPath(*run_index_) : QString("the journal of the run");
}

// Records the reason that makes beginRun() refuse further runs and stops the writing by setting
// fd_ to -1. The points written so far are kept: a journal already in runs_ stays there, locked,
// and can still be taken or removed.
void ScanJournal::_fail(const QString& what) {
    log_warning(scanJournalLogger(), "Scan journal given up: " + what);
    {
        std::lock_guard lock(mutex_);
        failure_ = what;
    }
    // run_index_ tells who owns the descriptor: without it, this object; with it, the HeldJournal,
    // and closing here as well would close the number twice, by then perhaps another file's.
    if (fd_ >= 0 && !run_index_)
        ::close(fd_); // a file never put in place, and not held
    fd_ = -1;
}

// Harmless when no run is open, which beginRun() and the destructor rely on.
void ScanJournal::endRun() {
    // The file stays open and locked, held in runs_.
    fd_ = -1;
    run_index_.reset();
}

// Moves the journal out of runs_: the caller now decides how long it stays locked, and runPath()
// no longer finds it. Null for an index that is not there.
HeldJournalPtr ScanJournal::takeRun(int index) {
    std::lock_guard lock(mutex_);
    return runs_.take(index);
}

// For a run whose data no longer needs the journal. takeRun() has let go of mutex_ before the file
// is removed, so other callers do not wait for the disk. An unknown index does nothing.
void ScanJournal::removeRun(int index) {
    if (const HeldJournalPtr run = takeRun(index))
        run->remove();
}

// Empty when the index is unknown or its run has been taken.
QString ScanJournal::runPath(int index) const {
    std::lock_guard lock(mutex_);
    const HeldJournalPtr run = runs_.value(index);
    return run ? run->path() : QString();
}

bool ScanJournal::failed() const {
    std::lock_guard lock(mutex_);
    return !failure_.isEmpty();
}

QString ScanJournal::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

// Takes no lock, and the descriptor is closed on return. A caller that must keep other copies away
// locks first and uses the overload below.
RecoveredScan read_scan_journal(const QString& path) {
    const UniqueFd fd = open_regular_file(path, Links::Refuse);
    return read_scan_journal(fd.get(), path);
}

// Reads from the descriptor, so a caller holding a lock gets the very file it locked; the path
// serves the messages and the result. Throws on the first thing wrong, so a spectrum is returned
// whole or not at all.
RecoveredScan read_scan_journal(int fd, const QString& path) {
    const QByteArray bytes = read_at_most(fd, MAX_JOURNAL_SIZE, path);
    if (bytes.size() > MAX_JOURNAL_SIZE)
        JournalReader(path, 1).fail(QString("the journal is larger than %1 MiB; it is damaged")
                                        .arg(MAX_JOURNAL_SIZE / (1024 * 1024)));
    // A file that ends in a line break splits into its lines and an empty last piece, so dropping
    // that piece loses nothing. "[500,7]\n[501," keeps the point at 500 and drops the rest. An
    // empty file leaves no lines.
    QList<QByteArray> lines = bytes.split('\n');
    // The text after the last line end is a line whose writing was cut off: left out.
    lines.removeLast();
    if (lines.isEmpty())
        JournalReader(path, 1).fail("the journal's header is cut short");
    // Done before any parsing, so that an oversized line does not reach the JSON parser.
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].size() > MAX_JOURNAL_LINE)
            JournalReader(path, static_cast<int>(i + 1)).fail("the line is far too long");

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(lines[0], &error);
    const JournalReader head(path, 1);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        head.fail("not a scan journal");
    const QJsonObject header = document.object();
    // A missing key gives an empty text here, and 0 for the version below; neither matches, so a
    // header without them is refused.
    if (header.value("format").toString() != FORMAT)
        head.fail("not a scan journal");
    if (header.value("version").toInt() != VERSION)
        head.fail(QString("a journal of version %1, which this program does not read")
                      .arg(header.value("version").toInt()));

    RecoveredScan scan;
    scan.path = path;
    auto spectrum = std::make_shared<Spectrum>();
    spectrum->name = head.text(header, "name");
    if (const auto problem = spectrum_name_problem(spectrum->name))
        head.fail(*problem);
    spectrum->measurement_type = head.measurementType(header, "measurement_type");
    spectrum->timestamp = head.timestamp(header, "timestamp", false);
    spectrum->colour = head.colour(header, "colour", false);
    spectrum->is_reference = head.flag(header, "is_reference");
    const QJsonValue index = header.value("index");
    // whole() accepts values up to 2^53, more than an int holds, hence the second limit.
    if (!index.isNull() && !index.isUndefined() &&
        (head.whole(index, "\"index\"") < 0 || head.whole(index, "\"index\"") > INT_MAX))
        head.fail("\"index\" is out of range");
    spectrum->settings = head.settings(header.value("settings"));
    // The wavelengths were checked against the limits of the settings' type, so they say something
    // about this spectrum just when both types agree.
    if (spectrum->settings.measurement_type != spectrum->measurement_type)
        head.fail("the settings are of another measurement type");
    spectrum->reference = head.reference(header.value("reference"));
    scan.device = head.device(header.value("instrument"));
    spectrum->instrument = scan.device;

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const JournalReader line(path, static_cast<int>(i + 1));
        const QJsonDocument point = QJsonDocument::fromJson(lines[i], &error);
        if (error.error != QJsonParseError::NoError || !point.isArray() ||
            point.array().size() != 2)
            line.fail("not a point");
        // Both lists grow in the same pass, so they end up equally long.
        spectrum->wavelengths << line.real(point.array()[0], "the wavelength");
        spectrum->counts << line.whole(point.array()[1], "the count");
    }
    scan.spectrum = spectrum;
    return scan;
}

namespace {

// Locks the journal at `path`: null when it is not there any more, or belongs to a running scan
// (`running` then set). Throws FileError for an entry that is no regular file, or cannot be read.
HeldJournalPtr lockJournal(const QString& path, bool& running) {
    running = false;
    UniqueFd fd = open_regular_file(path, Links::Refuse);
    // Does not wait: a lock held elsewhere means that the journal is in use, by a running scan or
    // by a copy that is recovering it.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        running = errno == EWOULDBLOCK;
        if (running)
            return nullptr;
        throw FileError(QString("%1 cannot be locked: %2").arg(path, systemError()));
    }
    // Removed, or replaced, by its owner between the opening and the lock: not this entry.
    struct stat held {
    }, now{};
    if (::fstat(fd.get(), &held) != 0 || held.st_nlink == 0 ||
        ::lstat(QFile::encodeName(path).constData(), &now) != 0 || now.st_ino != held.st_ino ||
        now.st_dev != held.st_dev)
        return nullptr;
    // release() hands the descriptor over, so the lock outlives this function and ends with the
    // last HeldJournalPtr.
    return std::make_shared<HeldJournal>(path, fd.release());
}

// The journal entries of the folder, oldest first (their names begin with the time), each with
// what identifies it; dismissed ones left out.
QList<QString> journalEntries(const QString& folder) {
    const QSet<QByteArray> dismissed = dismissedFiles(folder);
    QList<QString> paths;
    // System and Hidden bring in broken links, pipes and the like as well. One that has a
    // journal's name thus reaches lockJournal(), which refuses it, instead of being passed over
    // here.
    const QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        if (!isJournalName(name))
            continue;
        const QString path = QDir(folder).filePath(name);
        // lstat() looks at a link itself and not at its target, as setAsideOrDismiss() does when
        // it notes an identity; with stat() the two would not match.
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue; // gone meanwhile
        if (!dismissed.contains(fileIdentity(info)))
            paths << path;
    }
    return paths;
}

// Sets an entry that cannot be read aside; one that cannot be moved either is dismissed.
QString setAsideOrDismiss(const QString& path, const QString& why) {
    // Returns the text for the list of damaged journals: the new path with the reason, or the old
    // path when the move failed.
    log_warning(scanJournalLogger(),
                QString("The scan journal %1 cannot be read: %2").arg(path, why));
    const QString aside = set_journal_aside(path);
    if (!aside.isEmpty())
        return QString("%1 (%2)").arg(aside, why);
    // Taken by path because the entry may have failed to open, so there may be no descriptor to
    // ask.
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0)
        dismissFile(path, info);
    return QString("%1 (%2)").arg(path, why);
}

} // namespace

// Sorts the entries into three: readable scans, a count of those locked elsewhere, and damaged
// ones. A bad entry does not stop the search. Each scan returned carries its lock, so a second
// copy that searches meanwhile counts it as running and does not offer it too.
UnfinishedScans collect_unfinished_scans(const QString& folder) {
    UnfinishedScans found;
    for (const QString& path : journalEntries(folder)) {
        // Declared outside the try block: inside it, the exception would destroy the last
        // reference, and with it the lock, before the handler runs.
        HeldJournalPtr journal;
        try {
            bool running = false;
            journal = lockJournal(path, running);
            if (running)
                ++found.running;
            if (!journal)
                continue;
            RecoveredScan scan = read_scan_journal(journal->fd(), path);
            if (scan.spectrum->counts.isEmpty()) {
                // Cut off before its first point: nothing to recover.
                log_message(scanJournalLogger(), "Removing the empty scan journal " + path);
                journal->remove();
                continue;
            }
            // Without this reference the lock would end with this pass of the loop.
            scan.journal = journal;
            found.scans << scan;
        } catch (const TavrelError& error) {
            // Moved while still locked, so that no other copy reads it half-moved.
            found.damaged << setAsideOrDismiss(path, error.message());
        }
    }
    return found;
}

// Locks without reading, so journals that are empty or damaged inside are in the list too. Those
// of running scans are left out, and the rest stay locked while the caller keeps the list.
QList<HeldJournalPtr> unfinished_journals(const QString& folder) {
    QList<HeldJournalPtr> journals;
    for (const QString& path : journalEntries(folder)) {
        try {
            bool running = false;
            if (HeldJournalPtr journal = lockJournal(path, running))
                journals << journal;
        } catch (const FileError&) {
            // Not a regular file, or unreadable: not a journal to offer.
        }
    }
    return journals;
}

// Tries "x.jsonl.damaged", then "x.jsonl.damaged-2" up to "-999", and returns the name used, or an
// empty text when none could be had. A lock on the file stays in force across the rename.
QString set_journal_aside(const QString& path) {
    const QByteArray from = QFile::encodeName(path);
    for (int copy = 1; copy < 1000; ++copy) {
        const QString target =
            copy == 1 ? path + ".damaged" : QString("%1.damaged-%2").arg(path).arg(copy);
        // Never over an entry that is there: the rename itself is exclusive.
        const QByteArray to = QFile::encodeName(target);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) ==
            0)
            return target;
        // The file system does not know exclusive renames. A plain rename() replaces what is
        // there, so the name is looked up first and a taken one skipped.
        if (errno == EINVAL) {
            struct stat info {};
            if (::lstat(to.constData(), &info) == 0)
                continue;
            if (::rename(from.constData(), to.constData()) == 0)
                return target;
            return {};
        }
        // Another name helps against a clash but not against, say, a folder that refuses changes.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

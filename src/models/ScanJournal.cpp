#include "ScanJournal.h"

#include "TavrelCommon/Errors.h"
#include "TavrelCommon/Logging.h"
#include "TavrelCommon/TextForm.h"
#include "TavrelFileFunctions/AtomicWrite.h"
#include "models/data_models/SpectrumText.h"
#include "util/DataFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

Logger logger() {
    static const Logger instance = get_logger("src.models.ScanJournal");
    return instance;
}

const char* const FORMAT = "lumivane-scan-journal";
constexpr int VERSION = 1;

std::mutex folder_mutex;
QString folder_override;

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

QByteArray headerLine(const Spectrum& run, const QString& name,
                      const TavrelFluorometerDetails& device) {
    QJsonObject instrument{
        {"address", device.address},
        {"product_id", device.product_id},
        {"serial_no", device.serial_no},
        {"firmware", device.firmware ? QJsonValue(device.firmware->toString()) : QJsonValue()},
        {"is_photometer", device.is_photometer},
    };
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

// Reading: every failure names the file and the line.
class JournalReader {
public:
    JournalReader(const QString& path, int line) : file_(QFileInfo(path).fileName()), line_(line) {}

    [[noreturn]] void fail(const QString& what) const {
        throw ValueError(QString("%1, line %2: %3").arg(file_).arg(line_).arg(what));
    }
    QString text(const QJsonObject& object, const char* key) const {
        const QJsonValue value = object.value(key);
        if (!value.isString())
            fail(QString("\"%1\" is not a text").arg(key));
        return value.toString();
    }
    double real(const QJsonValue& value, const QString& what) const {
        if (!value.isDouble() || !std::isfinite(value.toDouble()))
            fail(what + " is not a number");
        return value.toDouble();
    }
    qint64 whole(const QJsonValue& value, const QString& what) const {
        const double number = real(value, what);
        if (number != std::trunc(number) || std::abs(number) > 9007199254740992.0)
            fail(what + " is not a whole number");
        return static_cast<qint64>(number);
    }
    std::optional<double> optionalReal(const QJsonObject& object, const char* key) const {
        const QJsonValue value = object.value(key);
        if (value.isNull() || value.isUndefined())
            return std::nullopt;
        return real(value, QString("\"%1\"").arg(key));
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

    MeasurementSettings settings(const QJsonValue& value) const {
        if (!value.isObject())
            fail("\"settings\" is not an object");
        const QJsonObject object = value.toObject();
        MeasurementSettings settings;
        settings.measurement_type = text(object, "measurement_type");
        settings.start_wavelength = real(object.value("start_wavelength"), "\"start_wavelength\"");
        settings.end_wavelength = real(object.value("end_wavelength"), "\"end_wavelength\"");
        settings.step_wavelength = real(object.value("step_wavelength"), "\"step_wavelength\"");
        settings.delay = real(object.value("delay"), "\"delay\"");
        settings.accumulation =
            static_cast<int>(whole(object.value("accumulation"), "\"accumulation\""));
        settings.averaging = static_cast<int>(whole(object.value("averaging"), "\"averaging\""));
        settings.light_power =
            static_cast<int>(whole(object.value("light_power"), "\"light_power\""));
        if (const auto source = optionalReal(object, "light_source"))
            settings.light_source = static_cast<int>(*source);
        settings.excite_wavelength = optionalReal(object, "excite_wavelength");
        settings.measure_wavelength = optionalReal(object, "measure_wavelength");
        settings.time_interval = optionalReal(object, "time_interval");
        settings.total_duration = optionalReal(object, "total_duration");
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
        if (object.value("firmware").isString()) {
            try {
                device.firmware = Version::parse(object.value("firmware").toString());
            } catch (const ValueError&) {
                fail("\"firmware\" is not a version");
            }
        }
        device.is_photometer = object.value("is_photometer").toBool();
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
        if (const auto problem = spectrum_name_problem(reference->name))
            fail("the reference's " + problem->mid(4));
        reference->measurement_type = text(object, "measurement_type");
        reference->timestamp = text(object, "timestamp");
        reference->colour = text(object, "colour");
        reference->is_reference = true;
        reference->wavelengths = reals(object.value("wavelengths"), "wavelengths");
        reference->counts = wholes(object.value("counts"), "counts");
        if (reference->wavelengths.size() != reference->counts.size())
            fail("the reference has not as many counts as wavelengths");
        return reference;
    }

private:
    QString file_;
    int line_;
};

} // namespace

QString journal_folder() {
    {
        std::lock_guard lock(folder_mutex);
        if (!folder_override.isEmpty())
            return folder_override;
    }
    return QDir(application_data_folder()).filePath("journal");
}

void set_journal_folder(const QString& folder) {
    std::lock_guard lock(folder_mutex);
    folder_override = folder;
}

ScanJournal::ScanJournal(QString folder, Sync sync) : folder_(std::move(folder)), sync_(sync) {}

ScanJournal::~ScanJournal() {
    endRun();
}

bool ScanJournal::beginRun(const Spectrum& run, const TavrelFluorometerDetails& device) {
    endRun();
    if (failed())
        return false;
    if (!QDir().mkpath(folder_)) {
        _fail(QString("the folder %1 cannot be made").arg(folder_));
        return false;
    }
    const int index = run.index.value_or(0);
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss-zzz");
    QString path;
    for (int attempt = 0; fd_ < 0; ++attempt) {
        path = QDir(folder_).filePath(QString("scan-%1-%2-%3%4.jsonl")
                                          .arg(stamp)
                                          .arg(::getpid())
                                          .arg(index)
                                          .arg(attempt ? QString("-%1").arg(attempt) : ""));
        fd_ = ::open(QFile::encodeName(path).constData(),
                     O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
        if (fd_ < 0 && (errno != EEXIST || attempt > 100)) {
            _fail(QString("%1 cannot be made: %2").arg(path, systemError()));
            return false;
        }
    }
    // Held until the file is closed, or the process ends.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    run_index_ = index;
    {
        std::lock_guard lock(mutex_);
        paths_.insert(index, path);
    }
    const QString name =
        measurement_name_.isEmpty() ? run.name : QString("%1 %2").arg(measurement_name_).arg(index);
    if (!_write(headerLine(run, name, device)))
        return false;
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

bool ScanJournal::appendPoint(double wavelength, qint64 count) {
    if (fd_ < 0)
        return true; // no run open, or given up (and reported) already
    const QByteArray line =
        "[" + format_real(wavelength).toLatin1() + "," + QByteArray::number(count) + "]\n";
    return _write(line);
}

bool ScanJournal::_write(const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd_, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            _fail(QString("%1 cannot be written: %2")
                      .arg(runPath(run_index_.value_or(0)),
                           written < 0 ? systemError() : QString("no space")));
            return false;
        }
        data += written;
        left -= written;
    }
    if (sync_ == Sync::Disk && ::fdatasync(fd_) != 0) {
        _fail(QString("%1 cannot be written to the disk: %2")
                  .arg(runPath(run_index_.value_or(0)), systemError()));
        return false;
    }
    return true;
}

void ScanJournal::_fail(const QString& what) {
    log_warning(logger(), "Scan journal given up: " + what);
    {
        std::lock_guard lock(mutex_);
        failure_ = what;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void ScanJournal::endRun() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    run_index_.reset();
}

void ScanJournal::removeRun(int index) {
    QString path;
    {
        std::lock_guard lock(mutex_);
        path = paths_.take(index);
    }
    if (!path.isEmpty() && !QFile::remove(path) && QFile::exists(path))
        log_warning(logger(), "Cannot remove the scan journal " + path);
}

QString ScanJournal::runPath(int index) const {
    std::lock_guard lock(mutex_);
    return paths_.value(index);
}

bool ScanJournal::failed() const {
    std::lock_guard lock(mutex_);
    return !failure_.isEmpty();
}

QString ScanJournal::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

RecoveredScan read_scan_journal(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QString("Cannot read %1: %2").arg(path, file.errorString()));
    QList<QByteArray> lines = file.readAll().split('\n');
    // The text after the last line end is a line whose writing was cut off: left out.
    lines.removeLast();
    if (lines.isEmpty())
        JournalReader(path, 1).fail("the journal's header is cut short");

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(lines[0], &error);
    const JournalReader head(path, 1);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        head.fail("not a scan journal");
    const QJsonObject header = document.object();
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
    spectrum->measurement_type = head.text(header, "measurement_type");
    spectrum->timestamp = head.text(header, "timestamp");
    spectrum->colour = head.text(header, "colour");
    spectrum->is_reference = header.value("is_reference").toBool();
    spectrum->settings = head.settings(header.value("settings"));
    spectrum->reference = head.reference(header.value("reference"));
    scan.device = head.device(header.value("instrument"));
    spectrum->instrument = scan.device;

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const JournalReader line(path, static_cast<int>(i + 1));
        const QJsonDocument point = QJsonDocument::fromJson(lines[i], &error);
        if (error.error != QJsonParseError::NoError || !point.isArray() ||
            point.array().size() != 2)
            line.fail("not a point");
        spectrum->wavelengths << line.real(point.array()[0], "the wavelength");
        spectrum->counts << line.whole(point.array()[1], "the count");
    }
    scan.spectrum = spectrum;
    return scan;
}

QStringList unfinished_journals(const QString& folder) {
    QStringList paths;
    const QFileInfoList files =
        QDir(folder).entryInfoList({"scan-*.jsonl"}, QDir::Files, QDir::Name);
    for (const QFileInfo& info : files) {
        const int fd = ::open(QFile::encodeName(info.filePath()).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A scan still running (in this or another process) holds the file's lock.
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        if (free)
            paths << info.filePath();
    }
    return paths;
}

QString set_journal_aside(const QString& path) {
    QString target = path + ".damaged";
    for (int copy = 2; QFileInfo::exists(target); ++copy)
        target = QString("%1.damaged-%2").arg(path).arg(copy);
    if (!QFile::rename(path, target))
        return {};
    return target;
}

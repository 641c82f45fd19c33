/*
 * Writes a spectrum's file into a folder, notes which file that was, and has it entered in the log
 * of saved files. save runs _write, then sets the digest, emits saved_signal and calls _record, so
 * a failure of the log comes after the file is saved and does not change the result.
 * written_files_ links the two halves of _write: what _remember stored after one save decides
 * whether the next may replace the file.
 */
#include "SpectrumSaver.h"

#include "TavrelCommon/ErrorInfo.h"
#include "TavrelCommon/Logging.h"
#include "TavrelFileFunctions/AtomicWrite.h"
#include "models/SavedFilesLog.h"
#include "models/SavedFilesRecorder.h"
#include "models/SavedScanFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

Logger spectrumSaverLogger() {
    static const Logger instance = get_logger("src.models.SpectrumSaver");
    return instance;
}

// The regular file standing at the path (device, inode), without following a link there.
std::optional<std::pair<quint64, quint64>> fileIdentity(const QString& path) {
    struct stat status {};
    // A missing entry, a link and a folder all give no identity, so an empty result does not mean
    // that the name is free.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return std::pair<quint64, quint64>(status.st_dev, status.st_ino);
}

} // namespace

SpectrumSaver::SpectrumSaver(Recording recording, QObject* parent) : QObject(parent) {
    // recorder_ stays null for Recording::Here, and _record chooses its way by that.
    if (recording == Recording::Here)
        return;
    recorder_ = new SavedFilesRecorder(this);
    connect(recorder_, &SavedFilesRecorder::recorded_signal, this, &SpectrumSaver::recorded_signal);
    connect(recorder_, &SavedFilesRecorder::failed_signal, this,
            &SpectrumSaver::not_recorded_signal);
}

SpectrumSaver::~SpectrumSaver() = default;

bool SpectrumSaver::save(const SpectrumPtr& spectrum, const QString& folder) {
    QString path;
    try {
        path = _write(spectrum, folder);
    } catch (...) {
        const ErrorInfo error = ErrorInfo::current();
        log_traceback(spectrumSaverLogger(), error);
        emit save_failed_signal(spectrum, error.message);
        return false;
    }
    // Recipes name a source by its saved file's digest.
    if (const auto digest = file_digest(path))
        spectrum->file_sha256 = QString::fromLatin1(digest->first);
    emit saved_signal(spectrum, path);
    _record(spectrum, path);
    return true;
}

QString SpectrumSaver::_write(const SpectrumPtr& spectrum, const QString& folder) {
    const QString first = QDir(folder).filePath(spectrum_file_name(*spectrum));
    // The numbered names in turn, up to the first that nothing stands at.
    for (int n = 1;; ++n) {
        const QString path = n == 1 ? first : numbered_file_path(first, n);
        const auto identity = fileIdentity(path);
        // All three tests are needed: exists() follows links and reports a dangling one as absent,
        // which isSymLink() catches.
        if (!identity && !QFileInfo(path).isSymLink() && !QFileInfo::exists(path))
            break;
        const auto written = written_files_.constFind(path);
        // The weak pointer keeps a new spectrum at a reused address from passing for the old one,
        // and device and inode show whether the file was exchanged since.
        if (identity && written != written_files_.constEnd() &&
            written->spectrum.lock() == spectrum &&
            std::pair(written->device, written->inode) == *identity) {
            save_spectrum_to(*spectrum, path, ExistingFile::Replace);
            // The save may have put a new inode at the path, so the identity is taken again;
            // otherwise the next save would not recognise its own file.
            _remember(spectrum, path);
            return path;
        }
    }
    // The search for a free name is left to the save itself, so the path it returns counts, not
    // the one the loop stopped at.
    const QString path = save_spectrum_to(*spectrum, first, ExistingFile::NextFreeName);
    _remember(spectrum, path);
    return path;
}

void SpectrumSaver::_remember(const SpectrumPtr& spectrum, const QString& path) {
    if (const auto identity = fileIdentity(path))
        written_files_.insert(path, {spectrum, identity->first, identity->second});
}

void SpectrumSaver::_record(const SpectrumPtr& spectrum, const QString& path) {
    // Only hands the entry over; the outcome arrives later through the signals connected in the
    // constructor.
    if (recorder_) {
        recorder_->record(path, spectrum->instrument, spectrum->settings);
        return;
    }
    try {
        record_saved_file(path, spectrum->instrument, spectrum->settings);
    } catch (const SavedFilesLogError& error) {
        log_traceback(spectrumSaverLogger(), ErrorInfo::current());
        emit not_recorded_signal(path, error.message());
        return;
    }
    emit recorded_signal(path);
}

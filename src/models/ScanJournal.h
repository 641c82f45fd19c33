#pragma once

#include "TavrelDeviceFinder/DeviceDetails.h"
#include "models/data_models/MeasurementData.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <mutex>

// The folder that holds the journals of running scans: "journal" in the application's data
// folder, or the folder set with set_journal_folder.
QString journal_folder();
// Replaces the journal folder for the rest of the process (tests); empty: the default again.
void set_journal_folder(const QString& folder);

// A journal file that this process holds open and locked (flock). While it is held, no other
// copy of the program lists it as unfinished; the lock ends with the process, however it ends.
// Dropping the last reference closes the file and keeps it (the next start offers it); remove()
// deletes it while the lock is still held.
class HeldJournal {
public:
    HeldJournal(QString path, int fd);
    ~HeldJournal();
    HeldJournal(const HeldJournal&) = delete;
    HeldJournal& operator=(const HeldJournal&) = delete;

    const QString& path() const { return path_; }
    int fd() const { return fd_; }
    // Deletes the file, then lets it go. A file that cannot be deleted is remembered as dismissed
    // (beside the folder, in "<folder>.dismissed"), so that no later start offers it again; a
    // warning is logged. Returns whether the file is gone.
    bool remove();

private:
    const QString path_;
    int fd_;
};
using HeldJournalPtr = std::shared_ptr<HeldJournal>;

// A safety copy of running scans, so that a scan cut off by a crash or a power loss can be
// recovered at the next start. Each run of a scan gets a file of its own in the folder, in JSON
// Lines: a header with everything needed to rebuild the spectrum (type, settings, name, start
// time, colour, instrument identity and the reference's name and counts), then one line
// "[wavelength, count]" per measured point, each written to the file the moment the point is
// measured.
//
// A run's file is made under a temporary name, locked and given its header before it is renamed
// into place, so that no other copy of the program ever sees it unlocked. It stays locked while
// this journal holds it and after takeRun() while the one who took it holds it: its owner keeps
// it until the run's spectrum is saved or deleted, and removes it then; a crash at any moment
// leaves every unsaved point on disk. A run that measured nothing is removed at once.
//
// beginRun, appendPoint and endRun are called by the scan's thread; takeRun and removeRun from any
// thread. After the first failure (the file cannot be made, locked or written), the journal gives
// up for the rest of the scan (a file with a gap would rebuild a wrong spectrum); failure() then
// says why, and the scan goes on.
class ScanJournal {
public:
    // How far each point is pushed: to the operating system (survives the program being killed)
    // or onto the disk (fdatasync: survives a power loss too).
    enum class Sync { System, Disk };

    explicit ScanJournal(QString folder = journal_folder(), Sync sync = Sync::Disk);
    // Lets the files it still holds go; they stay on disk for the next start.
    ~ScanJournal();
    ScanJournal(const ScanJournal&) = delete;
    ScanJournal& operator=(const ScanJournal&) = delete;

    // The name the list will give the run's spectrum ("Sample" makes "Sample 7"); empty keeps the
    // scan's own name ("Absorbance 7").
    void setMeasurementName(const QString& name) { measurement_name_ = name; }

    // Starts the file of a run described by `run` (no points yet) on `device`. False when the
    // file cannot be made, locked or written.
    bool beginRun(const Spectrum& run, const TavrelFluorometerDetails& device);
    // Appends a point to the open run's file. False only for the write that failed first.
    bool appendPoint(double wavelength, qint64 count);
    // Ends the run's writing; its file stays, locked, until taken or removed.
    void endRun();
    // Hands the file of the run with that measurement index over to the caller (who then decides
    // when it goes), or null when this journal holds none for it.
    HeldJournalPtr takeRun(int index);
    // Removes the file of the run with that measurement index, if this journal holds one.
    void removeRun(int index);

    // The file of the run with that measurement index while this journal holds it, or empty.
    QString runPath(int index) const;
    bool failed() const;
    // Why the journal gave up, for the user; empty while it works.
    QString failure() const;

private:
    bool _write(const QByteArray& bytes);
    void _fail(const QString& what);
    QString _runName() const;

    const QString folder_;
    const Sync sync_;
    QString measurement_name_;
    int fd_ = -1; // the running run's file, while it is written
    std::optional<int> run_index_;
    mutable std::mutex mutex_;
    QHash<int, HeldJournalPtr> runs_;
    QString failure_;
};

// Journals are never larger than this, nor any line of one longer than MAX_JOURNAL_LINE: the
// longest scan with its reference is far below both.
inline constexpr qint64 MAX_JOURNAL_SIZE = 16 * 1024 * 1024;
inline constexpr qint64 MAX_JOURNAL_LINE = 1024 * 1024;

// A run rebuilt from its journal file.
struct RecoveredScan {
    QString path;
    // The spectrum as the list would have had it, with the points in the file: no index and no
    // plot item yet; its reference (when it had one) is rebuilt too, outside any list.
    SpectrumPtr spectrum;
    TavrelFluorometerDetails device;
    // The file, held locked from its listing until its spectrum is saved, deleted or discarded.
    HeldJournalPtr journal;
};

// Reads a journal file: a regular file only, never through a link, never blocking, within
// MAX_JOURNAL_SIZE. A last line cut short (the process died while writing it) is left out. Every
// field of the header is checked. Throws FileError when the file cannot be read and ValueError
// naming the file and the line when it is not a journal or is damaged.
RecoveredScan read_scan_journal(const QString& path);
// The same for a journal already open (read from its start); `path` names it in messages.
RecoveredScan read_scan_journal(int fd, const QString& path);

// What the folder holds of scans that never finished, each file locked by this process until the
// caller lets it go.
struct UnfinishedScans {
    // Readable journals with at least one point, oldest first.
    QList<RecoveredScan> scans;
    // Journals and other entries that cannot be read, set aside as "<name>.damaged": each
    // "<new path> (<why>)", or "<path> (<why>)" when it could not be moved (it is then dismissed).
    QStringList damaged;
    // Journals of running scans (locked by another copy of the program, or by this one), left
    // alone.
    int running = 0;
};
// Lists, locks and reads the journals of the folder ("scan-*.jsonl"); removes those without a
// point and sets aside those that cannot be read. Reads the disk: never on the GUI thread.
UnfinishedScans collect_unfinished_scans(const QString& folder = journal_folder());

// The journal files of the folder whose scans are not running in any process, held locked, oldest
// first. Entries that are not regular files, and journals dismissed before, are left out.
QList<HeldJournalPtr> unfinished_journals(const QString& folder = journal_folder());

// Moves a journal that cannot be read out of the way, keeping it: "<name>.damaged" (numbered
// when taken); a link is moved, never followed. Returns the new path, or empty when it could not
// be renamed.
QString set_journal_aside(const QString& path);

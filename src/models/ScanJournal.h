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

// A safety copy of running scans, so that a scan cut off by a crash or a power loss can be
// recovered at the next start. Each run of a scan gets a file of its own in the folder, in JSON
// Lines: a header with everything needed to rebuild the spectrum (type, settings, name, start
// time, colour, instrument identity and the reference's name and counts), then one line
// "[wavelength, count]" per measured point, each written to the file the moment the point is
// measured. A run's file is removed once its spectrum is in the list (or when the run measured
// nothing); the file of a run that never got there is what start-up offers to recover.
//
// While a run's file is open it is locked (flock), so another instance of the program never
// takes a running scan for an unfinished one; the lock ends with the process, however it ends.
//
// beginRun, appendPoint and endRun are called by the scan's thread; removeRun from any thread.
// After the first failure to write, the journal gives up for the rest of the scan (a file with
// a gap would rebuild a wrong spectrum); failure() then says why.
class ScanJournal {
public:
    // How far each point is pushed: to the operating system (survives the program being killed)
    // or onto the disk (fdatasync: survives a power loss too).
    enum class Sync { System, Disk };

    explicit ScanJournal(QString folder = journal_folder(), Sync sync = Sync::Disk);
    ~ScanJournal();
    ScanJournal(const ScanJournal&) = delete;
    ScanJournal& operator=(const ScanJournal&) = delete;

    // The name the list will give the run's spectrum ("Sample" makes "Sample 7"); empty keeps the
    // scan's own name ("Absorbance 7").
    void setMeasurementName(const QString& name) { measurement_name_ = name; }

    // Starts the file of a run described by `run` (no points yet) on `device`. False when the
    // file cannot be made or written.
    bool beginRun(const Spectrum& run, const TavrelFluorometerDetails& device);
    // Appends a point to the open run's file. False only for the write that failed first.
    bool appendPoint(double wavelength, qint64 count);
    // Closes the run's file; it stays until removeRun.
    void endRun();
    // Removes the file of the run with that measurement index, if this journal made one.
    void removeRun(int index);

    // The file of the run with that measurement index, or empty.
    QString runPath(int index) const;
    bool failed() const;
    // Why the journal gave up, for the user; empty while it works.
    QString failure() const;

private:
    bool _write(const QByteArray& bytes);
    void _fail(const QString& what);

    const QString folder_;
    const Sync sync_;
    QString measurement_name_;
    int fd_ = -1;
    std::optional<int> run_index_;
    mutable std::mutex mutex_;
    QHash<int, QString> paths_;
    QString failure_;
};

// A run rebuilt from its journal file.
struct RecoveredScan {
    QString path;
    // The spectrum as the list would have had it, with the points in the file: no index and no
    // plot item yet; its reference (when it had one) is rebuilt too, outside any list.
    SpectrumPtr spectrum;
    TavrelFluorometerDetails device;
};

// Reads a journal file. A last line cut short (the process died while writing it) is left out.
// Throws FileError when the file cannot be read and ValueError naming the file and the line
// when it is not a journal or is damaged.
RecoveredScan read_scan_journal(const QString& path);

// The journal files in the folder whose scans are not running in any process, oldest first.
QStringList unfinished_journals(const QString& folder = journal_folder());

// Moves a journal that cannot be read out of the way, keeping it: "<name>.damaged" (numbered
// when taken). Returns the new path, or empty when it could not be renamed.
QString set_journal_aside(const QString& path);

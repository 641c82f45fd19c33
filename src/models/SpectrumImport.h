#pragma once

#include "models/ScanJournal.h"
#include "models/data_models/MeasurementData.h"

#include <QObject>
#include <QStringList>

#include <memory>

class MeasurementList;
class QThreadPool;
class UnsavedJournals;

// Spectra that come from the disk rather than from a scan: spectrum files the user opens (CSV, as
// the program saves them, or JCAMP-DX, whose spectra hold values but no counts) and the journals of
// scans that never finished (the program was killed, the power failed). Files and journals are read
// on the thread pool; everything else, and every signal, happens on the thread that made this
// object (the GUI thread).
//
// Each spectrum handed out has a measurement index of its own, from FIRST_LOADED_INDEX up (apart
// from the scans'), and is displayed; the caller lists it.
class SpectrumImport : public QObject {
    Q_OBJECT

public:
    static constexpr const char* RECOVERED_SUFFIX = " (recovered)";
    static constexpr int FIRST_LOADED_INDEX = 1000000;
    // Opened spectra are handed out this many at a time, one event-loop pass each, so that the
    // window stays responsive while many files come in.
    static constexpr qsizetype OPEN_CHUNK = 100;

    // `listed`: the spectra in the list, whose references opened spectra share.
    SpectrumImport(QThreadPool* thread_pool, const MeasurementList* listed,
                   QObject* parent = nullptr);

    // Reads the files off the calling thread, then hands out their spectra in the order of the
    // paths (spectra_opened, a chunk or less at a time) and ends with opening_finished. A
    // reopened spectrum's reference becomes the listed reference spectrum it was measured
    // against (same name, type and counts), when that is listed or opened with it. Files that
    // cannot be read change nothing and are named, each with the line at fault, in
    // opening_finished. Nothing is emitted for an empty list.
    void openFiles(const QStringList& paths);

    // Lists, locks and reads the journals of the folder off the calling thread
    // (collect_unfinished_scans); unfinished_scans_found follows. Each journal stays locked by
    // this process until the caller lets it go.
    void findUnfinishedScans(const QString& folder = journal_folder());
    // The user chose to recover the scans: their spectra, named "... (recovered)" and numbered,
    // for the list; each journal is kept in `journals` until its spectrum is saved or deleted.
    QList<SpectrumPtr> recover(const QList<RecoveredScan>& scans, UnsavedJournals& journals);
    // The user chose to throw the scans away: their journals are deleted.
    static void discard(const QList<RecoveredScan>& scans);

signals:
    // Spectra read from files. `saved`: they are on disk as they are; a file with fewer points
    // than its settings' scan range holds an incomplete spectrum, which is not (saving it is the
    // user's choice).
    void spectra_opened(const QList<SpectrumPtr>& spectra, bool saved);
    // Every file of an openFiles call is done: how many spectra were handed out, and a message
    // (file, line, problem) for each file that could not be read.
    void opening_finished(int opened, const QStringList& failures);
    void unfinished_scans_found(const std::shared_ptr<UnfinishedScans>& found);

public:
    // Gives spectra made in the window (derived ones) measurement indexes of their own, in the
    // same series as the opened files, and shows them.
    void number(const QList<SpectrumPtr>& spectra) { _number(spectra); }

private:
    struct OpenedFiles;
    void _filesOpened(const std::shared_ptr<OpenedFiles>& opened);
    void _handOut(const std::shared_ptr<OpenedFiles>& opened, qsizetype from);
    void _shareReferences(const QList<SpectrumPtr>& spectra) const;
    void _number(const QList<SpectrumPtr>& spectra);

    QThreadPool* const thread_pool_;
    const MeasurementList* const listed_;
    int loaded_index_ = FIRST_LOADED_INDEX - 1;
};

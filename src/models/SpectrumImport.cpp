/*
 * Turns files and scan journals into numbered spectra for the list. The reading runs in a Worker
 * on the thread pool, which fills a shared result object; the finished signal brings that object
 * back to this object's thread, where numbering and emitting happen. Opened files pass through
 * _shareReferences once and then through _handOut chunk by chunk, while recovered scans arrive
 * already read and are numbered directly. Both take their indexes from the one counter
 * loaded_index_.
 */
#include "SpectrumImport.h"

#include "TavrelCommon/Errors.h"
#include "TavrelCommon/Logging.h"
#include "models/MeasurementList.h"
#include "models/SpectrumFileReader.h"
#include "models/SpectrumJcamp.h"
#include "models/TraceRates.h"
#include "models/UnsavedJournals.h"
#include "util/ThreadWorker.h"

#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace {
Logger spectrumImportLogger() {
    static const Logger instance = get_logger("src.models.SpectrumImport");
    return instance;
}
} // namespace

// What one openFiles call has read. The worker fills it and this object's thread reads it only
// after finished, so it needs no lock; the lambdas' shared_ptr keeps it alive until the last chunk
// is out.
struct SpectrumImport::OpenedFiles {
    QList<SpectrumPtr> spectra;
    QStringList failures;
};

SpectrumImport::SpectrumImport(QThreadPool* thread_pool, const MeasurementList* listed,
                               QObject* parent)
    : QObject(parent), thread_pool_(thread_pool), listed_(listed) {}

void SpectrumImport::openFiles(const QStringList& paths) {
    if (paths.isEmpty())
        return;
    auto opened = std::make_shared<OpenedFiles>();
    auto* worker = new Worker([paths, opened] {
        for (const QString& path : paths) {
            try {
                if (is_jcamp_path(path))
                    opened->spectra << read_jcamp_spectra(path);
                else
                    opened->spectra << read_spectrum_file(path);
            } catch (const TavrelError& error) {
                opened->failures << error.message();
            } catch (const std::exception& error) {
                opened->failures << QString("%1: %2").arg(path, error.what());
            }
        }
        // A trace's first-order fits are made here rather than when it is saved or copied.
        for (const SpectrumPtr& spectrum : opened->spectra)
            fit_first_order_windows(*spectrum);
    });
    // With `this` as the context the lambda runs on this object's thread and is dropped if the
    // object is gone first. Connecting before start means a quick worker's signal is not missed.
    connect(worker->worker_signals.get(), &WorkerSignals::finished, this,
            [this, opened] { _filesOpened(opened); });
    thread_pool_->start(worker);
}

void SpectrumImport::_filesOpened(const std::shared_ptr<OpenedFiles>& opened) {
    // Done over the whole batch before the first chunk goes out, so that a spectrum in the first
    // chunk can share a reference that only comes in the third.
    _shareReferences(opened->spectra);
    _handOut(opened, 0);
}

// Numbers and emits up to OPEN_CHUNK spectra from position `from`, then queues itself for the
// rest: 250 spectra go out as 100, 100 and 50, and opening_finished follows the last.
void SpectrumImport::_handOut(const std::shared_ptr<OpenedFiles>& opened, qsizetype from) {
    const qsizetype count = std::min<qsizetype>(OPEN_CHUNK, opened->spectra.size() - from);
    QList<SpectrumPtr> run;
    const auto handOutRun = [this, &run] {
        _number(run);
        emit spectra_opened(run, !run.last()->incomplete);
        run.clear();
    };
    for (const SpectrumPtr& spectrum : opened->spectra.mid(from, count)) {
        // One signal carries one saved flag, so a run ends where incomplete changes: complete,
        // complete, incomplete gives a signal for two spectra and another for one.
        if (!run.isEmpty() && run.last()->incomplete != spectrum->incomplete)
            handOutRun();
        run << spectrum;
    }
    if (!run.isEmpty())
        handOutRun();
    if (from + count < opened->spectra.size()) {
        QTimer::singleShot(0, this,
                           [this, opened, next = from + count] { _handOut(opened, next); });
        return;
    }
    emit opening_finished(static_cast<int>(opened->spectra.size()), opened->failures);
}

void SpectrumImport::_shareReferences(const QList<SpectrumPtr>& spectra) const {
    QList<SpectrumPtr> references;
    // Listed spectra come before the opened ones, so a listed reference wins over an equal one
    // from the files.
    for (const SpectrumPtr& spectrum : listed_->spectra() + spectra)
        if (spectrum->is_reference)
            references << spectrum;
    for (const SpectrumPtr& spectrum : spectra) {
        if (!spectrum->reference)
            continue;
        for (const SpectrumPtr& reference : references) {
            if (reference->name == spectrum->reference->name &&
                reference->measurement_type == spectrum->measurement_type &&
                reference->counts == spectrum->reference->counts) {
                spectrum->reference = reference;
                break;
            }
        }
    }
}

void SpectrumImport::_number(const QList<SpectrumPtr>& spectra) {
    for (const SpectrumPtr& spectrum : spectra) {
        spectrum->index = ++loaded_index_;
        spectrum->displayed = true;
    }
}

void SpectrumImport::findUnfinishedScans(const QString& folder) {
    auto found = std::make_shared<UnfinishedScans>();
    // Off the GUI thread: the folder may hold anything, on any disk.
    auto* worker = new Worker([found, folder] { *found = collect_unfinished_scans(folder); });
    connect(worker->worker_signals.get(), &WorkerSignals::finished, this,
            [this, found] { emit unfinished_scans_found(found); });
    thread_pool_->start(worker);
}

QList<SpectrumPtr> SpectrumImport::recover(const QList<RecoveredScan>& scans,
                                           UnsavedJournals& journals) {
    QList<SpectrumPtr> recovered;
    for (const RecoveredScan& scan : scans) {
        scan.spectrum->name += RECOVERED_SUFFIX;
        recovered << scan.spectrum;
        log_message(spectrumImportLogger(),
                    QString("Recovered the scan journal %1").arg(scan.path));
    }
    // Named and numbered before the journals are kept, so keep gets each spectrum with its final
    // name and index.
    _number(recovered);
    for (const RecoveredScan& scan : scans)
        journals.keep(*scan.spectrum, scan.journal);
    return recovered;
}

void SpectrumImport::discard(const QList<RecoveredScan>& scans) {
    for (const RecoveredScan& scan : scans) {
        scan.journal->remove();
        log_message(spectrumImportLogger(),
                    QString("Discarded the scan journal %1").arg(scan.path));
    }
}

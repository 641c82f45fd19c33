#pragma once

#include "models/ScanJournal.h"
#include "models/data_models/MeasurementData.h"

#include <QHash>

// The journals of listed spectra that are not saved yet, by measurement index. Each stays kept
// (and locked) until its spectrum is saved or deleted, or until the user discards the unsaved
// spectra at close, so that a crash meanwhile loses none of them. Dropping this object lets the
// files go and keeps them on disk, for the next start to offer. GUI thread only.
class UnsavedJournals {
public:
    // Keeps the journal of a listed spectrum; a null journal or a spectrum without an index
    // changes nothing.
    void keep(const Spectrum& spectrum, HeldJournalPtr journal);
    // The spectrum is on disk or deleted: its journal, if one is kept, is deleted.
    void release(const Spectrum& spectrum);
    // Deletes every kept journal (the user chose to close without saving).
    void discardAll();
    // Whether a journal is kept for the spectrum.
    bool holds(const Spectrum& spectrum) const;

private:
    QHash<int, HeldJournalPtr> journals_;
};

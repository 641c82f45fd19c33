/*
 * Files journals under their spectrum's index and takes each out of the table before deleting it,
 * so a removed journal is no longer reported as held.
 */
#include "UnsavedJournals.h"

#include <utility>

void UnsavedJournals::keep(const Spectrum& spectrum, HeldJournalPtr journal) {
    // A second journal under the same index replaces the first, without remove() being called on
    // that one.
    if (journal && spectrum.index)
        journals_.insert(*spectrum.index, std::move(journal));
}

void UnsavedJournals::release(const Spectrum& spectrum) {
    if (spectrum.index)
        if (const HeldJournalPtr journal = journals_.take(*spectrum.index))
            journal->remove();
}

void UnsavedJournals::discardAll() {
    for (const HeldJournalPtr& journal : std::exchange(journals_, {}))
        journal->remove();
}

bool UnsavedJournals::holds(const Spectrum& spectrum) const {
    return spectrum.index && journals_.contains(*spectrum.index);
}

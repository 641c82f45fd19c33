/*
 * Holds a sliding window of counts with its extremes at hand. Each count enters with a sequence
 * number, and two queues keep only the counts that can still become the maximum or minimum; their
 * fronts are the answers. Any removal of old counts must be followed by _dropExpired, or a front
 * could outlive its count.
 */
#include "RollingCounts.h"

#include <algorithm>

RollingCounts::RollingCounts(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 1)) {}

void RollingCounts::append(int count) {
    counts_.push_back(count);
    const std::uint64_t sequence = next_sequence_++;
    // An older count that is no larger can never be the maximum again. Appending 5, 3, 4 leaves 5,
    // 4 in maxima_ and 3, 4 in minima_.
    while (!maxima_.empty() && maxima_.back().count <= count)
        maxima_.pop_back();
    maxima_.push_back({sequence, count});
    while (!minima_.empty() && minima_.back().count >= count)
        minima_.pop_back();
    minima_.push_back({sequence, count});
    while (counts_.size() > capacity_)
        counts_.pop_front();
    _dropExpired();
}

void RollingCounts::clear() {
    // The sequence keeps running; only differences matter.
    counts_.clear();
    maxima_.clear();
    minima_.clear();
}

void RollingCounts::setCapacity(std::size_t capacity) {
    capacity_ = std::max<std::size_t>(capacity, 1);
    while (counts_.size() > capacity_)
        counts_.pop_front();
    _dropExpired();
}

void RollingCounts::_dropExpired() {
    // Sequence numbers of the held counts run from next_sequence_ - size() up.
    const std::uint64_t oldest = next_sequence_ - counts_.size();
    // With capacity 2, the third append gives oldest = 3 - 2 = 1, so the 5 with sequence 0 goes.
    while (!maxima_.empty() && maxima_.front().sequence < oldest)
        maxima_.pop_front();
    while (!minima_.empty() && minima_.front().sequence < oldest)
        minima_.pop_front();
}

std::optional<int> RollingCounts::maximum() const {
    if (maxima_.empty())
        return std::nullopt;
    return maxima_.front().count;
}

std::optional<int> RollingCounts::minimum() const {
    if (minima_.empty())
        return std::nullopt;
    return minima_.front().count;
}

QVector<double> RollingCounts::values() const {
    QVector<double> values;
    values.reserve(static_cast<qsizetype>(counts_.size()));
    for (const int count : counts_)
        values.append(count);
    return values;
}

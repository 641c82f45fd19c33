#pragma once

#include <QVector>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

// The most recent detector counts, oldest first, up to a capacity: appending to a full buffer
// drops the oldest. The largest and smallest held counts are kept as counts come and go (two
// monotonic queues), so each append costs amortised constant time however many counts are held.
class RollingCounts {
public:
    explicit RollingCounts(std::size_t capacity = 1000);

    void append(int count);
    void clear();
    // Keeps the newest counts when the capacity shrinks.
    void setCapacity(std::size_t capacity);

    std::size_t capacity() const { return capacity_; }
    std::size_t size() const { return counts_.size(); }
    bool empty() const { return counts_.empty(); }
    // Zero-based, oldest first.
    int at(std::size_t index) const { return counts_[index]; }
    std::optional<int> maximum() const;
    std::optional<int> minimum() const;
    // The held counts, oldest first, as plot values.
    QVector<double> values() const;

private:
    struct Entry {
        std::uint64_t sequence;
        int count;
    };
    void _dropExpired();

    std::size_t capacity_;
    std::deque<int> counts_;
    std::uint64_t next_sequence_ = 0;
    std::deque<Entry> maxima_; // counts decreasing from the front
    std::deque<Entry> minima_; // counts increasing from the front
};

#pragma once

#include <QVector>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

// The newest points of a long or endless stream, oldest first, up to a capacity: appending to a
// full series drops the oldest point. Made for curves far longer than the plot is wide (a live
// strip chart, a long time trace): `decimate` hands the plot, for each pixel column, only the
// column's first, lowest, highest and last point, found through min/max summaries of aligned
// blocks, so that drawing costs about the plot's width whatever the number of points held.
//
// The x values are either the points' positions (`XValues::Index`: the i-th held point, oldest
// first from 0, is at first_x + i, so the oldest point stays at the left edge) or given with each
// point (`XValues::Given`: finite and in ascending order, such as the time of a reading).
// A y value that is not finite is a gap in the line. Not thread-safe: one thread uses it.
class RollingSeries {
public:
    enum class XValues { Index, Given };

    // A capacity below 1 is taken as 1.
    explicit RollingSeries(std::size_t capacity, XValues x_values = XValues::Index,
                           double first_x = 1);

    // Appends a point of an Index series (its x follows from its position).
    void append(double y);
    // Appends a point of a Given series. Throws std::invalid_argument for an x that is not finite
    // or lies below the newest point's, and std::logic_error on an Index series; the series is
    // unchanged then.
    void append(double x, double y);
    void clear();
    // Keeps the newest points when the capacity shrinks.
    void setCapacity(std::size_t capacity);

    std::size_t capacity() const { return capacity_; }
    std::size_t size() const { return y_.size(); }
    bool empty() const { return y_.empty(); }
    XValues xValues() const { return x_values_; }
    // Zero-based, oldest first.
    double x(std::size_t index) const;
    double y(std::size_t index) const { return y_[index]; }

    // Smallest and largest x, or finite y, of the held points; none when there is none.
    std::optional<std::pair<double, double>> xBounds() const;
    std::optional<std::pair<double, double>> yBounds() const;

    struct Points {
        QVector<double> x;
        QVector<double> y;
        std::size_t held_in_range = 0; // the held points with x between the range's ends
    };
    // The points that draw this series between x_lower and x_upper across `columns` pixel
    // columns, in order: the nearest held point before x_lower, then for each column (a point at x
    // falls in column floor((x - x_lower) / (x_upper - x_lower) * columns)) its first, lowest,
    // highest and last point, then the nearest held point after x_upper. Columns holding few
    // points, or a gap, give all their points; so do all columns when the range is empty or not
    // finite, or `columns` is below 1. Every point given is a held point, unchanged.
    Points decimate(double x_lower, double x_upper, int columns) const;

private:
    // The extremes of a run of points, and where they are (sequence numbers).
    struct Extremes {
        double low;
        double high;
        std::uint64_t low_at;
        std::uint64_t high_at;
        bool gap;
        void add(double value, std::uint64_t sequence);
        void add(const Extremes& other);
    };
    // Summaries of the blocks of block_size points starting at multiples of block_size (by
    // sequence number), from block number `first` on.
    struct Level {
        std::uint64_t block_size;
        unsigned bits; // block_size is 1 << bits
        std::uint64_t first = 0;
        std::deque<Extremes> blocks;
    };

    void _summarise(double value, std::uint64_t sequence);
    void _dropOldest();
    void _rebuildLevels();
    Extremes _extremes(std::uint64_t begin, std::uint64_t end) const;
    // The first index in [begin, end) whose x is not below `value`, or above it when `after`.
    std::size_t _search(std::size_t begin, std::size_t end, double value, bool after) const;

    std::size_t capacity_;
    XValues x_values_;
    double first_x_;
    std::deque<double> x_; // Given series only
    std::deque<double> y_;
    std::uint64_t first_sequence_ = 0; // of the oldest held point
    std::vector<Level> levels_;
};

#include "TavrelPlotWidgets/RollingSeries.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {
// Each level summarises blocks this many times larger than the level below it, so finding the
// extremes of any run of points takes at most about 2 * FAN_OUT steps per level.
constexpr std::uint64_t FAN_OUT = 16;
// A power of two, so that block numbers and offsets are shifts and masks rather than divisions,
// which would cost a frame's decimation more than the rest of it.
static_assert((FAN_OUT & (FAN_OUT - 1)) == 0);
constexpr unsigned FAN_OUT_BITS = std::countr_zero(FAN_OUT);
constexpr std::size_t MAX_LEVELS = 8;
// Columns holding this many points or fewer are handed over whole.
constexpr std::size_t POINTS_PER_COLUMN = 4;
constexpr std::uint64_t NOWHERE = std::numeric_limits<std::uint64_t>::max();
} // namespace

inline void RollingSeries::Extremes::add(double value, std::uint64_t sequence) {
    if (!std::isfinite(value)) {
        gap = true;
        return;
    }
    if (value < low)
        low = value, low_at = sequence;
    if (value > high)
        high = value, high_at = sequence;
}

inline void RollingSeries::Extremes::add(const Extremes& other) {
    gap = gap || other.gap;
    // Runs are added oldest first: on a tie the older point stays.
    if (other.low < low)
        low = other.low, low_at = other.low_at;
    if (other.high > high)
        high = other.high, high_at = other.high_at;
}

namespace {
constexpr double INF = std::numeric_limits<double>::infinity();
} // namespace

RollingSeries::RollingSeries(std::size_t capacity, XValues x_values, double first_x)
    : capacity_(std::max<std::size_t>(capacity, 1)), x_values_(x_values), first_x_(first_x) {
    _rebuildLevels();
}

double RollingSeries::x(std::size_t index) const {
    return x_values_ == XValues::Index ? first_x_ + static_cast<double>(index) : x_[index];
}

void RollingSeries::append(double y) {
    if (x_values_ != XValues::Index)
        throw std::logic_error("a point of a series with given x values needs its x");
    y_.push_back(y);
    _summarise(y, first_sequence_ + y_.size() - 1);
    while (y_.size() > capacity_)
        _dropOldest();
}

void RollingSeries::append(double x, double y) {
    if (x_values_ != XValues::Given)
        throw std::logic_error("the x of a point of an index series follows from its position");
    if (!std::isfinite(x))
        throw std::invalid_argument("the x value of a point must be finite");
    if (!x_.empty() && x < x_.back())
        throw std::invalid_argument("the x values of a series must not decrease");
    x_.push_back(x);
    y_.push_back(y);
    _summarise(y, first_sequence_ + y_.size() - 1);
    while (y_.size() > capacity_)
        _dropOldest();
}

void RollingSeries::clear() {
    first_sequence_ += y_.size();
    x_.clear();
    y_.clear();
    _rebuildLevels();
}

void RollingSeries::setCapacity(std::size_t capacity) {
    capacity_ = std::max<std::size_t>(capacity, 1);
    while (y_.size() > capacity_) {
        if (!x_.empty())
            x_.pop_front();
        y_.pop_front();
        ++first_sequence_;
    }
    // The number of levels worth keeping follows the capacity.
    _rebuildLevels();
}

void RollingSeries::_rebuildLevels() {
    levels_.clear();
    for (unsigned bits = FAN_OUT_BITS;
         (std::uint64_t{1} << bits) <= capacity_ && levels_.size() < MAX_LEVELS;
         bits += FAN_OUT_BITS)
        levels_.push_back(Level{std::uint64_t{1} << bits, bits, 0, {}});
    for (std::size_t i = 0; i < y_.size(); ++i)
        _summarise(y_[i], first_sequence_ + i);
}

void RollingSeries::_summarise(double value, std::uint64_t sequence) {
    for (Level& level : levels_) {
        const std::uint64_t block = sequence >> level.bits;
        if (level.blocks.empty())
            level.first = block;
        if (block >= level.first + level.blocks.size())
            level.blocks.push_back(Extremes{INF, -INF, NOWHERE, NOWHERE, false});
        level.blocks.back().add(value, sequence);
    }
}

void RollingSeries::_dropOldest() {
    if (!x_.empty())
        x_.pop_front();
    y_.pop_front();
    ++first_sequence_;
    // A block goes once none of its points is held.
    for (Level& level : levels_)
        while (!level.blocks.empty() && (level.first + 1) * level.block_size <= first_sequence_) {
            level.blocks.pop_front();
            ++level.first;
        }
}

RollingSeries::Extremes RollingSeries::_extremes(std::uint64_t begin, std::uint64_t end) const {
    Extremes result{INF, -INF, NOWHERE, NOWHERE, false};
    std::uint64_t sequence = begin;
    while (sequence < end) {
        // The largest block that starts here and ends within the run; a single point otherwise.
        // Such a block lies wholly among the held points, so its summary is complete.
        const Extremes* block = nullptr;
        std::uint64_t step = 1;
        for (auto level = levels_.rbegin(); level != levels_.rend() && !block; ++level) {
            if ((sequence & (level->block_size - 1)) == 0 && sequence + level->block_size <= end) {
                block = &level->blocks[(sequence >> level->bits) - level->first];
                step = level->block_size;
            }
        }
        if (block)
            result.add(*block);
        else
            result.add(y_[sequence - first_sequence_], sequence);
        sequence += step;
    }
    return result;
}

std::optional<std::pair<double, double>> RollingSeries::xBounds() const {
    if (empty())
        return std::nullopt;
    return std::pair{x(0), x(size() - 1)};
}

std::optional<std::pair<double, double>> RollingSeries::yBounds() const {
    const Extremes all = _extremes(first_sequence_, first_sequence_ + size());
    if (all.low_at == NOWHERE)
        return std::nullopt;
    return std::pair{all.low, all.high};
}

std::size_t RollingSeries::_search(std::size_t begin, std::size_t end, double value,
                                   bool after) const {
    while (begin < end) {
        const std::size_t middle = begin + (end - begin) / 2;
        const double at = x(middle);
        if (after ? !(at > value) : at < value)
            begin = middle + 1;
        else
            end = middle;
    }
    return begin;
}

namespace {
// The first index in (first, end] whose column lies beyond `column`, or `end`: the end of the
// column's points. Columns never decrease along the series.
template <typename ColumnOf>
std::size_t next_column_by_search(std::size_t first, std::size_t end, double column,
                                  const ColumnOf& column_of) {
    std::size_t low = first + 1;
    std::size_t high = end;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (column_of(middle) > column)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}
} // namespace

RollingSeries::Points RollingSeries::decimate(double x_lower, double x_upper, int columns) const {
    Points points;
    const std::size_t count = size();
    const auto give = [&](std::size_t index) {
        points.x.append(x(index));
        points.y.append(y_[index]);
    };
    const auto give_all = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            give(i);
    };
    const double span = x_upper - x_lower;
    if (columns < 1 || !std::isfinite(x_lower) || !std::isfinite(x_upper) || !(span > 0)) {
        points.held_in_range = count;
        give_all(0, count);
        return points;
    }
    const std::size_t begin = _search(0, count, x_lower, false);
    const std::size_t end = _search(begin, count, x_upper, true);
    points.held_in_range = end - begin;
    const auto column_count = static_cast<std::size_t>(columns);
    const qsizetype most =
        static_cast<qsizetype>(std::min(end - begin, POINTS_PER_COLUMN * column_count) + 2);
    points.x.reserve(most);
    points.y.reserve(most);
    if (begin > 0)
        give(begin - 1);
    if (end - begin <= POINTS_PER_COLUMN * column_count) {
        give_all(begin, end);
    } else {
        const auto column_of = [&](std::size_t index) {
            return std::floor((x(index) - x_lower) / span * columns);
        };
        // The points of an index series are evenly spaced: where a column ends follows from its
        // number, and looking at the points either side settles the rounding.
        const double per_column = span / columns;
        const auto column_end = [&](std::size_t first, double column) {
            if (x_values_ != XValues::Index)
                return next_column_by_search(first, end, column, column_of);
            const double boundary = x_lower + (column + 1) * per_column - first_x_;
            std::size_t guess = first + 1;
            if (boundary >= static_cast<double>(end))
                guess = end;
            else if (boundary > static_cast<double>(first + 1))
                guess = static_cast<std::size_t>(std::ceil(boundary));
            while (guess > first + 1 && column_of(guess - 1) > column)
                --guess;
            while (guess < end && !(column_of(guess) > column))
                ++guess;
            return guess;
        };
        std::size_t first = begin;
        while (first < end) {
            // The column's points run up to the first point of a later column.
            const double column = column_of(first);
            const std::size_t last = column_end(first, column);
            const Extremes extremes =
                last - first > POINTS_PER_COLUMN
                    ? _extremes(first_sequence_ + first, first_sequence_ + last)
                    : Extremes{INF, -INF, NOWHERE, NOWHERE, true};
            if (extremes.gap || extremes.low_at == NOWHERE) {
                give_all(first, last);
            } else {
                std::array<std::size_t, 4> picks{
                    first, static_cast<std::size_t>(extremes.low_at - first_sequence_),
                    static_cast<std::size_t>(extremes.high_at - first_sequence_), last - 1};
                std::sort(picks.begin(), picks.end());
                give(picks[0]);
                for (std::size_t i = 1; i < picks.size(); ++i)
                    if (picks[i] != picks[i - 1])
                        give(picks[i]);
            }
            first = last;
        }
    }
    if (end < count)
        give(end);
    return points;
}

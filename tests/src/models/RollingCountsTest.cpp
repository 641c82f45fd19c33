/*
 * Checks a buffer that holds the newest counts up to a capacity and reports their maximum and
 * minimum. Short streams cover the moments when an extreme drops out, followed by shrinking and
 * clearing. Last, a long random stream is compared after each count with a full scan of a plain
 * deque.
 */
#include "models/RollingCounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

namespace {

struct ExtremesCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::size_t capacity;
    std::vector<int> counts;
    int maximum;
    int minimum;
};

class RollingCountsExtremes : public testing::TestWithParam<ExtremesCase> {};

} // namespace

TEST_P(RollingCountsExtremes, FollowTheHeldCounts) {
    const ExtremesCase& c = GetParam();
    RollingCounts counts(c.capacity);
    for (const int count : c.counts)
        counts.append(count);
    EXPECT_EQ(counts.maximum(), c.maximum);
    EXPECT_EQ(counts.minimum(), c.minimum);
}

// Eleven counts in a capacity of 10 push out the first. In OnlyMaximumDropsOut that is the 9, so
// the maximum falls to 3; in OnlyMinimumDropsOut it is the 0, so the minimum rises to 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, RollingCountsExtremes,
    testing::Values(
        ExtremesCase{"FirstCount", 10, {42}, 42, 42},
        ExtremesCase{"OldestFiveDropsMaxStays", 10, {5, 9, 1, 1, 1, 1, 1, 1, 1, 1, 2}, 9, 1},
        ExtremesCase{"OnlyMaximumDropsOut", 10, {9, 1, 2, 1, 2, 1, 2, 1, 2, 1, 3}, 3, 1},
        ExtremesCase{"OnlyMinimumDropsOut", 10, {0, 8, 7, 8, 7, 8, 7, 8, 7, 8, 6}, 8, 6},
        ExtremesCase{"EqualCountsKeepTheirValue", 3, {4, 4, 4, 4, 4}, 4, 4},
        ExtremesCase{"NegativeCounts", 4, {-3, -7, 2, -1}, 2, -7}),
    [](const testing::TestParamInfo<ExtremesCase>& info) { return std::string(info.param.name); });

TEST(RollingCounts, ShrinkingKeepsTheNewestAndTheirExtremes) {
    RollingCounts counts(1000);
    for (int i = 0; i < 500; ++i)
        counts.append(i);
    counts.setCapacity(10);
    ASSERT_EQ(counts.size(), 10u);
    // Index 0 is the oldest count still held: of 0 to 499, the last ten are 490 to 499.
    EXPECT_EQ(counts.at(0), 490);
    EXPECT_EQ(counts.at(9), 499);
    EXPECT_EQ(counts.minimum(), 490);
    EXPECT_EQ(counts.maximum(), 499);
    counts.clear();
    EXPECT_FALSE(counts.maximum().has_value());
    EXPECT_EQ(counts.capacity(), 10u);
}

TEST(RollingCounts, AgreesWithAFullScanOverARandomStream) {
    std::mt19937 random(3);
    // Only 51 different values, so equal counts often share the buffer and one copy of an extreme
    // may leave while another stays.
    std::uniform_int_distribution<int> value(0, 50);
    std::size_t capacity = 17;
    RollingCounts counts(capacity);
    std::deque<int> reference;
    for (int i = 0; i < 5000; ++i) {
        const int count = value(random);
        counts.append(count);
        reference.push_back(count);
        if (i == 2500) {
            capacity = 5;
            counts.setCapacity(capacity);
        }
        // A loop, because the shrink at 2500 finds 18 counts here and must cut them to 5 at once.
        while (reference.size() > capacity)
            reference.pop_front();
        ASSERT_EQ(counts.maximum(), *std::max_element(reference.begin(), reference.end())) << i;
        ASSERT_EQ(counts.minimum(), *std::min_element(reference.begin(), reference.end())) << i;
    }
    const QVector<double> values = counts.values();
    ASSERT_EQ(values.size(), 5);
    EXPECT_EQ(values.last(), reference.back());
}

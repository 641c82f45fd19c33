// Savitzky-Golay filtering and peak finding against SciPy's savgol_filter and find_peaks on the
// same data. The reference values are computed at test time by scipy_reference.py, so they always
// come from the SciPy that is installed and the cases are written once, here.
#include "ReferencePrograms.h"

#include "TavrelProcessing/PeakFinder.h"
#include "TavrelProcessing/SavitzkyGolay.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// A spectrum with three bands of different widths on a sloping background, and noise.
Series noisySpectrum() {
    Series s;
    s.title = "sample";
    // The fixed seed gives both sides of the comparison a repeatable spectrum of 301 points from x
    // = 400 to 550.
    std::mt19937 random(23);
    std::normal_distribution<double> noise(0.0, 0.004);
    for (int i = 0; i < 301; ++i) {
        const double x = 400.0 + 0.5 * i;
        s.x.push_back(x);
        s.y.push_back(0.9 * std::exp(-std::pow((x - 450.0) / 6.0, 2)) +
                      0.35 * std::exp(-std::pow((x - 480.0) / 15.0, 2)) +
                      0.6 * std::exp(-std::pow((x - 515.0) / 3.0, 2)) + 0.1 + 0.0004 * (x - 400.0) +
                      noise(random));
    }
    return s;
}

QJsonArray toJson(const std::vector<double>& values) {
    QJsonArray array;
    for (const double v : values)
        array.append(v);
    return array;
}

// Within 1e-9 of the reference, relative to the reference's largest magnitude: a derivative
// passes through zero, where a value-by-value relative comparison would ask for more digits than
// any two correct implementations share.
void expectClose(const std::vector<double>& ours, const QJsonArray& theirs, const char* what) {
    // Stops this helper before the loop can index past either list; the calling test itself goes
    // on.
    ASSERT_EQ(ours.size(), static_cast<std::size_t>(theirs.size())) << what;
    // One scale serves the whole list: if the largest reference value is 0.2, each point may
    // differ by 2e-10, including those near zero.
    double scale = 0.0;
    for (const auto& v : theirs)
        scale = std::max(scale, std::abs(v.toDouble()));
    for (std::size_t i = 0; i < ours.size(); ++i)
        EXPECT_NEAR(ours[i], theirs[static_cast<qsizetype>(i)].toDouble(), 1e-9 * scale)
            << what << " at point " << i;
}

// One filter setting; derivative 0 means plain smoothing, 1 and 2 the first and second derivative.
struct FilterCase {
    const char* name;
    int window, order, derivative;
};

TEST(ScipyComparison, SavitzkyGolayMatchesSavgolFilterInsideAndAtTheEdges) {
    const Series spectrum = noisySpectrum();
    // Nine points to go with a window of nine, so that just the middle point has a full window
    // centred on it.
    Series short_series;
    short_series.x = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    short_series.y = {3, -1, 4, 1, -5, 9, 2, -6, 5};
    const std::vector<FilterCase> cases = {
        {"moving average", 5, 0, 0},
        {"quadratic", 5, 2, 0},
        {"cubic", 11, 3, 0},
        {"quartic, wide", 41, 4, 0},
        {"high order", 17, 6, 0},
        {"first derivative", 7, 2, 1},
        {"first derivative, cubic", 15, 3, 1},
        {"second derivative", 9, 4, 2},
        {"second derivative, wide", 31, 2, 2},
    };
    QJsonArray requests;
    std::vector<std::vector<double>> ours;
    // Queues a request for SciPy and computes our own result in the same step, so that requests
    // and ours stay in the same order and can be paired by index later.
    const auto add = [&](const Series& series, int window, int order, int derivative) {
        // delta is the x spacing, 0.5 for the spectrum and 1 for the short series. SciPy sees no x
        // values, so without it the derivatives would come out per sample instead of per unit of
        // x.
        requests.append(QJsonObject{{"kind", "savgol"},
                                    {"y", toJson(series.y)},
                                    {"window", window},
                                    {"order", order},
                                    {"deriv", derivative},
                                    {"delta", series.x[1] - series.x[0]}});
        // The leading :: reaches the library function, because the lambda's parameter named
        // derivative hides it.
        ours.push_back(derivative == 0 ? smooth(series, window, order).y
                                       : ::derivative(series, window, order, derivative).y);
    };
    for (const FilterCase& c : cases)
        add(spectrum, c.window, c.order, c.derivative);
    // A window as long as the series: every point is an edge point.
    add(short_series, 9, 3, 0);
    add(short_series, 9, 3, 1);

    // The requests travel in a single batch, so the interpreter starts once for the whole test.
    const reference::Answer answer = reference::scipy(QJsonDocument(requests));
    if (!answer.missing.isEmpty())
        GTEST_SKIP() << answer.missing.toStdString();
    const QJsonArray results = answer.json.array();
    // The results are matched by position, so a short or empty reply must stop the test here. An
    // empty reply would otherwise run the loop zero times and pass.
    ASSERT_EQ(results.size(), requests.size());
    // Indexes beyond the table belong to the two short-series requests added after it, which have
    // no name of their own.
    for (qsizetype i = 0; i < results.size(); ++i)
        expectClose(ours[static_cast<std::size_t>(i)], results[i].toArray(),
                    i < static_cast<qsizetype>(cases.size())
                        ? cases[static_cast<std::size_t>(i)].name
                        : "whole-series window");
}

// For long windows of high order savgol_filter's own least squares (on unscaled positions) lose
// digits: its weights for 25 points and order 8 are off by 2e-9. Against exact arithmetic the
// filter keeps 1e-12.
TEST(ScipyComparison, HighOrderSmoothingMatchesExactArithmetic) {
    // With 40 points and a window of 25, the first and last 12 points are handled as edges and 16
    // have a full window, so both paths are compared.
    Series s = noisySpectrum();
    s.x.resize(40);
    s.y.resize(40);
    const QJsonArray requests{
        QJsonObject{{"kind", "exact_smoothing"}, {"y", toJson(s.y)}, {"window", 25}, {"order", 8}}};
    const reference::Answer answer = reference::scipy(QJsonDocument(requests));
    if (!answer.missing.isEmpty())
        GTEST_SKIP() << answer.missing.toStdString();
    const QJsonArray exact = answer.json.array()[0].toArray();
    const std::vector<double> ours = smooth(s, 25, 8).y;
    ASSERT_EQ(ours.size(), static_cast<std::size_t>(exact.size()));
    // The limit is absolute here, unlike in expectClose; the signal's values are of the order of 1
    // or below, so it is a strict one.
    for (std::size_t i = 0; i < ours.size(); ++i)
        EXPECT_NEAR(ours[i], exact[static_cast<qsizetype>(i)].toDouble(), 1e-12) << i;
}

// A series with the search to run on it. The search's fields are given in the order prominence,
// distance, minima, and an empty optional leaves that criterion out.
struct PeakCase {
    const char* name;
    Series series;
    PeakSearch search;
};

TEST(ScipyComparison, PeaksMatchFindPeaksWithProminenceAndDistance) {
    const Series spectrum = noisySpectrum();
    // The flat tops are at indexes 1-2, 4-6, 8-11 and 15-18. The pair of 3s is a shoulder on the
    // way up to 5, and the final 6 has no right neighbour, so neither is a peak. Flat tops of even
    // width have no middle sample, which tests the rounding: SciPy takes the lower one, such as 1
    // for 1-2.
    Series plateaus;
    plateaus.y = {0, 1, 1, 0, 2, 2, 2, 0, 1, 1, 1, 1, 0, 3, 3, 5, 5, 5, 5, 4, 4, 6};
    Series ties; // equal heights: the distance rule keeps the later one
    // The maxima are at 1, 3, 5, 7 and 9 with heights 3, 3, 1, 3, 3. At distance 3, index 9 is
    // taken first and removes 7, then 3 removes 1 and 5, leaving 3 and 9.
    ties.y = {0, 3, 0, 3, 0, 1, 0, 3, 2, 3, 0};
    // The x values are simply the indexes, which gives find_peaks a complete series while SciPy
    // works from y alone.
    for (Series* s : {&plateaus, &ties})
        for (std::size_t i = 0; i < s->y.size(); ++i)
            s->x.push_back(static_cast<double>(i));
    const std::vector<PeakCase> cases = {
        {"every maximum", spectrum, {}},
        {"prominence", spectrum, {0.05, std::nullopt, false}},
        {"distance", spectrum, {std::nullopt, 12, false}},
        {"prominence and distance", spectrum, {0.01, 5, false}},
        {"minima", spectrum, {0.005, 3, true}},
        {"flat tops", plateaus, {}},
        {"flat tops, distance", plateaus, {std::nullopt, 4, false}},
        {"equal heights, distance", ties, {std::nullopt, 3, false}},
        {"equal heights, minima", ties, {std::nullopt, 3, true}},
    };
    QJsonArray requests;
    for (const PeakCase& c : cases) {
        std::vector<double> y = c.series.y;
        // SciPy's find_peaks looks for maxima, so dips are sent as the negated signal. Our search
        // gets the original series and the minima flag instead.
        if (c.search.minima)
            for (double& v : y)
                v = -v;
        QJsonObject request{{"kind", "peaks"}, {"y", toJson(y)}};
        // A criterion is sent only when it is set, so that its absence stays distinct from a value
        // of zero.
        if (c.search.prominence)
            request["prominence"] = *c.search.prominence;
        if (c.search.distance)
            request["distance"] = *c.search.distance;
        requests.append(request);
    }
    const reference::Answer answer = reference::scipy(QJsonDocument(requests));
    if (!answer.missing.isEmpty())
        GTEST_SKIP() << answer.missing.toStdString();
    const QJsonArray results = answer.json.array();
    ASSERT_EQ(results.size(), requests.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QJsonObject expected = results[static_cast<qsizetype>(i)].toObject();
        const std::vector<Peak> peaks = find_peaks(cases[i].series, cases[i].search);
        // Indexes are turned into doubles so that expectClose can compare them as well. With
        // indexes up to 300 its tolerance is at most 3e-7, far below one, so an index that is off
        // by one still fails.
        std::vector<double> indices, prominences, left, right;
        for (const Peak& p : peaks) {
            indices.push_back(static_cast<double>(p.index));
            prominences.push_back(p.prominence);
            left.push_back(static_cast<double>(p.left_base));
            right.push_back(static_cast<double>(p.right_base));
            EXPECT_EQ(p.x, cases[i].series.x[p.index]);
            // Compared with the original series, so for minima the reported y must be the value
            // itself and not the negated one.
            EXPECT_EQ(p.y, cases[i].series.y[p.index]);
        }
        // Without this, a reply lacking its peaks would read as an empty list and agree with a
        // search that found nothing.
        ASSERT_FALSE(expected["peaks"].toArray().isEmpty());
        expectClose(indices, expected["peaks"].toArray(), "indices");
        expectClose(prominences, expected["prominences"].toArray(), "prominences");
        expectClose(left, expected["left_bases"].toArray(), "left bases");
        expectClose(right, expected["right_bases"].toArray(), "right bases");
    }
}

} // namespace

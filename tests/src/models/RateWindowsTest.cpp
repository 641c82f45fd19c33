/*
 * Checks the fits made over a time window of a trace and the texts made from them. Synthetic
 * traces with a known slope or rate constant go through fit_rate_window(), and its RateResult
 * feeds the panel rows, the clipboard table and the settings entry, which is parsed back to a
 * window. A fit that was asked for but cannot be made leaves its optional empty and gives a reason
 * in the matching problem text. The last test covers first-order fits kept with a Spectrum, which
 * hold only for the data they were made from.
 */
#include "models/RateWindows.h"
#include "models/TraceRates.h"

#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// y = 2 + 0.25 t (exact in binary), one sample a second from 0 to `last` s.
Series line(int last) {
    Series trace;
    for (int t = 0; t <= last; ++t) {
        trace.x.push_back(t);
        trace.y.push_back(2 + 0.25 * t);
    }
    return trace;
}

// y = 0.2 + 0.8 exp(-k t), one sample every 0.5 s over 60 s.
Series firstOrder(double k) {
    // Starts at 1.0 and decays towards 0.2; both ends are sampled, which makes 121 samples.
    Series trace;
    for (int i = 0; i <= 120; ++i) {
        const double t = 0.5 * i;
        trace.x.push_back(t);
        trace.y.push_back(0.2 + 0.8 * std::exp(-k * t));
    }
    return trace;
}

TEST(RateWindows, ALineFitTakesTheSamplesWithinTheWindowOnly) {
    Series trace = line(100);
    // Outside the window the trace bends away; the fit must not see it.
    for (std::size_t i = 0; i < trace.size(); ++i)
        if (trace.x[i] < 10 || trace.x[i] > 50)
            trace.y[i] += 3.0;

    // Both ends belong to the window, so the samples at 10, 11, ... 50 s make 41. The third field
    // asks for a first-order fit.
    const RateResult result = fit_rate_window(trace, {10, 50, false});
    EXPECT_EQ(result.samples, 41u);
    ASSERT_TRUE(result.line) << result.line_problem.toStdString();
    EXPECT_NEAR(result.line->slope, 0.25, 1e-12);
    EXPECT_NEAR(result.line->intercept, 2, 1e-12);
    ASSERT_TRUE(result.line->r_squared);
    EXPECT_NEAR(*result.line->r_squared, 1.0, 1e-12);
    // A first-order fit that was not asked for is no problem, so no reason is given.
    EXPECT_FALSE(result.first_order);
    EXPECT_TRUE(result.first_order_problem.isEmpty());

    // The whole-run window spans the first to the last time.
    EXPECT_EQ(whole_run_window(trace), (RateWindow{0, 100, false}));
    EXPECT_EQ(fit_rate_window(trace, whole_run_window(trace)).samples, 101u);
    EXPECT_EQ(whole_run_window(Series{}), RateWindow{});
}

TEST(RateWindows, AFirstOrderFitFindsTheRateAndHalfLife) {
    const double k = 0.08;
    // The 60 s span about seven half-lives of 8.66 s, so the curve nearly reaches its floor of 0.2
    // and the fit can tell the floor from the rate.
    const RateResult result = fit_rate_window(firstOrder(k), {0, 60, true});
    ASSERT_TRUE(result.first_order) << result.first_order_problem.toStdString();
    EXPECT_NEAR(result.first_order->k, k, k * 1e-6);
    EXPECT_NEAR(result.first_order->half_life, std::log(2.0) / k, 1e-4);
    // The straight line is fitted as well when a first-order fit is asked for; over a decay it
    // must fall.
    ASSERT_TRUE(result.line);
    EXPECT_LT(result.line->slope, 0);
}

TEST(RateWindows, TooFewSamplesGiveAReasonNotANumber) {
    struct Case {
        const char* name;
        RateWindow window;
        std::size_t samples;
        bool line;
        const char* line_problem;
        const char* first_order_problem;
    };
    // With samples one second apart, 10.2 to 10.8 s falls between two of them, 9.5 to 10.5 s holds
    // the one at 10 s, and 10 to 12 s holds three: enough for a line, which needs 2, but not for a
    // first-order fit, which needs 4.
    const Case cases[] = {
        {"empty",
         {10.2, 10.8, true},
         0,
         false,
         "the window holds 0; a straight line needs 2",
         "the window holds 0; a first-order fit needs 4"},
        {"one sample",
         {9.5, 10.5, true},
         1,
         false,
         "the window holds 1; a straight line needs 2",
         "a first-order fit needs 4"},
        {"three samples", {10, 12, true}, 3, true, "", "the window holds 3; a first-order fit"},
        {"beyond the run", {500, 600, false}, 0, false, "Not enough samples", ""},
    };
    const Series trace = line(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RateResult result = fit_rate_window(trace, c.window);
        EXPECT_EQ(result.samples, c.samples);
        EXPECT_EQ(result.line.has_value(), c.line);
        EXPECT_TRUE(result.line_problem.contains(c.line_problem))
            << result.line_problem.toStdString();
        EXPECT_FALSE(result.first_order);
        EXPECT_TRUE(result.first_order_problem.contains(c.first_order_problem))
            << result.first_order_problem.toStdString();
        // A value that could not be computed must reach the panel as words, not as a printed NaN.
        for (const auto& [name, value] : rate_result_rows(result, "AU"))
            EXPECT_FALSE(value.contains("nan", Qt::CaseInsensitive)) << name.toStdString();
    }
}

TEST(RateWindows, AFlatOrStraightSignalSaysWhyTheFitIsMissing) {
    Series flat = line(20);
    std::fill(flat.y.begin(), flat.y.end(), 1.5);
    const RateResult result = fit_rate_window(flat, {0, 20, true});
    ASSERT_TRUE(result.line);
    // R² relates the residuals to the spread of the signal. A flat signal has no spread, so the
    // quotient is undefined and stays empty, although the line itself is found with slope 0.
    EXPECT_FALSE(result.line->r_squared);
    EXPECT_TRUE(result.first_order_problem.contains("flat"))
        << result.first_order_problem.toStdString();
    const auto rows = rate_result_rows(result, "");
    EXPECT_TRUE(rows.contains(std::pair<QString, QString>("R²", "none (the signal is flat)")));
    EXPECT_TRUE(rows.contains(std::pair<QString, QString>("Slope", "0 /s")));
}

TEST(RateWindows, TextsForThePanelAndTheClipboard) {
    RateResult fitted = fit_rate_window(line(100), {10, 50, true});
    const auto rows = rate_result_rows(fitted, "AU");
    // The failed first-order fit has no half-life row; the k row carries the reason in place of a
    // number.
    const QStringList expected_names{"Window",    "Samples", "Slope", "Slope per minute",
                                     "Intercept", "R²",      "k"};
    QStringList names;
    for (const auto& row : rows)
        names << row.first;
    EXPECT_EQ(names, expected_names);
    EXPECT_EQ(rows[0].second, "10 to 50 s");
    EXPECT_EQ(rows[2].second, "0.25 AU/s");
    EXPECT_EQ(rows[3].second, "15 AU/min");
    EXPECT_TRUE(rows[6].second.contains("straight line")) << rows[6].second.toStdString();

    const RateResult empty = fit_rate_window(line(100), {200, 300, false});
    const QStringList table = rate_results_table({fitted, empty}, "AU").split('\n');
    ASSERT_EQ(table.size(), 3);
    EXPECT_EQ(table[0], "Rate Window\tStart (s)\tEnd (s)\tSamples\tSlope (AU/s)\tSlope (AU/min)\t"
                        "Intercept (AU)\tR²\tk (/s)\tHalf-life (s)\tNote");
    // Results are numbered from 1 by their place in the list. Empty fields keep the columns
    // aligned: k and half-life are blank here, and the reason lands under Note.
    EXPECT_TRUE(table[1].startsWith("1\t10.0\t50.0\t41\t0.25\t15.0\t2.0\t1.0\t\t\tThe data show"))
        << table[1].toStdString();
    EXPECT_TRUE(table[2].startsWith("2\t200.0\t300.0\t0\t\t\t\t\t\t\tNot enough samples"))
        << table[2].toStdString();
}

TEST(RateWindows, ASettingEntryReadsBackToItsWindow) {
    const Series trace = firstOrder(0.08);
    // The cases are a window with a first-order fit, one with fractional bounds, and one past the
    // 60 s run that holds no samples. Each must come back with the same bounds and first-order
    // flag.
    for (const RateWindow window :
         {RateWindow{0, 60, true}, RateWindow{10.25, 30.5, false}, RateWindow{70, 80, true}}) {
        const auto [name, value] = rate_window_setting(3, fit_rate_window(trace, window));
        EXPECT_EQ(name, "Rate Window 3");
        const ParsedRateWindow parsed = parse_rate_window_setting(3, name, value);
        EXPECT_TRUE(parsed.problem.isEmpty())
            << parsed.problem.toStdString() << " in " << value.toStdString();
        EXPECT_EQ(parsed.window, window) << value.toStdString();
    }
    // The slope per minute is 0.25 times 60. Without a first-order fit the entry ends at
    // "first-order no", with no figures for k and half-life.
    const auto [name, value] = rate_window_setting(1, fit_rate_window(line(100), {10, 50, false}));
    EXPECT_EQ(value, "start 10.0 s; end 50.0 s; samples 41; slope 0.25 per s; slope 15.0 per "
                     "min; intercept 2.0; R^2 1.0; first-order no");
}

TEST(RateWindows, AMalformedSettingEntryIsRefusedWithItsProblem) {
    const QString good = "start 10.0 s; end 50.0 s; samples 41; slope 0.002 per s; slope 0.12 "
                         "per min; intercept 0.5; R^2 1.0; first-order yes; k none per s; "
                         "half-life none s";
    // The unedited entry must parse, so that a refusal below comes from the change made in its
    // case. It also shows that "none" is accepted for k and half-life.
    ASSERT_TRUE(parse_rate_window_setting(1, "Rate Window 1", good).window);
    struct Case {
        const char* name;
        int number;
        QString setting;
        QString value;
        const char* problem;
    };
    const auto edited = [&](const QString& from, const QString& to) {
        return QString(good).replace(from, to);
    };
    // Matching part of the message checks that the right rule refused the entry. In the comma case
    // the whole value still begins with "start" and ends with " s", so the text between them is
    // refused as a number, not as a wrong shape.
    const Case cases[] = {
        {"out of order", 2, "Rate Window 1", good, "\"Rate Window 1\" stands where"},
        {"start not a number", 1, "Rate Window 1", edited("start 10.0", "start ten"),
         "the start \"ten\" is not a number"},
        {"infinite end", 1, "Rate Window 1", edited("end 50.0", "end inf"), "not a number"},
        {"plus sign", 1, "Rate Window 1", edited("end 50.0", "end +50"), "not a number"},
        {"end before start", 1, "Rate Window 1", edited("end 50.0", "end 5"), "after its end"},
        {"unit missing", 1, "Rate Window 1", edited("start 10.0 s", "start 10.0"),
         "stands where \"start … s\" is expected"},
        {"samples negative", 1, "Rate Window 1", edited("samples 41", "samples -1"),
         "not a whole number"},
        {"slope garbage", 1, "Rate Window 1", edited("slope 0.002", "slope fast"),
         "neither a number nor \"none\""},
        {"first-order maybe", 1, "Rate Window 1", edited("first-order yes", "first-order maybe"),
         "not \"yes\" or \"no\""},
        {"k missing", 1, "Rate Window 1", edited("; k none per s; half-life none s", ""),
         "\"k … per s\" is missing"},
        {"extra figure", 1, "Rate Window 1", good + "; colour red", "1 more figures"},
        {"comma separated", 1, "Rate Window 1", QString(good).replace("; ", ","),
         "is not a number"},
        {"empty", 1, "Rate Window 1", "", "stands where \"start … s\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedRateWindow parsed = parse_rate_window_setting(c.number, c.setting, c.value);
        EXPECT_FALSE(parsed.window);
        EXPECT_TRUE(parsed.problem.contains(c.problem)) << parsed.problem.toStdString();
    }
    EXPECT_TRUE(is_rate_window_setting("Rate Window 12"));
    EXPECT_FALSE(is_rate_window_setting("Light Power (%)"));
}

} // namespace

// First-order fits made once (on the pool) are kept with the trace: saving and copying take them
// while the data are the same, and fit again once the data differ.
TEST(TraceRates, FirstOrderFitsAreKeptWithTheTraceWhileItsDataStay) {
    Spectrum trace;
    trace.measurement_type = "Absorbance Kinetics";
    const Series data = firstOrder(0.08);
    // For this kinetics trace the wavelengths list holds the times in seconds.
    trace.wavelengths = QList<double>(data.x.begin(), data.x.end());
    trace.values = QList<double>(data.y.begin(), data.y.end());
    // Only the first window asks for a first-order fit, so one fit is kept, not two.
    trace.rate_windows = {{0, 60, true}, {0, 30, false}};
    const auto written = trace_rate_settings(trace);

    fit_first_order_windows(trace);
    ASSERT_TRUE(trace.rate_fits);
    ASSERT_EQ(trace.rate_fits->first_order.size(), 1);
    EXPECT_EQ(trace_rate_settings(trace), written); // the same bytes in the file

    // A kept fit is taken as it is, not made again.
    RateResult marked = trace.rate_fits->first_order[0];
    // These data cannot give a k of 99, so finding it later proves that the kept result was used.
    marked.first_order->k = 99;
    // The data and the window are the same, so the marked fit takes the place of the kept one
    // instead of being added.
    keep_first_order_fit(trace, trace.rate_fits->trace, marked);
    ASSERT_EQ(trace.rate_fits->first_order.size(), 1);
    EXPECT_EQ(trace_rate_results(trace)[0].first_order->k, 99);

    // Other data (a new reference, a grown run): fitted again, and a fit of them replaces the
    // cache.
    trace.values[3] += 0.01;
    // One changed sample makes the kept fit stale; a k near 0.08 instead of 99 shows that the
    // window was fitted again.
    EXPECT_NEAR(trace_rate_results(trace)[0].first_order->k, 0.08, 0.01);
    const auto other = std::make_shared<const Series>(trace_series(trace));
    // The kept fits belong to one set of data. A fit of other data drops the old ones, so only the
    // 0 to 10 s window is left; mixing them would give a count of 2.
    keep_first_order_fit(trace, other, fit_rate_window(*other, {0, 10, true}));
    EXPECT_EQ(trace.rate_fits->first_order.size(), 1);
    EXPECT_EQ(trace.rate_fits->first_order[0].window, (RateWindow{0, 10, true}));
}

/*
 * Builds synthetic absorbance-like traces from known formulas and checks that the line and
 * first-order fits return the constants put in. The signal functions pass through trace, which
 * samples them and can add noise; time_window then cuts out a range where a test needs one. Inputs
 * that cannot be fitted go through refusal, which turns the thrown ValueError into text to search
 * for the reason. The tests share no state, since each builds its own series.
 */
#include "TavrelProcessing/KineticFits.h"

#include "Refusal.h"

#include "support/QStringPrinting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

namespace {

// A trace sampled every `interval` seconds for `duration` seconds, with normal noise of the given
// standard deviation.
Series trace(const std::function<double(double)>& signal, double duration, double interval,
             double noise = 0.0, unsigned seed = 22) {
    // A fixed seed repeats the same noise on each run with a given standard library, so the noisy
    // tolerances below do not pass or fail by chance.
    std::mt19937 random(seed);
    // The distribution needs a deviation above zero, so 1.0 fills in for a noise-free trace; no
    // value is drawn from it in that case.
    std::normal_distribution<double> deviation(0.0, noise > 0 ? noise : 1.0);
    Series s;
    s.title = "trace";
    // Adding the interval repeatedly builds up rounding error, and the 1e-9 slack keeps the end
    // point from being lost to it. Both ends are sampled: 600 s at 1 s gives 601 points.
    for (double t = 0.0; t <= duration + 1e-9; t += interval) {
        s.x.push_back(t);
        s.y.push_back(signal(t) + (noise > 0 ? deviation(random) : 0.0));
    }
    return s;
}

TEST(LineFit, FitsSlopeInterceptAndRSquaredOverAWindow) {
    const Series run = trace([](double t) { return 0.05 + 0.002 * t; }, 600, 1);
    const LineFit exact = fit_line(time_window(run, 120, 60)); // bounds in either order
    // Both bounds belong to the window, so 60 to 120 s at 1 s holds 61 points.
    EXPECT_EQ(exact.n, 61u);
    EXPECT_NEAR(exact.slope, 0.002, 1e-15);
    EXPECT_NEAR(exact.intercept, 0.05, 1e-12);
    ASSERT_TRUE(exact.r_squared);
    EXPECT_NEAR(*exact.r_squared, 1.0, 1e-12);

    const Series noisy = trace([](double t) { return 0.05 + 0.002 * t; }, 60, 1, 0.0005);
    const LineFit fit = fit_line(noisy);
    // With 61 points and noise of 0.0005 the slope's standard error is about 3.6e-6, while 1 % of
    // the slope is 2e-5, so the limit leaves more than five standard errors.
    EXPECT_NEAR(fit.slope, 0.002, 0.002 * 0.01) << "within 1 % over a 60 s run";
    EXPECT_GT(*fit.r_squared, 0.9);
    EXPECT_LT(*fit.r_squared, 1.0);

    // A flat signal: slope 0, nothing for R² to explain.
    const LineFit flat = fit_line(trace([](double) { return 0.3; }, 10, 1));
    EXPECT_EQ(flat.slope, 0.0);
    EXPECT_FALSE(flat.r_squared);
}

TEST(FirstOrderFit, RecoversRateAndAmplitudesRisingOrFalling) {
    struct Case {
        const char* name;
        double a0, a_inf, k, duration, interval, noise;
        double tolerance; // relative, on k
    };
    const std::vector<Case> cases = {
        {"decay, exact", 1.2, 0.2, 0.05, 120, 1, 0, 1e-7},
        {"rise, exact", 0.1, 0.9, 0.3, 30, 0.25, 0, 1e-7},
        {"slow: a tenth of the way in the window", 1.0, 0.0, 0.0018, 60, 1, 0, 1e-6},
        {"60 s run with 0.5 % noise", 1.0, 0.3, 0.05, 60, 1, 0.005, 0.01},
        {"fast, with noise", 2.0, 0.5, 1.5, 20, 0.05, 0.01, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The signal starts at a0 and approaches a_inf, so the sign of a0 - a_inf makes it fall or
        // rise. In the slow case k times the duration is 0.108, so about 10 % of the change is
        // seen and the end value must be extrapolated.
        const Series run =
            trace([&](double t) { return c.a_inf + (c.a0 - c.a_inf) * std::exp(-c.k * t); },
                  c.duration, c.interval, c.noise);
        const FirstOrderFit fit = fit_first_order(run);
        EXPECT_NEAR(fit.k, c.k, c.k * c.tolerance);
        EXPECT_NEAR(fit.half_life, std::numbers::ln2 / c.k, std::numbers::ln2 / c.k * c.tolerance);
        // Noise shifts the fitted amplitudes and lowers R², so these tight limits apply to exact
        // data.
        if (c.noise == 0.0) {
            EXPECT_NEAR(fit.a_start, c.a0, 1e-6);
            EXPECT_NEAR(fit.a_infinity, c.a_inf, 1e-5);
            EXPECT_NEAR(fit.r_squared, 1.0, 1e-12);
        }
        EXPECT_EQ(fit.n, run.size());
    }
}

TEST(FirstOrderFit, AWindowLateInTheRunStartsItsAmplitudeWhereTheWindowStarts) {
    const auto signal = [](double t) { return 0.2 + 1.0 * std::exp(-0.04 * t); };
    const FirstOrderFit fit = fit_first_order(time_window(trace(signal, 200, 1), 50, 150));
    EXPECT_EQ(fit.t_start, 50.0);
    EXPECT_NEAR(fit.k, 0.04, 1e-9);
    // The amplitude belongs to the window's first point, 0.2 + exp(-2) = 0.335, and not to the 1.2
    // at time zero.
    EXPECT_NEAR(fit.a_start, signal(50), 1e-9);
    // value takes a time on the run's own axis, not one counted from the window's start.
    EXPECT_NEAR(fit.value(120), signal(120), 1e-9);
}

TEST(FirstOrderFit, RefusesWhatHasNoFirstOrderRateWithTheReason) {
    struct Case {
        const char* name;
        Series data;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"no points", Series{}, "holds none"},
        {"three points", trace([](double t) { return std::exp(-t); }, 2, 1), "at least 4 points"},
        {"four points at one time",
         [] {
             // Four points pass a plain count, but they share one time; the expected "holds 1"
             // shows that distinct times are what counts.
             Series s;
             s.x = {5, 5, 5, 5};
             s.y = {1, 2, 3, 4};
             return s;
         }(),
         "holds 1"},
        {"flat", trace([](double) { return 0.7; }, 60, 1), "flat"},
        {"straight line", trace([](double t) { return 1.0 - 0.01 * t; }, 60, 1), "straight line"},
        {"step", trace([](double t) { return t < 0.5 ? 1.0 : 0.2; }, 60, 1),
         "within the first sample"},
        {"gap",
         [] {
             Series s = trace([](double t) { return std::exp(-t / 10); }, 20, 1);
             s.y[4] = NAN;
             return s;
         }(),
         "no finite value"},
    };
    for (const Case& c : cases) {
        // refusal gives an empty string when nothing is thrown, so a fit that wrongly succeeds
        // fails the check below too.
        const QString message = refusal([&] { fit_first_order(c.data); });
        EXPECT_TRUE(message.contains(c.says)) << c.name << ": " << message.toStdString();
    }
    EXPECT_TRUE(refusal([] { fit_line(Series{}); }).contains("holds none"));
    Series oneTime;
    oneTime.x = {3, 3};
    oneTime.y = {1, 2};
    EXPECT_TRUE(refusal([&] { fit_line(oneTime); }).contains("at one time"));
}

} // namespace

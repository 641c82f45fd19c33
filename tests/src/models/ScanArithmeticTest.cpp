/*
 * Checks the arithmetic that turns raw detector counts into points, and points into absorbance,
 * transmission or emission values. The scan tests override the detector with a queue of scripted
 * readings, so averaging, stopping and saturation can be followed number by number. Only the
 * saturation test among them goes through whole runs, and for that it needs the simulated
 * instrument. The tests of the measurement kinds call the calculations directly, for one value and
 * then for lists.
 */
#include "support/ScanRecorder.h"
#include "support/SimulatedInstrumentFixture.h"

#include "models/AbsorbanceMeasurement.h"
#include "models/EmissionMeasurement.h"
#include "models/MeasurementFactory.h"
#include "models/TransmissionMeasurement.h"

#include "TavrelCommon/Errors.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// A scan whose detector readings come from a script instead of the instrument.
class ScriptedScan : public AbsorbanceMeasurement {
public:
    ScriptedScan(const TavrelFluorometerDetails& device, const MeasurementSettings& settings,
                 std::deque<qint64> readings)
        : AbsorbanceMeasurement(device, settings), readings_(std::move(readings)) {}

    // Counts the call even when the script has run out and the reading is 0, so a test can compare
    // the number of reads with what the settings ask for.
    qint64 _readDetector() override {
        ++reads;
        const qint64 value = readings_.empty() ? 0 : readings_.front();
        if (!readings_.empty())
            readings_.pop_front();
        return value;
    }
    int reads = 0;

private:
    std::deque<qint64> readings_;
};

// For scans whose test calls only the arithmetic, with readings from the script; tests that run a
// scan take the fixture's device instead.
TavrelFluorometerDetails unusedDevice() {
    TavrelFluorometerDetails device;
    device.address = "/dev/null-instrument";
    return device;
}

} // namespace

TEST(ScanArithmetic, PointIsTruncatedMeanOfAccumulatedSumsLessTheBackground) {
    struct Case {
        int averaging, accumulation;
        std::deque<qint64> readings;
        qint64 background, expected;
    };
    // Each inner sum takes `accumulation` readings and the mean is over `averaging` sums. In the
    // second case -17 / 3 is -5.67, which gives -5 where rounding down would give -6. In the last,
    // one sum of 600 less 1000 stays negative and is not clamped to 0.
    const Case cases[] = {
        {3, 2, {5, 5, 5, 6, 5, 6}, 4, 6},        // sums 10, 11, 11: trunc(10.67) - 4
        {3, 2, {-2, -3, -3, -3, -3, -3}, 0, -5}, // sums -5, -6, -6: truncated toward zero
        {2, 1, {1, 2}, 0, 1},
        {1, 3, {100, 200, 300}, 1000, -400}, // the background may exceed the reading
    };
    for (const Case& c : cases) {
        MeasurementSettings settings = scanSettings("Absorbance", 400, 400);
        settings.averaging = c.averaging;
        settings.accumulation = c.accumulation;
        ScriptedScan scan(unusedDevice(), settings, c.readings);
        EXPECT_EQ(scan._measureWavelength(0, c.background), c.expected);
        EXPECT_EQ(scan.reads, c.averaging * c.accumulation);
    }
}

// The script still holds readings, so the zeros can only come from the stop: both loops must look
// at it before they read, not after.
TEST(ScanArithmetic, AStopEndsAccumulationAndAveragingAtOnce) {
    MeasurementSettings settings = scanSettings("Absorbance", 400, 400);
    settings.averaging = 2;
    settings.accumulation = 3;
    ScriptedScan scan(unusedDevice(), settings, {1, 2, 3});
    scan.setStop();
    EXPECT_EQ(scan._accumulateCounts(), 0);
    EXPECT_EQ(scan._averageCounts(), 0);
    EXPECT_EQ(scan.reads, 0);
}

// The limit is tested from both sides: 16777214 passes and 16777215, one more, sets the flag.
// Reading through _accumulateCounts() is enough to set it.
TEST(ScanArithmetic, OnlyAReadingAtTheDetectorMaximumSaturates) {
    ScriptedScan below(unusedDevice(), scanSettings("Absorbance", 400, 400), {16777214});
    below._accumulateCounts();
    EXPECT_FALSE(below.isSaturated());
    ScriptedScan at(unusedDevice(), scanSettings("Absorbance", 400, 400), {16777215});
    at._accumulateCounts();
    EXPECT_TRUE(at.isSaturated());
}

// The script covers the first run only; later runs read 0 from the empty queue. They warn all the
// same, because the flag is not cleared between runs.
TEST(ScanArithmetic, SaturationWarnsAfterEveryRunOnceSet) {
    SimulatedInstrumentFixture instrument;
    MeasurementSettings settings = scanSettings("Absorbance", 400, 402);
    settings.time_interval = 0.0;
    settings.total_duration = 0.2;
    // Background, then three points: the second point saturates in the first run only.
    ScriptedScan scan(instrument.device(), settings, {0, 5, 16777215, 5});
    ScanRecorder recorder(scan);
    ASSERT_TRUE(recorder.runToEnd());
    // With a single run the test could not tell a lasting flag from a fresh one.
    ASSERT_GE(recorder.spectra.size(), 2);
    EXPECT_EQ(recorder.events.count("count_warning"), recorder.spectra.size());
    EXPECT_LT(recorder.events.indexOf("data:402.0"), recorder.events.indexOf("count_warning"));
    EXPECT_LT(recorder.events.indexOf("count_warning"),
              recorder.events.indexOf("spectrum:Absorbance 1"));
}

// Absorbance is log10(reference / sample), so a reference twice the sample gives log10(2) =
// 0.30103. What counts is the sign of the ratio: -5 against -10 is still 2 and has a logarithm,
// while -5 against 1000 has none and gives 0. Transmission is a percentage, 100 * 500 / 2000 = 25,
// and may be negative.
TEST(MeasurementKinds, SinglePointComputations) {
    EXPECT_EQ(AbsorbanceMeasurement::calculateAbsorbance(1000, 2000), 0.3010299956639812);
    EXPECT_EQ(AbsorbanceMeasurement::calculateAbsorbance(2000, 1000), -0.3010299956639812);
    EXPECT_EQ(AbsorbanceMeasurement::calculateAbsorbance(0, 1000), 0.0);
    EXPECT_EQ(AbsorbanceMeasurement::calculateAbsorbance(1000, 0), 0.0);
    EXPECT_EQ(AbsorbanceMeasurement::calculateAbsorbance(-5, 1000), 0.0);
    EXPECT_EQ(AbsorbanceMeasurement::calculateAbsorbance(-5, -10), 0.3010299956639812);
    EXPECT_EQ(TransmissionMeasurement::calculateTransmission(500, 2000), 25.0);
    EXPECT_EQ(TransmissionMeasurement::calculateTransmission(-100, 1000), -10.0);
    EXPECT_EQ(TransmissionMeasurement::calculateTransmission(500, 0), 0.0);

    SimulatedInstrumentFixture instrument;
    EmissionMeasurement emission(instrument.device(),
                                 scanSettings("Fluorescence Emission", 500, 500));
    EXPECT_EQ(emission._specificMeasurementStep(100, 300), -200.0);
}

TEST(MeasurementKinds, FluorescenceKindsRefuseASpectrophotometer) {
    SimulatedInstrumentFixture photometer(sim::InstrumentKind::Spectrophotometer);
    for (const char* type : {"Fluorescence Emission", "Fluorescence Excitation"})
        EXPECT_THROW(make_measurement(photometer.device(), scanSettings(type, 500, 500)),
                     ValueError)
            << type;
}

// The second pair has a sample of 0 and the third a reference of 0. Subtraction is defined for
// both, so the emission list keeps -1000 and 500 there.
TEST(MeasurementKinds, ArrayComputationsReplaceUndefinedValuesWithZero) {
    const QList<qint64> samples{1000, 0, 500};
    const QList<qint64> references{2000, 1000, 0};
    EXPECT_EQ(AbsorbanceMeasurement::calculateAbsorbanceArray(samples, references),
              QList<double>({0.3010299956639812, 0.0, 0.0}));
    EXPECT_EQ(TransmissionMeasurement::calculateTransmissionArray(samples, references),
              QList<double>({50.0, 0.0, 0.0}));
    EXPECT_EQ(EmissionMeasurement::subtractReferenceArray(samples, references),
              QList<qint64>({-1000, -1000, 500}));
}

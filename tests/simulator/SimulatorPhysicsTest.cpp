/*
 * Drives a simulated instrument directly with bracketed command frames and checks the physics
 * behind its answers: light power, absorbance, fluorescence, detector noise, temperature and
 * calibration. A test gets a homed instrument from instrumentAt and changes it with ask. It then
 * averages noisy readings with meanCount or takes the signals straight from the object. State
 * carries over from one command to the next, so the order of the calls within a test matters.
 */
#include "simulator/SimulatedInstrument.h"

#include <cmath>
#include <numeric>

#include <gtest/gtest.h>

using namespace sim;

namespace {

// The content comes without its brackets, which is why expected replies here read "PD1 read
// 16777215" and not "<PD1 read 16777215>".
QByteArray ask(SimulatedInstrument& instrument, const QByteArray& frame) {
    return instrument.execute(frame).content;
}

// Mean of several readings of a detector, so that noise does not decide a test.
double meanCount(SimulatedInstrument& instrument, int detector, int readings = 20) {
    // A detector number other than 1 selects PD2. The count is the last word of a reply such as
    // "PD1 read 1234".
    const QByteArray command = detector == 1 ? "<PD1 read>" : "<PD2 read>";
    double sum = 0.0;
    for (int i = 0; i < readings; ++i)
        sum += ask(instrument, command).split(' ').last().toDouble();
    return sum / readings;
}

// A homed instrument with the input monochromator at a wavelength and the white light at a power.
SimulatedInstrument instrumentAt(double wavelength, int white_power,
                                 const SimulatedSample& sample = SimulatedSample::clearCuvette()) {
    SimulatedInstrument instrument(InstrumentKind::Spectrofluorometer, 5);
    instrument.setSample(sample);
    // Homing comes before the wavelength, because a monochromator that is not homed does not know
    // its position and refuses a goto. MC2 stays at its home position, so a test that needs an
    // emission wavelength sets it itself.
    ask(instrument, "<MC1 home>");
    ask(instrument, "<MC2 home>");
    ask(instrument, "<MC1 wavelength " + QByteArray::number(wavelength) + ">");
    ask(instrument, "<LS1 " + QByteArray::number(white_power) + ">");
    return instrument;
}

} // namespace

TEST(SimulatorPhysics, AbsorptionCountsRiseInProportionToLightPowerAboveTheDarkLevel) {
    SimulatedInstrument instrument = instrumentAt(450.0, 0);
    const double dark = meanCount(instrument, 1);
    EXPECT_NEAR(dark, SimulatedDetector::DARK_LEVEL, 100.0);
    ask(instrument, "<LS1 20>");
    const double twenty = meanCount(instrument, 1) - dark;
    ask(instrument, "<LS1 40>");
    // The dark level is taken off before the ratio is formed. Left in, it would pull the ratio
    // below 2, since (2S + D) / (S + D) is less than 2 for a positive D.
    const double forty = meanCount(instrument, 1) - dark;
    EXPECT_GT(twenty, 1e6);
    EXPECT_NEAR(forty / twenty, 2.0, 0.02);
}

TEST(SimulatorPhysics, DyeAbsorbsAround500NmAndFluorescesAround550Nm) {
    const auto absorbance = [](double wavelength) {
        SimulatedInstrument clear = instrumentAt(wavelength, 100);
        SimulatedInstrument dye = instrumentAt(wavelength, 100, SimulatedSample::dye());
        // Both instruments have the same settings, so lamp and grating cancel out and the sample's
        // share is left. A tenth of the light passing gives -log10(0.1) = 1.0; the 0.06 expected
        // at 560 nm means that about 87 percent passes.
        return -std::log10(dye.absorptionSignal() / clear.absorptionSignal());
    };
    EXPECT_NEAR(absorbance(500.0), 1.0, 0.01);
    EXPECT_NEAR(absorbance(560.0), 0.06, 0.02);
    EXPECT_NEAR(absorbance(700.0), 0.0, 0.001);

    // Emission scan with excitation at 500 nm: the peak sits at the dye's emission band.
    SimulatedInstrument dye = instrumentAt(500.0, 100, SimulatedSample::dye());
    double peak_at = 0.0, peak = 0.0;
    // The 5 nm grid contains 550, so the peak position can be compared exactly below. On equal
    // signals the strict comparison keeps the shorter wavelength.
    for (int wavelength = 520; wavelength <= 650; wavelength += 5) {
        ask(dye, "<MC2 wavelength " + QByteArray::number(wavelength) + ">");
        if (dye.emissionSignal() > peak) {
            peak = dye.emissionSignal();
            peak_at = wavelength;
        }
    }
    EXPECT_EQ(peak_at, 550.0);
    SimulatedInstrument clear = instrumentAt(500.0, 100);
    ask(clear, "<MC2 wavelength 550>");
    EXPECT_GT(peak, 100.0 * clear.emissionSignal());
    // The scan ended at 650 nm, so the output monochromator has to return to the peak before the
    // detector is read.
    ask(dye, "<MC2 wavelength 550>");
    EXPECT_GT(meanCount(dye, 2), 1e6);
}

TEST(SimulatorPhysics, UvLightExcitesFluorescenceWithoutTheInputMonochromator) {
    // With the white light at 0 and the input at 700 nm, where the dye hardly absorbs, LS2 is what
    // excites the sample. The emission signal does not include the detector's dark level, hence
    // exactly 0.0 before LS2 is switched on.
    SimulatedInstrument dye = instrumentAt(700.0, 0, SimulatedSample::dye());
    ask(dye, "<MC2 wavelength 550>");
    const double dark = dye.emissionSignal();
    ask(dye, "<LS2 100>");
    EXPECT_EQ(dark, 0.0);
    EXPECT_GT(dye.emissionSignal(), 1e6);
}

TEST(SimulatorPhysics, ReadingsSaturateAtFullScaleWhateverTheBaseline) {
    // At the home position the grating passes all white light at once.
    SimulatedInstrument instrument = instrumentAt(450.0, 100);
    ask(instrument, "<MC1 home>");
    ask(instrument, "<PD1 baseline 1000>");
    // Full scale is 2^24 - 1 = 16777215. The baseline of 1000 must not turn a saturated reading
    // into 16776215.
    EXPECT_EQ(ask(instrument, "<PD1 read>"), "PD1 read 16777215");
    ask(instrument, "<LS1 50>");
    ask(instrument, "<MC1 wavelength 450>");
    const double count = meanCount(instrument, 1);
    EXPECT_GT(count, 8e6);
    EXPECT_LT(count, 16777215.0);
    // The off position (1000 nm) lets no light through.
    ask(instrument, "<MC1 goto 10000>");
    EXPECT_LT(instrument.absorptionSignal(), 1.0);
}

TEST(SimulatorPhysics, ZeroingMakesTheDarkLevelTheBaseline) {
    SimulatedInstrument instrument = instrumentAt(450.0, 0);
    const QByteArray reply = ask(instrument, "<PD1 zero>");
    // The reply to zero carries the new baseline as its last word. Later readings have it
    // subtracted, so with the light off their mean lands near 0.
    const long long baseline = reply.split(' ').last().toLongLong();
    EXPECT_NEAR(static_cast<double>(baseline), SimulatedDetector::DARK_LEVEL, 30.0);
    EXPECT_EQ(ask(instrument, "<PD1 baseline?>"), "PD1 baseline " + QByteArray::number(baseline));
    EXPECT_NEAR(meanCount(instrument, 1, 50), 0.0, 20.0);
}

TEST(SimulatorPhysics, NoiseRepeatsForTheSameSeed) {
    const auto readings = [](std::uint64_t seed) {
        SimulatedInstrument instrument = instrumentAt(450.0, 30);
        // Seeding after the set-up and right before the readings starts the noise at the same
        // point in each run.
        instrument.setNoiseSeed(seed);
        QList<QByteArray> replies;
        for (int i = 0; i < 5; ++i)
            replies.append(ask(instrument, "<PD1 read>"));
        return replies;
    };
    EXPECT_EQ(readings(1), readings(1));
    // Whole lists are compared, so one differing reply out of five is enough.
    EXPECT_NE(readings(1), readings(2));
}

TEST(SimulatorPhysics, TemperatureMovesTheDarkLevelOnlyWithoutCompensation) {
    SimulatedInstrument instrument = instrumentAt(450.0, 0);
    SimulatedDetector& detector = *instrument.detector(1);
    const double early = 0.0, late = 1800.0;
    // Without a real change in temperature the equality below would hold trivially and prove
    // nothing about compensation.
    ASSERT_GT(std::abs(detector.temperature(late) - detector.temperature(early)), 0.5);
    EXPECT_EQ(detector.expectedCount(0.0, early), detector.expectedCount(0.0, late));
    ask(instrument, "<PD1 tcomp 0>");
    EXPECT_NE(detector.expectedCount(0.0, early), detector.expectedCount(0.0, late));
}

TEST(SimulatorPhysics, UserCalibrationMovesThePassedWavelength) {
    SimulatedInstrument instrument = instrumentAt(500.0, 0);
    EXPECT_NEAR(instrument.monochromator(1)->passedWavelength(instrument.clock()), 500.0, 1e-6);
    ask(instrument, "<MC1 constant 50>");
    ask(instrument, "<MC1 usercal 1>");
    // The wavelength is sent again so that the user calibration sets the target: 500 nm * 10 steps
    // + 50 = 5050 steps. The instrument still reports 500.0, because it converts back with the
    // same constants, while the grating really passes 5050 / 10 = 505 nm.
    ask(instrument, "<MC1 wavelength 500>");
    EXPECT_EQ(ask(instrument, "<MC1 wavelength?>"), "MC1 wavelength 500.0");
    EXPECT_EQ(ask(instrument, "<MC1 pos?>"), "MC1 pos 5050");
    EXPECT_NEAR(instrument.monochromator(1)->passedWavelength(instrument.clock()), 505.0, 1e-6);
}

// The fading dye: A(t) = A_inf + (A_0 - A_inf) e^(-k t) at every wavelength, t counted on the
// instrument's clock from the moment it is put in.
TEST(SimulatorPhysics, TheFadingDyesAbsorbanceFallsAtItsFirstOrderRate) {
    const sim::SimulatedSample fading = sim::SimulatedSample::fadingDye(0.1);
    const sim::SimulatedSample dye = sim::SimulatedSample::dye();
    for (const double wavelength : {350.0, 480.0, 500.0}) {
        const double a0 = dye.absorbance(wavelength);
        // The dye fades to a fifth of its first absorbance. Where that is 1.0, k = 0.1 gives 0.2 +
        // 0.8 * e^-0.5 = 0.685 after 5 s.
        const double ainf = 0.2 * a0;
        for (const double t : {0.0, 5.0, 30.0}) {
            EXPECT_NEAR(fading.at(t).absorbance(wavelength),
                        ainf + (a0 - ainf) * std::exp(-0.1 * t), 1e-12)
                << wavelength << " nm, " << t << " s";
        }
    }
    EXPECT_EQ(dye.at(100).absorbance(500), dye.absorbance(500));

    // Put in now: at the instrument's time of insertion it absorbs fully, ten seconds on less.
    SimulatedInstrument instrument = instrumentAt(500.0, 50, SimulatedSample::clearCuvette());
    // The clear cuvette is measured in the same instrument before the swap, so lamp and grating
    // cancel in both ratios below.
    const double clear = instrument.absorptionSignal();
    instrument.setSample(fading);
    const double start = instrument.absorptionSignal();
    // advanceTo takes a point in time and not a duration, so the ten seconds are added to the
    // present time.
    instrument.clock().advanceTo(instrument.clock().now + 10.0);
    const double later = instrument.absorptionSignal();
    EXPECT_NEAR(-std::log10(start / clear), fading.at(0).absorbance(500), 1e-9);
    EXPECT_NEAR(-std::log10(later / clear), fading.at(10).absorbance(500), 1e-9);
}

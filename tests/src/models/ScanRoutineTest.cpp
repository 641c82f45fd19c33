/*
 * Runs whole scans against a simulated instrument and compares the signals they send, the spectra
 * they give and the commands the instrument received. A run measures the background with the
 * lights off, goes to the start, switches the light on, measures point by point, then switches off
 * and homes. Faults put into the simulator, and stops asked for at chosen moments, show which
 * points are kept and which finishing steps still happen. The scan works on a pool thread while
 * the recorder collects its signals, so several tests wait for a command to arrive, or connect
 * directly, to act at an exact step.
 */
#include "support/ScanRecorder.h"
#include "support/SimulatedInstrumentFixture.h"

#include "models/AbsorbanceMeasurement.h"
#include "models/EmissionMeasurement.h"
#include "models/ExcitationMeasurement.h"

#include "support/ReadTimeouts.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <stdexcept>

namespace {

// The anchor keeps out other events that merely contain the word.
QStringList dataEvents(const QStringList& events) {
    return events.filter(QRegularExpression("^data:"));
}

// The reads of the absorption detector the simulator has answered so far.
qsizetype absorptionReads(SimulatedInstrumentFixture& instrument) {
    // The background reading is included, so with single readings n points make n + 1 reads.
    return instrument.commandsStartingWith("<PD1 read").size();
}

} // namespace

// A positive step is turned to face the end, so 402 to 400 counts down. The end need not be hit:
// 5.5 / 2 is 2.75 steps, taken as 3, and the list runs past 405.5 to 406.
TEST(WavelengthList, FollowsArangeInDoublePrecision) {
    struct Case {
        double start, end, step;
        QList<double> expected;
    };
    const Case cases[] = {
        {400, 402, 1, {400, 401, 402}},
        {402, 400, 1, {402, 401, 400}},
        {400, 400, 1, {400}},
        {400, 405.5, 2, {400, 402, 404, 406}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wavelength_list(c.start, c.end, c.step), c.expected) << c.start << "-" << c.end;

    // Here 14.7 / 1.1 is 13.36 steps, taken as 13, so there are 14 points and the last lies just
    // below 400.
    const QList<double> fine = wavelength_list(385.3, 400, 1.1);
    ASSERT_EQ(fine.size(), 14);
    EXPECT_EQ(fine[1], 386.40000000000003);
    // Each point is the start plus a multiple of the step, not a running sum. The step is itself
    // what remains after adding it to the start and subtracting again, so its rounding is part of
    // the expected value.
    EXPECT_EQ(fine[13], 385.3 + 13 * ((385.3 + 1.1) - 385.3));
}

// A step far too small for the range would fill memory point by point; one so small that the
// count overflows used to give a single point. Both are refused, as is a step of 0.
TEST(WavelengthList, RefusesRangesWithoutASensibleNumberOfPoints) {
    struct Case {
        double start, end, step;
        const char* message;
    };
    // The first range has 300 / 1e-9 steps and one point more. For 1e-300 the count fits no
    // integer type, so the message shows it as a real. A step of 0 gives a division by zero, or 0
    // / 0 when start and end are equal, and has no count to show.
    const Case cases[] = {
        {400, 700, 1e-9,
         "A scan from 400.0 nm to 700.0 nm in steps of 1e-09 nm has 300000000001 "
         "points; at most 100000 are possible."},
        {400, 700, 1e-300,
         "A scan from 400.0 nm to 700.0 nm in steps of 1e-300 nm has 3e+302 "
         "points; at most 100000 are possible."},
        {700, 400, 0,
         "A scan from 700.0 nm to 400.0 nm in steps of 0.0 nm has no finite number "
         "of points."},
        {400, 400, 0,
         "A scan from 400.0 nm to 400.0 nm in steps of 0.0 nm has no finite number "
         "of points."},
        {std::nan(""), 400, 1,
         "A scan from nan nm to 400.0 nm in steps of 1.0 nm has no finite "
         "number of points."},
    };
    for (const Case& c : cases) {
        try {
            wavelength_list(c.start, c.end, c.step);
            ADD_FAILURE() << "expected a ValueError for step " << c.step;
        } catch (const ValueError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
    // The largest list allowed, and a step against the direction, which gives no points.
    EXPECT_EQ(wavelength_list(0, 99999, 1).size(), MAX_WAVELENGTH_POINTS);
    EXPECT_TRUE(wavelength_list(400, 700, -1).isEmpty());
}

TEST(ScanRoutine, OneRunReportsItsStagesInOrderAndLeavesTheInstrumentIdle) {
    SimulatedInstrumentFixture instrument;
    AbsorbanceMeasurement scan(instrument.device(), scanSettings("Absorbance", 400, 402));
    scan.measurement_index = 3;
    ScanRecorder recorder(scan);
    ASSERT_TRUE(recorder.runToEnd());

    // Comparing the whole list also proves that nothing else was reported, for example no warning.
    EXPECT_EQ(recorder.events,
              QStringList({"message:Measuring background count", "message:Initialising measurement",
                           "new", "message:Performing measurement", "data:400.0", "data:401.0",
                           "data:402.0", "spectrum:Absorbance 3", "finished"}));
    const SpectrumPtr spectrum = recorder.spectra.at(0);
    EXPECT_EQ(spectrum->wavelengths, QList<double>({400, 401, 402}));
    EXPECT_EQ(spectrum->counts.size(), 3);
    EXPECT_EQ(spectrum->index, 3);
    EXPECT_FALSE(spectrum->is_reference);
    EXPECT_TRUE(QRegularExpression("^#[0-9a-f]{6}$").match(spectrum->colour).hasMatch());
    // Without a reference the values are the counts themselves.
    ASSERT_EQ(spectrum->values.size(), 3);
    for (qsizetype i = 0; i < 3; ++i)
        EXPECT_EQ(spectrum->values[i], double(spectrum->counts[i]));

    // Background with the lights off, the start position, the light on, one direct move and one
    // reading per point, then lights off and home.
    const QStringList commands = instrument.commands();
    // Gives the first occurrence, or -1 if the command was not sent. A missing command would pass
    // on the left of a comparison, but all except the first also stand on the right of one, where
    // -1 fails; the first is checked again with the last three commands.
    const auto at = [&](const QString& command) { return commands.indexOf(command); };
    EXPECT_LT(at("<LS1 0>"), at("<LS2 0>"));
    EXPECT_LT(at("<LS2 0>"), at("<MC1 wavelength 400.0>"));
    EXPECT_LT(at("<MC1 wavelength 400.0>"), at("<LS1 100>"));
    EXPECT_LT(at("<LS1 100>"), at("<MC1 wavelengthd 400.0>"));
    EXPECT_EQ(instrument.commandsStartingWith("<MC1 wavelengthd").size(), 3);
    EXPECT_EQ(absorptionReads(instrument), 4);
    // The lights go off before the grating moves home.
    EXPECT_EQ(commands.mid(commands.size() - 3), QStringList({"<LS1 0>", "<LS2 0>", "<MC1 home>"}));
    EXPECT_EQ(instrument.lightPower(1), 0);
}

// This kind of instrument has no second light to switch, so even the commands that only turn it
// off must be left out. The first light is switched off twice, before the background and at the
// end.
TEST(ScanRoutine, ASpectrophotometerIsNeverSentTheUvLight) {
    SimulatedInstrumentFixture instrument(sim::InstrumentKind::Spectrophotometer);
    AbsorbanceMeasurement scan(instrument.device(), scanSettings("Absorbance", 400, 401));
    ScanRecorder recorder(scan);
    ASSERT_TRUE(recorder.runToEnd());
    EXPECT_EQ(recorder.spectra.size(), 1);
    EXPECT_TRUE(instrument.commandsStartingWith("<LS2").isEmpty());
    EXPECT_EQ(instrument.commandsStartingWith("<LS1 0>").size(), 2);
}

TEST(ScanRoutine, AStopWhileAPointIsMeasuredDiscardsThatPoint) {
    // Stopping while the n-th point of ten is read keeps the n-1 points before it.
    for (int stopAt : {4, 10}) {
        SimulatedInstrumentFixture instrument;
        // The reading of that point comes late: one background reading, then one per point.
        instrument.simulator().injectFault({.kind = sim::FaultKind::Late,
                                            .match = "PD1 read",
                                            .count = 1,
                                            .skip = stopAt,
                                            .delay = std::chrono::milliseconds(400)});
        AbsorbanceMeasurement scan(instrument.device(), scanSettings("Absorbance", 400, 409));
        ScanRecorder recorder(scan);
        recorder.start();
        // The command has arrived but its answer is held back for 400 ms, which leaves time to
        // stop inside the reading.
        ASSERT_TRUE(
            test_support::waitUntil([&] { return absorptionReads(instrument) == stopAt + 1; }));
        scan.setStop();
        ASSERT_TRUE(recorder.waitForFinish());

        EXPECT_EQ(dataEvents(recorder.events).size(), stopAt - 1) << stopAt;
        ASSERT_EQ(recorder.spectra.size(), 1);
        EXPECT_EQ(recorder.spectra[0]->wavelengths.size(), stopAt - 1);
        EXPECT_EQ(recorder.events.last(), "finished");
        EXPECT_EQ(instrument.lightPower(1), 0) << "the finishing steps still run";
    }
}

// The direct connection runs the slot on the scan's own thread, so the stop is set before the run
// takes its next step. A queued call could arrive after some points were measured. The light has
// been switched on by then, which is why the finishing steps still have to run.
TEST(ScanRoutine, AStopBeforeTheFirstPointGivesNoSpectrumButStillFinishes) {
    SimulatedInstrumentFixture instrument;
    AbsorbanceMeasurement scan(instrument.device(), scanSettings("Absorbance", 400, 409));
    ScanRecorder recorder(scan);
    // Asked while the run initialises: the start position and the light are still set.
    QObject::connect(
        scan.measurement_signals.get(), &MeasurementSignals::new_signal,
        scan.measurement_signals.get(), [&] { scan.setStop(); }, Qt::DirectConnection);
    ASSERT_TRUE(recorder.runToEnd());

    EXPECT_TRUE(dataEvents(recorder.events).isEmpty());
    EXPECT_TRUE(recorder.spectra.isEmpty());
    EXPECT_EQ(recorder.events.last(), "finished");
    EXPECT_TRUE(instrument.commands().contains("<LS1 100>"));
    EXPECT_TRUE(instrument.commandsStartingWith("<MC1 wavelengthd").isEmpty());
    EXPECT_EQ(instrument.commands().last(), "<MC1 home>");
}

TEST(ScanRoutine, AStopMadeBeforeThePoolStartsTheTaskHolds) {
    SimulatedInstrumentFixture instrument;
    AbsorbanceMeasurement scan(instrument.device(), scanSettings("Absorbance", 400, 409));
    ScanRecorder recorder(scan);
    scan.setStop(); // while the task still waits for a thread of the pool
    ASSERT_TRUE(recorder.runToEnd());

    // Nothing was switched on or moved, so there is nothing to undo: not even the lights-off and
    // home commands are sent. The finished signal must still come, as the owner waits for it.
    EXPECT_EQ(recorder.events, QStringList({"finished"}));
    EXPECT_TRUE(instrument.commands().isEmpty());
}

// Five reference counts do not fit ten points, so the scan asks. The answer must decide only about
// the reference; if going on also cleared the stop, closing the window would start a full scan.
TEST(ScanRoutine, AStopAskedForWhileTheReferenceQuestionIsOpenOutlivesAYes) {
    auto reference = std::make_shared<Spectrum>();
    reference->counts = QList<qint64>(5, 1000);
    SimulatedInstrumentFixture instrument;
    AbsorbanceMeasurement scan(instrument.device(), scanSettings("Absorbance", 400, 409),
                               reference);
    ScanRecorder recorder(scan);
    recorder.answer = [&] {
        scan.setStop(); // the window is being closed while the question is asked
        return true;
    };
    ASSERT_TRUE(recorder.runToEnd());

    EXPECT_TRUE(dataEvents(recorder.events).isEmpty());
    EXPECT_TRUE(recorder.spectra.isEmpty());
    EXPECT_EQ(recorder.events.last(), "finished");
}

TEST(ScanRoutine, AReferenceOfAnotherLengthIsAskedAboutOnce) {
    auto reference = std::make_shared<Spectrum>();
    reference->name = "Blank 1";
    // One count short of the 51 points from 400 to 450, the smallest mismatch.
    reference->counts = QList<qint64>(50, 1000);

    for (bool yes : {true, false}) {
        SimulatedInstrumentFixture instrument;
        AbsorbanceMeasurement scan(instrument.device(), scanSettings("Absorbance", 400, 450),
                                   reference);
        ScanRecorder recorder(scan);
        recorder.answer = [yes] { return yes; };
        ASSERT_TRUE(recorder.runToEnd());

        EXPECT_EQ(recorder.events.count("ref_warning"), 1);
        EXPECT_LT(recorder.events.indexOf("ref_warning"), recorder.events.indexOf("new"));
        if (yes) {
            ASSERT_EQ(recorder.spectra.size(), 1);
            const SpectrumPtr spectrum = recorder.spectra[0];
            // Going on means going on without the reference, so the values are plain counts and
            // the spectrum names no reference that was not used.
            EXPECT_EQ(spectrum->reference, nullptr);
            EXPECT_EQ(spectrum->counts.size(), 51);
            for (qsizetype i = 0; i < 51; ++i)
                ASSERT_EQ(spectrum->values[i], double(spectrum->counts[i]));
        } else {
            EXPECT_TRUE(recorder.spectra.isEmpty());
            EXPECT_TRUE(dataEvents(recorder.events).isEmpty());
            EXPECT_EQ(recorder.events.last(), "finished");
        }
    }
}

TEST(ScanRoutine, AFittingReferenceGivesAbsorbances) {
    // Only counts are filled in and the wavelengths stay empty, yet the scan does not ask: what
    // must fit is the number of counts.
    auto reference = std::make_shared<Spectrum>();
    reference->counts = {2000, 4000, 8000};
    reference->name = "Blank";
    SimulatedInstrumentFixture instrument;
    AbsorbanceMeasurement scan(instrument.device(), scanSettings("Absorbance", 400, 402),
                               reference);
    // The task reads only the copy it took when it was made: the listed reference may be
    // renamed or recoloured while the scan runs.
    reference->name = "Renamed";
    reference->colour = "#000000";
    ASSERT_NE(scan.referenceSnapshot(), nullptr);
    EXPECT_EQ(scan.referenceSnapshot()->name, "Blank");
    EXPECT_EQ(scan.referenceSnapshot()->counts, reference->counts);
    ScanRecorder recorder(scan);
    ASSERT_TRUE(recorder.runToEnd());
    EXPECT_FALSE(recorder.events.contains("ref_warning"));
    ASSERT_EQ(recorder.spectra.size(), 1);
    const SpectrumPtr spectrum = recorder.spectra[0];
    // Compares pointers. The result refers to the listed object, so a later new name shows there
    // too, while the calculation used the snapshot.
    EXPECT_EQ(spectrum->reference, reference); // the listed one, shared
    for (qsizetype i = 0; i < 3; ++i)
        EXPECT_EQ(spectrum->values[i], AbsorbanceMeasurement::calculateAbsorbance(
                                           spectrum->counts[i], reference->counts[i]));
}

TEST(ScanRoutine, PeriodicRunsStartOnlyWithinTheTotalDuration) {
    SimulatedInstrumentFixture instrument;
    // Runs of about 0.4 s, 0.3 s apart, within 1.2 s: they start at about 0 s and 0.7 s; a third
    // would start at about 1.4 s.
    MeasurementSettings settings = scanSettings("Absorbance", 400, 403);
    settings.delay = 0.1;
    settings.time_interval = 0.3;
    settings.total_duration = 1.2;
    AbsorbanceMeasurement scan(instrument.device(), settings);
    scan.measurement_index = 5;
    ScanRecorder recorder(scan);
    ASSERT_TRUE(recorder.runToEnd());

    ASSERT_EQ(recorder.spectra.size(), 2);
    EXPECT_EQ(recorder.spectra[0]->name, "Absorbance 5");
    EXPECT_EQ(recorder.spectra[1]->name, "Absorbance 6");
    // Each run measures its own background.
    EXPECT_EQ(recorder.events.count("message:Measuring background count"), 2);
    // Two runs used 5 and 6, so the index is left at the next free number.
    EXPECT_EQ(scan.measurement_index, 7);
    EXPECT_EQ(recorder.events.last(), "finished");
}

TEST(ScanRoutine, ACommunicationFailureKeepsThePointsMeasuredAsAnIncompleteSpectrum) {
    SimulatedInstrumentFixture instrument;
    // The detector stops answering at the third point, before and after the reconnection.
    instrument.simulator().injectFault(
        {.kind = sim::FaultKind::NoResponse, .match = "PD1 read", .count = -1, .skip = 3});
    AbsorbanceMeasurement scan(instrument.device(), scanSettings("Absorbance", 400, 409));
    scan.measurement_index = 4;
    ScanRecorder recorder(scan);
    // The main window searches the ports again on this signal: the port must be free by then.
    bool linkOpenAtError = true;
    QObject::connect(scan.measurement_signals.get(), &MeasurementSignals::comm_error_signal,
                     &recorder,
                     [&] { linkOpenAtError = scan.fluorometer->connection() != nullptr; });
    ASSERT_TRUE(recorder.runToEnd());

    EXPECT_FALSE(linkOpenAtError);
    EXPECT_EQ(dataEvents(recorder.events), QStringList({"data:400.0", "data:401.0"}));
    // The spectrum is delivered before the error, so the points are already with the owner when it
    // reacts to the failure.
    EXPECT_EQ(recorder.events.mid(recorder.events.size() - 3),
              QStringList({"spectrum:Absorbance 4 (incomplete)", "comm_error:ConnectionError",
                           "finished"}));
    ASSERT_EQ(recorder.spectra.size(), 1);
    const SpectrumPtr spectrum = recorder.spectra[0];
    EXPECT_TRUE(spectrum->incomplete);
    EXPECT_EQ(spectrum->wavelengths, QList<double>({400, 401}));
    EXPECT_EQ(spectrum->counts.size(), 2);
    EXPECT_EQ(spectrum->values.size(), 2);
    EXPECT_EQ(spectrum->index, 4);
    // The link is gone, so the finishing commands cannot reach the instrument: the light stays at
    // 100 and the grating is not homed.
    EXPECT_EQ(instrument.lightPower(1), 100);
    EXPECT_TRUE(instrument.commandsStartingWith("<MC1 home").isEmpty());
    EXPECT_TRUE(scan.isStopped());
}

TEST(ScanRoutine, AMonochromatorFallingSilentMidMoveEndsTheScanAsACommunicationFailure) {
    // What ends the wait for the silent monochromator: its time limit, or a stop asked for
    // while it waits (which must not wait for the limit, nor retry, nor home the grating).
    for (const bool stopDuringWait : {false, true}) {
        SimulatedInstrumentFixture instrument;
        AbsorbanceMeasurement scan(instrument.device(), scanSettings("Absorbance", 400, 409));
        scan.measurement_index = 2;
        shortenReadTimeouts(*scan.fluorometer, 0.3);
        // Only the first case shortens the motor's time limit. The second leaves it as it is, so
        // that the stop, not the limit, ends the wait.
        if (!stopDuringWait)
            scan.fluorometer->input_monochromator->set_motor_wait_limit(1.0);
        // Once the second point is in, the input monochromator takes the next move command and
        // then answers nothing more.
        std::atomic<qsizetype> pollsBefore{-1};
        QObject::connect(
            scan.measurement_signals.get(), &MeasurementSignals::data_signal,
            scan.measurement_signals.get(),
            [&](double wavelength, double) {
                if (wavelength != 401.0)
                    return;
                // The polls are counted before the fault is set, so any poll above this number
                // belongs to the third point. The one command skipped is that point's move; the
                // status polls after it get no answer. The direct connection puts the fault in
                // place before the scan sends the move.
                pollsBefore = instrument.commandsStartingWith("<MC1 motorstatus").size();
                instrument.simulator().injectFault(
                    {.kind = sim::FaultKind::Silent, .match = "MC1 ", .count = -1, .skip = 1});
            },
            Qt::DirectConnection);
        ScanRecorder recorder(scan);
        recorder.start();
        if (stopDuringWait) {
            // The first unanswered status poll of the third point is on its way.
            ASSERT_TRUE(test_support::waitUntil([&] {
                // Before the second point the value is -1, which any number of polls would exceed,
                // so the first condition holds the stop back until the fault is set. It is atomic
                // because the scan's thread writes it and this one reads it.
                return pollsBefore >= 0 &&
                       instrument.commandsStartingWith("<MC1 motorstatus").size() > pollsBefore;
            }));
            scan.setStop();
        }
        ASSERT_TRUE(recorder.waitForFinish(std::chrono::seconds(15))) << stopDuringWait;

        EXPECT_EQ(dataEvents(recorder.events), QStringList({"data:400.0", "data:401.0"}));
        // The two endings differ only in the error: a stopped wait counts as a lost connection, a
        // wait past its limit is reported as a ValueError. Both keep the two points.
        EXPECT_EQ(
            recorder.events.mid(recorder.events.size() - 3),
            QStringList({"spectrum:Absorbance 2 (incomplete)",
                         stopDuringWait ? "comm_error:ConnectionError" : "comm_error:ValueError",
                         "finished"}))
            << stopDuringWait;
        EXPECT_TRUE(instrument.commandsStartingWith("<MC1 home").isEmpty());
        EXPECT_EQ(scan.fluorometer->connection(), nullptr);
        if (stopDuringWait) {
            // Two moves for the finished points and one for the third; sending it again would make
            // four.
            EXPECT_EQ(instrument.commandsStartingWith("<MC1 wavelengthd").size(), 3)
                << "a stopped scan does not send the move again";
        }
    }
}

namespace {

// A scan whose wavelength list fails in a way that is not the instrument's.
class FailingScan : public AbsorbanceMeasurement {
public:
    using AbsorbanceMeasurement::AbsorbanceMeasurement;
    // A plain runtime_error is not one of the errors the scan treats as a communication failure,
    // so it takes the general path.
    QList<double> _getWavelengthList() override { throw std::runtime_error("plot item failed"); }
};

} // namespace

TEST(ScanRoutine, AFailureBeforeTheFirstPointLeavesNoSpectrum) {
    SimulatedInstrumentFixture instrument;
    // The background reading is answered, the first point's is not.
    instrument.simulator().injectFault(
        {.kind = sim::FaultKind::NoResponse, .match = "PD1 read", .count = -1, .skip = 1});
    AbsorbanceMeasurement scan(instrument.device(), scanSettings("Absorbance", 400, 409));
    ScanRecorder recorder(scan);
    ASSERT_TRUE(recorder.runToEnd());
    // Unlike a failure after some points, there is nothing to keep, so no incomplete spectrum is
    // reported.
    EXPECT_TRUE(recorder.spectra.isEmpty());
    EXPECT_EQ(recorder.events.mid(recorder.events.size() - 2),
              QStringList({"comm_error:ConnectionError", "finished"}));
}

TEST(ScanRoutine, AnyOtherFailureStillSwitchesOffHomesAndCloses) {
    SimulatedInstrumentFixture instrument;
    FailingScan scan(instrument.device(), scanSettings("Absorbance", 400, 402));
    ScanRecorder recorder(scan);
    ASSERT_TRUE(recorder.runToEnd());

    // The error is reported by its type and message, and the run still ends with the finished
    // signal.
    EXPECT_EQ(recorder.events.mid(recorder.events.size() - 2),
              QStringList({"unhandled:runtime_error", "finished"}));
    EXPECT_EQ(recorder.errors[0].message, "plot item failed");
    // The instrument still answers after this kind of failure, so the scan can leave it dark and
    // at home before it closes the link.
    EXPECT_EQ(instrument.commands().mid(instrument.commands().size() - 3),
              QStringList({"<LS1 0>", "<LS2 0>", "<MC1 home>"}));
    EXPECT_EQ(scan.fluorometer->connection(), nullptr);
}

TEST(ScanRoutine, ExcitationHomesTheOutputMonochromatorThenTheInput) {
    SimulatedInstrumentFixture instrument;
    MeasurementSettings settings = scanSettings("Fluorescence Excitation", 400, 401);
    settings.measure_wavelength = 520.0;
    ExcitationMeasurement scan(instrument.device(), settings);
    ScanRecorder recorder(scan);
    ASSERT_TRUE(recorder.runToEnd());
    ASSERT_EQ(recorder.spectra.size(), 1);

    // The input grating goes to the start of the range and the output grating to the fixed
    // measuring wavelength. At the end the output goes home first, and the input only after the
    // lights are off.
    const QStringList commands = instrument.commands();
    EXPECT_LT(commands.indexOf("<MC1 wavelength 400.0>"),
              commands.indexOf("<MC2 wavelength 520.0>"));
    // One background reading and two points, all on the second detector.
    EXPECT_EQ(instrument.commandsStartingWith("<PD2 read").size(), 3);
    EXPECT_EQ(commands.mid(commands.size() - 4),
              QStringList({"<MC2 home>", "<LS1 0>", "<LS2 0>", "<MC1 home>"}));
}

// The output grating moves and the first one is left where it is, so only the output is homed at
// the end. The chosen light gets the power from the settings, here 40 on the second one.
TEST(ScanRoutine, EmissionScansTheOutputMonochromatorUnderTheChosenLight) {
    SimulatedInstrumentFixture instrument;
    MeasurementSettings settings = scanSettings("Fluorescence Emission", 500, 501);
    settings.light_source = 2;
    settings.light_power = 40;
    EmissionMeasurement scan(instrument.device(), settings);
    ScanRecorder recorder(scan);
    ASSERT_TRUE(recorder.runToEnd());
    ASSERT_EQ(recorder.spectra.size(), 1);

    const QStringList commands = instrument.commands();
    EXPECT_TRUE(commands.contains("<LS2 40>"));
    EXPECT_EQ(instrument.commandsStartingWith("<MC2 wavelengthd").size(), 2);
    EXPECT_TRUE(instrument.commandsStartingWith("<MC1 wavelength").isEmpty());
    EXPECT_EQ(commands.mid(commands.size() - 3), QStringList({"<LS1 0>", "<LS2 0>", "<MC2 home>"}));
}

TEST(ScanRoutine, EveryPointReadsTheDetectorAveragingTimesAccumulationTimes) {
    SimulatedInstrumentFixture instrument;
    MeasurementSettings settings = scanSettings("Absorbance", 400, 401);
    settings.averaging = 3;
    settings.accumulation = 2;
    AbsorbanceMeasurement scan(instrument.device(), settings);
    ScanRecorder recorder(scan);
    ASSERT_TRUE(recorder.runToEnd());
    // Each measurement takes 3 * 2 = 6 readings. The background is measured with the same settings
    // as the points, so there are three measurements and 18 readings.
    EXPECT_EQ(absorptionReads(instrument), 3 * 6) << "background and two points";
}

// The fault brings up the error signal early, and the owner lets go of the task inside that slot.
// The pool has to keep the task alive until it has sent its last signal.
TEST(ScanRoutine, TheOwnerMayDropATaskOnAnySignalAndStillHearsTheRest) {
    SimulatedInstrumentFixture instrument;
    instrument.simulator().injectFault(
        {.kind = sim::FaultKind::NoResponse, .match = "PD1 read", .count = -1, .skip = 1});
    std::shared_ptr<BaseMeasurement> scan = std::make_shared<AbsorbanceMeasurement>(
        instrument.device(), scanSettings("Absorbance", 400, 409));
    // Neither this pointer nor the next keeps its object alive, so the wait below can see when
    // both the task and its signals object are gone.
    const std::weak_ptr<BaseMeasurement> task = scan;
    const QPointer<MeasurementSignals> signalsObject = scan->measurement_signals.get();
    QStringList events;
    QObject receiver;
    QObject::connect(scan->measurement_signals.get(), &MeasurementSignals::comm_error_signal,
                     &receiver, [&] {
                         events << "comm_error";
                         // Drops the owner's reference while the task may still be running; the
                         // finished signal must arrive regardless.
                         scan.reset();
                     });
    QObject::connect(scan->measurement_signals.get(), &MeasurementSignals::finished_signal,
                     &receiver, [&] { events << "finished"; });
    start_task(*QThreadPool::globalInstance(), scan);
    ASSERT_TRUE(test_support::waitUntil([&] {
        // Deferred deletions are handled only by an event loop at the right level or when asked
        // for by type, as here. Without this line the signals object might outlive the wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return task.expired() && signalsObject.isNull();
    }));
    // The task posts its last signal before it lets go of itself, so it is queued by now; the
    // wait above may have ended before delivering it.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(events, QStringList({"comm_error", "finished"}));
}

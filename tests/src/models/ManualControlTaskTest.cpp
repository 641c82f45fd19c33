/*
 * Exercises ManualControlTask against a simulated instrument, checking both the signals it reports
 * and the commands that reach the instrument. ControlFixture starts the worker on the global
 * thread pool; its signals come back queued to the test thread and are kept as texts in events,
 * while the command log comes from the instrument. State that must hold from the beginning is set
 * before start(), and so are injected faults. After that a test waits for an event or a command
 * before its next step, because a newly queued operation replaces one the worker has not yet taken
 * up.
 */
#include "support/SimulatedInstrumentFixture.h"

#include "TavrelCommon/TextForm.h"
#include "models/ManualControlTask.h"

#include "support/ReadTimeouts.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// A control worker on a simulated instrument, with what it reported, as short texts in the
// order the GUI thread received them: "comm_error:ConnectionError", "pd_error_absorb:...",
// "absorb", "emit", "mc_wave_input:450.0", "white:50", "uv:20", "paused", "finished".
class ControlFixture : public QObject {
public:
    explicit ControlFixture(sim::InstrumentKind kind = sim::InstrumentKind::Spectrofluorometer)
        : instrument(kind) {
        const TavrelFluorometerDetails details = instrument.device();
        std::shared_ptr<Spectrophotometer> device;
        // The device class must match the simulated instrument, since the worker decides from it
        // which operations and detectors exist.
        if (details.is_photometer)
            device = std::make_shared<Spectrophotometer>(details.address);
        else
            device = std::make_shared<Spectrofluorometer>(details.address);
        worker = std::make_shared<ManualControlTask>(device);
        ControlSignals* s = worker->control_signals.get();
        // Passing this as context matters: the worker emits from a pool thread, so Qt queues each
        // call to the thread of the fixture and events is touched on that thread alone. The price
        // is that nothing arrives until the test thread processes events.
        connect(s, &ControlSignals::comm_error, this,
                [this](const ErrorInfo& e) { events << "comm_error:" + e.kind; });
        connect(s, &ControlSignals::pd_error_absorb, this,
                [this](const QString& text) { events << "pd_error_absorb:" + text; });
        connect(s, &ControlSignals::pd_error_emit, this,
                [this](const QString& text) { events << "pd_error_emit:" + text; });
        // The count is dropped here, so tests can tell how many readings came but not their
        // values; a test that needs the values connects its own slot.
        connect(s, &ControlSignals::pd_read_absorb, this, [this](int) { events << "absorb"; });
        connect(s, &ControlSignals::pd_read_emit, this, [this](int) { events << "emit"; });
        connect(s, &ControlSignals::mc_wave_input, this,
                [this](double w) { events << "mc_wave_input:" + format_real(w); });
        connect(s, &ControlSignals::mc_wave_output, this,
                [this](double w) { events << "mc_wave_output:" + format_real(w); });
        connect(s, &ControlSignals::white_light_power, this,
                [this](int p) { events << QString("white:%1").arg(p); });
        connect(s, &ControlSignals::uv_light_power, this,
                [this](int p) { events << QString("uv:%1").arg(p); });
        connect(s, &ControlSignals::paused, this, [this] { events << "paused"; });
        connect(s, &ControlSignals::finished, this, [this] { events << "finished"; });
    }
    // Stops and waits in the destructor body, before the members go, so a test that left early
    // through a failed ASSERT cannot leave a worker running against a destroyed instrument. The
    // null check is needed because one test resets worker itself.
    ~ControlFixture() override {
        if (worker)
            worker->setStop();
        QThreadPool::globalInstance()->waitForDone();
    }

    void start() { start_task(*QThreadPool::globalInstance(), worker); }
    // Compares whole texts, so the argument must be complete: "white:50" is found, "white:" is
    // not. The result is false if the event has not come before the wait runs out, hence the
    // ASSERT_TRUE around most calls.
    bool waitFor(const QString& event) {
        return test_support::waitUntil([&] { return events.contains(event); });
    }
    // Waits until the worker has left the pool, then lets queued signals arrive.
    void waitForEnd() {
        // Blocks the test thread, so the queued signals are still undelivered when it returns. The
        // condition below never holds and therefore uses up its full 50 ms, during which they
        // arrive. A worker that does not end by itself must be told to stop first, or this call
        // does not return.
        QThreadPool::globalInstance()->waitForDone();
        test_support::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    }
    // What the instrument got after the worker opened the link.
    QStringList commands() { return instrument.commands(); }

    // Declared before worker and so destroyed after it: the device never outlives the instrument
    // it talks to.
    SimulatedInstrumentFixture instrument;
    std::shared_ptr<ManualControlTask> worker;
    QStringList events;
};

} // namespace

TEST(ManualControlTask, APauseDropsThePendingOperation) {
    ControlFixture fixture;
    fixture.worker->setFunction(&ManualControlTask::changeInputWavelength, 450.0);
    // Both requests are in place before the worker starts, so its first look at them finds the
    // operation and the pause together. It must leave with "paused" alone: no "finished", and no
    // command for the wavelength.
    fixture.worker->setPause();
    fixture.start();
    fixture.waitForEnd();
    EXPECT_EQ(fixture.events, QStringList({"paused"}));
    EXPECT_TRUE(fixture.commands().isEmpty());
}

TEST(ManualControlTask, StopWinsOverPause) {
    ControlFixture fixture;
    fixture.worker->setPause();
    // The stop comes after the pause but before start(), so the worker sees both at once and must
    // report "finished" without "paused".
    fixture.worker->setStop();
    fixture.start();
    fixture.waitForEnd();
    EXPECT_EQ(fixture.events, QStringList({"finished"}));
}

TEST(ManualControlTask, RunsOperationsAndReportsWhatTheyDid) {
    ControlFixture fixture;
    fixture.start();
    // Each operation is awaited before the next is queued; without the wait the next could replace
    // it unrun. Wavelength 0.0 is a valid target and must be reported like any other.
    fixture.worker->setFunction(&ManualControlTask::changeInputWavelength, 0.0);
    ASSERT_TRUE(fixture.waitFor("mc_wave_input:0.0"));
    fixture.worker->setFunction(&ManualControlTask::setWhiteLightPower, 50);
    ASSERT_TRUE(fixture.waitFor("white:50"));
    fixture.worker->setFunction(&ManualControlTask::setUVLightPower, 20);
    ASSERT_TRUE(fixture.waitFor("uv:20"));
    fixture.worker->setFunction(&ManualControlTask::inputMonochromatorOff);
    // Switching the monochromator off is not followed through an event here, so the command log
    // shows when it has run. Stopping earlier could end the worker before it took the operation
    // up.
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return fixture.instrument.commandsStartingWith("<MC1 goto 10000>").size() >= 1; }));
    fixture.worker->setStop();
    ASSERT_TRUE(fixture.waitFor("finished"));

    const QStringList commands = fixture.commands();
    EXPECT_TRUE(commands.contains("<MC1 wavelength 0.0>"));
    // A light power is set first and then read back, so the set command has to stand before the
    // query in the log.
    EXPECT_LT(commands.indexOf("<LS1 50>"), commands.indexOf("<LS1?>"));
    EXPECT_LT(commands.indexOf("<LS2 20>"), commands.indexOf("<LS2?>"));
    EXPECT_EQ(fixture.instrument.lightPower(1), 50);
}

TEST(ManualControlTask, OnlyTheLastOfTwoQueuedOperationsRuns) {
    ControlFixture fixture;
    // The worker is busy with a slow detector reading while both are queued.
    fixture.instrument.simulator().injectFault({.kind = sim::FaultKind::Late,
                                                .match = "PD1 read",
                                                .count = 1,
                                                .skip = 0,
                                                .delay = std::chrono::milliseconds(300)});
    fixture.worker->set_pd_absorb_on(true);
    fixture.start();
    // Waiting until the read command is in the log puts the worker inside the 300 ms delay. Were
    // the operations queued earlier, it could take up the 450 nm move before the 500 nm one
    // replaced it.
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return !fixture.instrument.commandsStartingWith("<PD1 read").isEmpty(); }));
    fixture.worker->setFunction(&ManualControlTask::changeInputWavelength, 450.0);
    fixture.worker->setFunction(&ManualControlTask::changeInputWavelength, 500.0);
    ASSERT_TRUE(fixture.waitFor("mc_wave_input:500.0"));
    fixture.worker->setStop();
    ASSERT_TRUE(fixture.waitFor("finished"));

    // The replaced move must leave no trace on either side: no report to the GUI and no command on
    // the link.
    EXPECT_FALSE(fixture.events.contains("mc_wave_input:450.0"));
    EXPECT_TRUE(fixture.instrument.commandsStartingWith("<MC1 wavelength 450").isEmpty());
}

TEST(ManualControlTask, FluorometerOnlyOperationsDoNothingOnASpectrophotometer) {
    ControlFixture fixture(sim::InstrumentKind::Spectrophotometer);
    // The emission detector is switched on as well, so the polling loop is tested along with the
    // operations: it must not try to read a detector this instrument lacks.
    fixture.worker->set_pd_emit_on(true);
    fixture.start();
    fixture.worker->setFunction(&ManualControlTask::changeOutputWavelength, 500.0);
    // An operation that does nothing gives no event to wait for, so a fixed 60 ms lets the worker
    // take it up. Without the pause the next setFunction would replace it and it would go
    // untested.
    const auto drain = [&] {
        test_support::waitUntil([] { return false; }, std::chrono::milliseconds(60));
    };
    drain();
    fixture.worker->setFunction(&ManualControlTask::outputMonochromatorOff);
    drain();
    fixture.worker->setFunction(&ManualControlTask::setUVLightPower, 30);
    drain();
    fixture.worker->setFunction(&ManualControlTask::getUVLightPower);
    drain();
    fixture.worker->setFunction(&ManualControlTask::emitPdAutoBaseline);
    drain();
    fixture.worker->setFunction(&ManualControlTask::emitPdToggleTempCompensation, true);
    drain();
    fixture.worker->setStop();
    ASSERT_TRUE(fixture.waitFor("finished"));
    EXPECT_EQ(fixture.events, QStringList({"finished"}));
    EXPECT_TRUE(fixture.commands().isEmpty());
}

TEST(ManualControlTask, AnUnreadableReadingStopsOnlyThatDetector) {
    ControlFixture fixture;
    fixture.instrument.simulator().injectFault(
        {.kind = sim::FaultKind::Unreadable, .match = "PD1 read", .count = 1});
    fixture.worker->set_pd_absorb_on(true);
    fixture.worker->set_pd_emit_on(true);
    fixture.start();
    // Three emission readings show that the loop goes on after the absorption reading failed,
    // rather than just finishing the pass it was in.
    ASSERT_TRUE(test_support::waitUntil([&] { return fixture.events.count("emit") >= 3; }));
    fixture.worker->setStop();
    ASSERT_TRUE(fixture.waitFor("finished"));

    EXPECT_EQ(fixture.events.first(), "pd_error_absorb:No response from absorption photodetector");
    EXPECT_EQ(fixture.events.count("absorb"), 0);
    // The worker clears the switch itself after the failure. That is why no "absorb" follows,
    // although the fault applies to one reading only, and why a caller must switch the detector on
    // again to resume.
    EXPECT_FALSE(fixture.worker->pd_absorb_on());
    EXPECT_FALSE(fixture.events.contains("comm_error:ValueError"));
}

TEST(ManualControlTask, ADetectorWithNoResponseEndsTheWorker) {
    ControlFixture fixture;
    fixture.instrument.simulator().injectFault(
        {.kind = sim::FaultKind::NoResponse, .match = "PD2 read"});
    fixture.worker->set_pd_emit_on(true);
    fixture.start();
    // No stop is requested: the wait returns because the worker ends by itself. Unlike an
    // unreadable answer, a missing one counts as a lost connection and is reported through
    // comm_error, then "finished".
    fixture.waitForEnd();
    EXPECT_EQ(fixture.events, QStringList({"comm_error:ConnectionError", "finished"}));
}

TEST(ManualControlTask, AFailedOperationReportsOnlyTheFailure) {
    ControlFixture fixture;
    fixture.instrument.simulator().injectFault(
        {.kind = sim::FaultKind::InvalidCommand, .match = "MC1 wavelength"});
    fixture.worker->setFunction(&ManualControlTask::changeInputWavelength, 450.0);
    fixture.start();
    fixture.waitForEnd();
    // Neither "mc_wave_input:450.0" nor "finished" may follow. This differs from a failed detector
    // reading, where "finished" comes after the error.
    EXPECT_EQ(fixture.events, QStringList({"comm_error:ValueError"}));
}

TEST(ManualControlTask, AStopEndsTheMoveOfAMonochromatorThatFellSilentAtItsNextPoll) {
    ControlFixture fixture;
    // Every unanswered poll lasts until its read time-out, so a short one keeps the test quick.
    shortenReadTimeouts(*fixture.worker->device, 0.3);
    // The move command is taken, then the input monochromator answers nothing more.
    fixture.instrument.simulator().injectFault(
        {.kind = sim::FaultKind::Silent, .match = "MC1 ", .count = -1, .skip = 1});
    const auto statusPolls = [&] {
        return fixture.instrument.commandsStartingWith("<MC1 motorstatus").size();
    };
    fixture.worker->setFunction(&ManualControlTask::changeInputWavelength, 450.0);
    fixture.start();
    // A second poll proves that the worker keeps asking after a silent answer, so the stop lands
    // in the middle of the wait for the motor.
    ASSERT_TRUE(test_support::waitUntil([&] { return statusPolls() >= 2; }));
    const qsizetype pollsAtStop = statusPolls();
    fixture.worker->setStop();
    fixture.waitForEnd();

    // One further poll is allowed, because the worker may send it between the count above and its
    // next look at the stop request.
    EXPECT_LE(statusPolls() - pollsAtStop, 1);
    // The move failed: the worker ends as after any failed operation, without a wavelength.
    EXPECT_EQ(fixture.events, QStringList({"comm_error:ConnectionError"}));
}

TEST(ManualControlTask, APortThatCannotBeOpenedReportsOnlyTheFailure) {
    auto device = std::make_shared<Spectrophotometer>("/nonexistent/port");
    ManualControlTask worker(device);
    QStringList events;
    QObject::connect(worker.control_signals.get(), &ControlSignals::comm_error,
                     [&](const ErrorInfo& e) { events << e.kind; });
    QObject::connect(worker.control_signals.get(), &ControlSignals::finished,
                     [&] { events << "finished"; });
    // Called directly on the test thread, so the slots run during the call and events is complete
    // on return; no pool or waiting is needed.
    worker.run();
    EXPECT_EQ(events, QStringList({"SerialPortError"}));
}

TEST(ManualControlTask, AFailureIsReportedWithTheLinkClosedAndTheOwnerMayDropTheWorkerThen) {
    struct Case {
        const char* name;
        sim::Fault fault;
        bool operation; // queue an operation, or read the absorption detector
        QStringList events;
    };
    const Case cases[] = {
        {"failed operation",
         {.kind = sim::FaultKind::InvalidCommand, .match = "MC1 wavelength"},
         true,
         {"comm_error:ValueError"}},
        {"detector without response",
         {.kind = sim::FaultKind::NoResponse, .match = "PD1 read"},
         false,
         {"comm_error:ConnectionError", "finished"}},
    };
    for (const Case& c : cases) {
        ControlFixture fixture;
        fixture.instrument.simulator().injectFault(c.fault);
        if (c.operation)
            fixture.worker->setFunction(&ManualControlTask::changeInputWavelength, 450.0);
        else
            fixture.worker->set_pd_absorb_on(true);
        // Weak pointers observe the task and its device without keeping them alive; a shared_ptr
        // here would make the expiry checks below fail.
        const std::weak_ptr<ManualControlTask> task = fixture.worker;
        const std::weak_ptr<Spectrophotometer> device = fixture.worker->device;
        const QPointer<ControlSignals> signalsObject = fixture.worker->control_signals.get();
        // Starts as true, so the test also fails if the error slot never runs.
        bool linkOpenAtError = true;
        // What a presenter does: forget the worker as soon as it reports the failure.
        QObject::connect(fixture.worker->control_signals.get(), &ControlSignals::comm_error,
                         &fixture, [&] {
                             // The link has to be examined before the reset, which may drop the
                             // last reference to the task. This slot was connected after the
                             // fixture's own, so the error text is already in events.
                             linkOpenAtError = fixture.worker->device->connection() != nullptr;
                             fixture.worker.reset();
                         });
        fixture.start();
        ASSERT_TRUE(test_support::waitUntil([&] {
            // Delivers pending deleteLater requests on each pass, so that a signals object
            // released that way can disappear while the test waits.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return task.expired() && signalsObject.isNull();
        })) << c.name;
        EXPECT_FALSE(linkOpenAtError) << c.name;
        EXPECT_TRUE(device.expired()) << c.name;
        // The signals already on their way still arrive.
        EXPECT_EQ(fixture.events, c.events) << c.name;
    }
}

TEST(ManualControlTask, ALateReadingDoesNotShiftTheAnswersThatFollow) {
    ControlFixture fixture;
    // Short read time-outs on every sub-device, so on the shared link the worker opens.
    auto* device = dynamic_cast<Spectrofluorometer*>(fixture.worker->device.get());
    ASSERT_TRUE(device);
    // The casts give the list a single element type, as the sub-devices are of different classes.
    for (SerialDevice* sub : {static_cast<SerialDevice*>(device->input_monochromator.get()),
                              static_cast<SerialDevice*>(device->absorption_detector.get()),
                              static_cast<SerialDevice*>(device->output_monochromator.get()),
                              static_cast<SerialDevice*>(device->emission_detector.get())})
        sub->set_read_timeout(0.5);
    QList<int> counts;
    QObject::connect(fixture.worker->control_signals.get(), &ControlSignals::pd_read_absorb,
                     &fixture, [&](int count) { counts << count; });
    // The answer takes 700 ms against a time-out of 500 ms, so it arrives about 200 ms after the
    // worker has given up on it and must not be taken as the reply to a later command.
    fixture.instrument.simulator().injectFault({.kind = sim::FaultKind::Late,
                                                .match = "PD1 read",
                                                .count = 1,
                                                .skip = 0,
                                                .delay = std::chrono::milliseconds(700)});
    fixture.worker->setFunction(&ManualControlTask::setWhiteLightPower, 37);
    fixture.worker->set_pd_absorb_on(true);
    fixture.start();
    ASSERT_TRUE(fixture.waitFor("pd_error_absorb:No response from absorption photodetector"));
    // The late reading arrives while the light is set and read back.
    fixture.worker->setFunction(&ManualControlTask::setWhiteLightPower, 38);
    ASSERT_TRUE(fixture.waitFor("white:38"));
    // The failed reading switched the detector off, so it is switched on again to see whether
    // later counts are still paired with their own commands.
    fixture.worker->set_pd_absorb_on(true);
    ASSERT_TRUE(test_support::waitUntil([&] { return counts.size() >= 5; }));
    fixture.worker->setFunction(&ManualControlTask::getWhiteLightPower);
    // The first "white:38" came from setting the power, the second must come from this query.
    // Answers shifted by one would put a detector count in its place.
    ASSERT_TRUE(test_support::waitUntil([&] { return fixture.events.count("white:38") == 2; }));
    fixture.worker->setStop();
    ASSERT_TRUE(fixture.waitFor("finished"));

    EXPECT_EQ(fixture.events.count("white:37"), 1);
    for (const int count : counts)
        EXPECT_GT(count, 100000); // a count of the lit detector, never a light's echo
    // Joining the texts turns this into a substring search, which finds comm_error with any kind;
    // contains on the list would need the exact text.
    EXPECT_FALSE(fixture.events.join(' ').contains("comm_error"));
    EXPECT_EQ(fixture.instrument.lightPower(1), 38);
}

/*
 * Drives a session through its states and checks the state and the signals that follow. The main
 * test brings a fresh session to one of the starts, makes one request on it and compares the
 * result with a table whose rows follow the list of starts and whose columns follow the list of
 * requests, so the three must keep the same order. The later tests run longer sequences, where
 * several requests wait at once or a grant is answered from inside its own slot. Events are read
 * straight after the call that causes them, so the signals have to arrive synchronously.
 */
#include "models/InstrumentSession.h"

#include "support/QStringPrinting.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using State = InstrumentSession::State;

namespace {

// A session whose signals are written down as short words, in order.
struct Recorded {
    // The slots capture this, so a recorder has to stay where it was built; its QObject member
    // already rules out copying. They take no arguments and so drop the lease that a grant
    // carries.
    Recorded() {
        QObject::connect(&session, &InstrumentSession::readingGranted,
                         [this] { events << "reading"; });
        QObject::connect(&session, &InstrumentSession::manualGranted,
                         [this] { events << "manual"; });
        QObject::connect(&session, &InstrumentSession::scanGranted, [this] { events << "scan"; });
        QObject::connect(&session, &InstrumentSession::searchGranted,
                         [this] { events << "search"; });
        // A scan yields two words: this one when the request is accepted, "scan" when the port is
        // granted. A scan that has to wait shows only the first.
        QObject::connect(&session, &InstrumentSession::scanRequested,
                         [this] { events << "scanRequested"; });
        QObject::connect(&session, &InstrumentSession::handOverRequested,
                         [this] { events << "handOver"; });
        QObject::connect(&session, &InstrumentSession::disconnected,
                         [this] { events << "disconnected"; });
    }
    // Gives back the lease that is current at the moment of the call, so it plays whichever holder
    // has the port. While a hand-over is pending that is still the old holder. On a free session
    // it changes nothing.
    void releaseHolder() { session.release(session.lease()); }

    InstrumentSession session;
    QStringList events;
};

using Step = std::function<void(Recorded&)>;

// The states a request may meet, each reached the way the program reaches it.
struct Start {
    const char* name;
    // Runs on a fresh recorder; the signals it causes are discarded before the request under test.
    Step reach;
    // Checked after reach has run. Three starts share HandingOver, because the state alone does
    // not tell who is leaving or what waits.
    State state;
};

// The position in this list is the row in outcomes(), so a start added or moved here needs the
// same change there.
const std::vector<Start>& starts() {
    static const std::vector<Start> all = {
        {"Free", [](Recorded&) {}, State::Free},
        {"ReadingState", [](Recorded& r) { r.session.connectInstrument(); }, State::ReadingState},
        {"Manual",
         [](Recorded& r) {
             r.session.connectInstrument();
             // Connecting grants the reading first; giving up that lease is what brings manual
             // control.
             r.releaseHolder();
         },
         State::Manual},
        {"HandingOverToAScan",
         [](Recorded& r) {
             r.session.connectInstrument();
             r.releaseHolder();
             r.session.requestScan();
         },
         State::HandingOver},
        {"HandingOverFromTheReadingToAScan",
         [](Recorded& r) {
             r.session.connectInstrument();
             // The reading is still the holder here. Unlike manual control it gets no "handOver"
             // for a scan, which simply waits for the reading to end.
             r.session.requestScan();
         },
         State::HandingOver},
        {"HandingOverToADisconnection",
         [](Recorded& r) {
             r.session.connectInstrument();
             r.releaseHolder();
             // The disconnection stays pending until manual control gives up its lease, so the
             // state is not yet Free.
             r.session.disconnectInstrument();
         },
         State::HandingOver},
        {"Scanning",
         [](Recorded& r) {
             r.session.connectInstrument();
             r.releaseHolder();
             r.session.requestScan();
             r.releaseHolder(); // the manual-control task has paused
         },
         State::Scanning},
    };
    return all;
}

struct Request {
    const char* name;
    Step make;
};

// The position here is the column in outcomes(). "scanEnds" passes no lease and has an effect only
// while a scan holds the port, whereas "release" ends any current holder. "staleRelease" offers a
// lease 100 above the current one, which must be ignored in every state.
const std::vector<Request>& requests() {
    static const std::vector<Request> all = {
        {"connect", [](Recorded& r) { r.session.connectInstrument(); }},
        {"disconnect", [](Recorded& r) { r.session.disconnectInstrument(); }},
        {"manual", [](Recorded& r) { r.session.requestManual(); }},
        {"scan", [](Recorded& r) { r.session.requestScan(); }},
        {"scanEnds", [](Recorded& r) { r.session.releaseScan(); }},
        {"search", [](Recorded& r) { r.session.requestSearch(); }},
        {"release", [](Recorded& r) { r.releaseHolder(); }},
        {"staleRelease", [](Recorded& r) { r.session.release(r.session.lease() + 100); }},
        {"fail", [](Recorded& r) { r.session.fail(r.session.lease()); }},
    };
    return all;
}

// The events are compared in order, and an empty list demands that no signal came at all.
struct RequestOutcome {
    State state;
    QStringList events;
};

// What each request does in each state: rows are the starts above, columns the requests.
const std::vector<std::vector<RequestOutcome>>& outcomes() {
    using S = State;
    // To read an entry, take row 2 (Manual) and column 3 (scan): the state becomes HandingOver,
    // with "scanRequested" before "handOver". In the last column, a failure removes the holder and
    // the connection, yet a waiting scan is still granted. In the last row, a disconnection is
    // reported at once while the scan keeps the port, and a scan that ends with the instrument
    // still connected leads back to Manual.
    static const std::vector<std::vector<RequestOutcome>> table = {
        // Free, nothing connected
        {{S::ReadingState, {"reading"}},
         {S::Free, {}},
         {S::Free, {}},
         {S::Scanning, {"scanRequested", "scan"}},
         {S::Free, {}},
         {S::Free, {"search"}},
         {S::Free, {}},
         {S::Free, {}},
         {S::Free, {}}},
        // ReadingState
        {{S::HandingOver, {"handOver"}},
         {S::HandingOver, {"handOver"}},
         {S::ReadingState, {}},
         {S::HandingOver, {"scanRequested"}},
         {S::ReadingState, {}},
         {S::ReadingState, {}},
         {S::Manual, {"manual"}},
         {S::ReadingState, {}},
         {S::Free, {"disconnected"}}},
        // Manual
        {{S::HandingOver, {"handOver"}},
         {S::HandingOver, {"handOver"}},
         {S::Manual, {}},
         {S::HandingOver, {"scanRequested", "handOver"}},
         {S::Manual, {}},
         {S::Manual, {}},
         {S::Manual, {"manual"}},
         {S::Manual, {}},
         {S::Free, {"disconnected"}}},
        // HandingOver to a scan
        {{S::HandingOver, {"handOver"}},
         {S::HandingOver, {"handOver"}},
         {S::HandingOver, {}},
         {S::HandingOver, {}},
         {S::HandingOver, {}},
         {S::HandingOver, {}},
         {S::Scanning, {"scan"}},
         {S::HandingOver, {}},
         {S::Scanning, {"disconnected", "scan"}}},
        // HandingOver from the reading to a scan
        {{S::HandingOver, {"handOver"}},
         {S::HandingOver, {"handOver"}},
         {S::HandingOver, {}},
         {S::HandingOver, {}},
         {S::HandingOver, {}},
         {S::HandingOver, {}},
         {S::Scanning, {"scan"}},
         {S::HandingOver, {}},
         {S::Scanning, {"disconnected", "scan"}}},
        // HandingOver to a disconnection
        {{S::HandingOver, {}},
         {S::HandingOver, {}},
         {S::HandingOver, {}},
         {S::HandingOver, {"scanRequested", "handOver"}},
         {S::HandingOver, {}},
         {S::HandingOver, {}},
         {S::Free, {"disconnected"}},
         {S::HandingOver, {}},
         {S::Free, {"disconnected"}}},
        // Scanning
        {{S::Scanning, {}},
         {S::Scanning, {"disconnected"}},
         {S::Scanning, {}},
         {S::Scanning, {}},
         {S::Manual, {"manual"}},
         {S::Scanning, {}},
         {S::Manual, {"manual"}},
         {S::Scanning, {}},
         {S::Free, {"disconnected"}}},
    };
    return table;
}

} // namespace

TEST(InstrumentSession, EveryRequestInEveryState) {
    // Both size checks are assertions, since the loops index the table by the positions of the
    // other two lists and would run past its end.
    ASSERT_EQ(outcomes().size(), starts().size());
    for (std::size_t s = 0; s < starts().size(); ++s) {
        ASSERT_EQ(outcomes()[s].size(), requests().size());
        for (std::size_t q = 0; q < requests().size(); ++q) {
            const Start& start = starts()[s];
            const Request& request = requests()[q];
            SCOPED_TRACE(std::string(start.name) + " x " + request.name);
            // A new session for every pair, 7 starts by 9 requests, so no request sees what an
            // earlier one left behind.
            Recorded r;
            start.reach(r);
            // Stops the test if the start was not reached, since the outcome would then belong to
            // another state.
            ASSERT_EQ(r.session.state(), start.state);
            r.events.clear();
            request.make(r);
            EXPECT_EQ(r.session.state(), outcomes()[s][q].state);
            EXPECT_EQ(r.events, outcomes()[s][q].events);
        }
    }
}

// What waits is served once the port is free, and a disconnection is reported exactly once,
// also when the holder's link fails while it is pending.
TEST(InstrumentSession, WaitingRequestsAreServedOnceThePortIsFree) {
    {
        SCOPED_TRACE("a search waits for the disconnection");
        Recorded r;
        r.session.connectInstrument();
        // Gives no signal while the reading holds the port, but is remembered: the release below
        // reports the disconnection first and grants the search after it.
        r.session.requestSearch();
        r.session.disconnectInstrument();
        r.events.clear();
        r.releaseHolder();
        EXPECT_EQ(r.events, (QStringList{"disconnected", "search"}));
        // The session is no longer connected, so asking again must not add a second report.
        r.session.disconnectInstrument();
        EXPECT_EQ(r.events.count("disconnected"), 1);
    }
    {
        SCOPED_TRACE("a failure while a disconnection and a scan wait");
        Recorded r;
        r.session.connectInstrument();
        r.releaseHolder();
        r.session.requestScan();
        r.session.disconnectInstrument();
        r.events.clear();
        // Ends manual control with two things pending. The failure itself settles the
        // disconnection, so it is reported once, and the scan then gets the port without a
        // connection.
        r.session.fail(r.session.lease());
        EXPECT_EQ(r.events, (QStringList{"disconnected", "scan"}));
        EXPECT_FALSE(r.session.isConnected());
        // With no connection left, the end of the scan leads to Free and not back to Manual.
        r.session.releaseScan();
        EXPECT_EQ(r.session.state(), State::Free);
        EXPECT_EQ(r.events.count("disconnected"), 1);
    }
    {
        SCOPED_TRACE("a scan during a reading, then manual control");
        Recorded r;
        r.session.connectInstrument();
        // Kept because lease() changes once the scan is granted; the second release below must
        // offer the old one.
        const InstrumentSession::Lease reading = r.session.lease();
        r.session.requestScan();
        EXPECT_FALSE(r.session.requestManual()) << "no operation while a scan waits";
        r.session.release(reading);
        r.session.release(reading); // twice: the second is stale
        EXPECT_EQ(r.session.state(), State::Scanning);
        r.session.releaseScan();
        EXPECT_EQ(r.events, (QStringList{"reading", "scanRequested", "scan", "manual"}));
        // The connection outlived the scan, so manual operation is allowed again.
        EXPECT_TRUE(r.session.requestManual());
    }
    {
        SCOPED_TRACE("connecting again while the previous disconnection is pending");
        Recorded r;
        r.session.connectInstrument();
        r.releaseHolder();
        r.session.disconnectInstrument();
        r.session.connectInstrument();
        // Cleared after the second connection, so only what the release brings is compared: a new
        // reading, with no "disconnected" before it.
        r.events.clear();
        r.releaseHolder();
        EXPECT_EQ(r.events, QStringList{"reading"}) << "the new connection supersedes it";
    }
}

// A holder may answer its grant at once (a scan that finds nothing to do ends in its grant's
// slot); the session serves the next request after it.
TEST(InstrumentSession, AGrantAnsweredInItsOwnSlot) {
    Recorded r;
    // Connected after the recorder's own slot, and Qt calls slots in the order of connection, so
    // "scan" is written down before this release brings "manual".
    QObject::connect(&r.session, &InstrumentSession::scanGranted, &r.session,
                     [&r](InstrumentSession::Lease lease) { r.session.release(lease); });
    QList<State> states;
    QObject::connect(&r.session, &InstrumentSession::stateChanged,
                     [&states](State state) { states << state; });
    r.session.connectInstrument();
    r.releaseHolder();
    r.session.requestScan();
    // Manual control's release grants the scan, whose slot releases its own lease before this call
    // has returned; the session is re-entered here.
    r.releaseHolder();
    EXPECT_EQ(r.events,
              (QStringList{"reading", "manual", "scanRequested", "handOver", "scan", "manual"}));
    EXPECT_EQ(r.session.state(), State::Manual);
    // Scanning has to be reported, and before Manual, even though the scan ends within its own
    // grant.
    EXPECT_EQ(states, (QList<State>{State::ReadingState, State::Manual, State::HandingOver,
                                    State::Scanning, State::Manual}));
}

/*
 * Shares one serial port between a state reading, manual control and a scan. Requests set waiting
 * flags; _serveWaiting hands out the port while it is free, and _grant gives each turn a fresh
 * lease number. A holder ends its turn through release or fail, which serves whatever waits next.
 * Signals are emitted from inside these calls, so the fields are updated before each emit and a
 * directly connected slot may call back in.
 */
#include "InstrumentSession.h"

#include <utility>

InstrumentSession::InstrumentSession(QObject* parent) : QObject(parent) {
    qRegisterMetaType<InstrumentSession::Lease>("InstrumentSession::Lease");
}

InstrumentSession::State InstrumentSession::state() const {
    switch (holder_) {
    case Holder::None:
        return State::Free;
    case Holder::Scan:
        return State::Scanning;
    case Holder::Reader:
    case Holder::Manual:
        break;
    }
    // A waiting search is left out, because it does not ask the holder to let go.
    if (scan_waiting_ || disconnect_pending_ || reading_waiting_)
        return State::HandingOver;
    return holder_ == Holder::Reader ? State::ReadingState : State::Manual;
}

void InstrumentSession::connectInstrument() {
    const bool reconnecting = connected_;
    connected_ = true;
    reading_waiting_ = true;
    // A new connection supersedes a disconnection not reported yet: the user has connected again.
    disconnect_pending_ = false;
    // After disconnectInstrument a reader or manual holder has already been asked to let go, so
    // only a reconnection without one asks here.
    if (holder_ == Holder::None)
        _serveWaiting();
    else if (reconnecting && holder_ != Holder::Scan)
        emit handOverRequested();
    _notify();
}

void InstrumentSession::disconnectInstrument() {
    if (!connected_)
        return;
    connected_ = false;
    reading_waiting_ = false;
    if (holder_ == Holder::Scan) {
        // The scan ends on its own; manual control holds nothing meanwhile.
        emit disconnected();
        _notify();
        return;
    }
    disconnect_pending_ = true;
    if (holder_ == Holder::None)
        _serveWaiting();
    else
        emit handOverRequested();
    _notify();
}

bool InstrumentSession::requestManual() {
    if (holder_ == Holder::None)
        _serveWaiting();
    // A waiting reading is served before manual control, so this can be false although the call
    // has just granted the port.
    return state() == State::Manual;
}

void InstrumentSession::requestScan() {
    if (isScanWanted())
        return;
    scan_waiting_ = true;
    emit scanRequested();
    if (holder_ == Holder::None)
        _serveWaiting();
    else if (holder_ == Holder::Manual)
        emit handOverRequested(); // the reader lets go on its own when it is done
    _notify();
}

void InstrumentSession::releaseScan() {
    if (holder_ == Holder::Scan)
        release(lease_);
}

void InstrumentSession::requestSearch() {
    search_waiting_ = true;
    if (holder_ == Holder::None)
        _serveWaiting();
}

void InstrumentSession::release(Lease lease) {
    // A late release carries an older number and so cannot free the port under its present holder.
    if (lease == 0 || lease != lease_)
        return;
    holder_ = Holder::None;
    lease_ = 0;
    _serveWaiting();
    _notify();
}

void InstrumentSession::fail(Lease lease) {
    if (lease == 0 || lease != lease_)
        return;
    // The connection is over: its disconnection is reported as the port comes free.
    reading_waiting_ = false;
    // If disconnectInstrument ran earlier, connected_ is already false and the disconnection is
    // not reported twice.
    if (std::exchange(connected_, false))
        disconnect_pending_ = true;
    release(lease);
}

void InstrumentSession::_grant(Holder holder) {
    holder_ = holder;
    lease_ = ++last_lease_;
    _notify();
}

void InstrumentSession::_serveWaiting() {
    // Every signal below may call back into the session; each pass looks again.
    while (holder_ == Holder::None) {
        if (disconnect_pending_) {
            disconnect_pending_ = false;
            _notify();
            emit disconnected();
            continue;
        }
        if (scan_waiting_) {
            scan_waiting_ = false;
            _grant(Holder::Scan);
            emit scanGranted(lease_);
            return;
        }
        if (connected_) {
            if (std::exchange(reading_waiting_, false)) {
                _grant(Holder::Reader);
                emit readingGranted(lease_);
            } else {
                _grant(Holder::Manual);
                emit manualGranted(lease_);
            }
            return;
        }
        if (search_waiting_) {
            search_waiting_ = false;
            emit searchGranted();
            continue;
        }
        return;
    }
}

void InstrumentSession::_notify() {
    const State now = state();
    if (now == notified_)
        return;
    // Stored before the emit, so that a nested call from a slot compares with the new state.
    notified_ = now;
    emit stateChanged(now);
}

#pragma once

#include <QObject>

#include <cstdint>

// Who holds the connected instrument's serial port. Only one task at a time may have it open:
// the reading of the instrument's state after a connection, the manual-control task, or a scan.
// The presenters ask for the port and are granted it through a signal carrying a lease; the
// holder gives the lease back with release() once its link is closed, or with fail() when the
// link failed. A request that cannot be granted at once waits, and the holder is asked to let go
// (handOverRequested); while it does, the session is HandingOver.
//
// When the port comes free, what waits is served in this order: a pending disconnection is
// reported (disconnected), a waiting scan gets the port (scanGranted, also when the instrument
// went meanwhile, so that the scan can end), then the connected instrument's state is read
// (readingGranted) or manual control takes the port (manualGranted), and with no instrument
// connected a waiting device search may run (searchGranted). Manual control holds the port
// whenever nothing else wants it.
//
// Lives on the GUI thread; every call and signal is on that thread.
class InstrumentSession : public QObject {
    Q_OBJECT

public:
    enum class State { Free, ReadingState, Manual, HandingOver, Scanning };
    Q_ENUM(State)
    enum class Holder { None, Reader, Manual, Scan };
    // Names one grant of the port; 0 is none.
    using Lease = std::uint64_t;

    explicit InstrumentSession(QObject* parent = nullptr);

    State state() const;
    Holder holder() const { return holder_; }
    // The lease of the holder, 0 while the port is free.
    Lease lease() const { return lease_; }
    // An instrument is connected and its disconnection has not been asked for.
    bool isConnected() const { return connected_; }
    // A scan waits for the port or holds it: manual control keeps off.
    bool isScanWanted() const { return scan_waiting_ || holder_ == Holder::Scan; }

    // An instrument was connected: its state is read first, then manual control takes the port.
    void connectInstrument();
    // The instrument is disconnected: `disconnected` follows once the reader or the manual-control
    // task has closed the port, at once when neither holds it. Reported once per connection.
    void disconnectInstrument();
    // Manual control wants the port for an operation; true when it holds it (granted at once when
    // the port is free and an instrument connected), false while a scan wants it or nothing is
    // connected.
    bool requestManual();
    // A scan wants the port; a second request while one waits or runs changes nothing.
    void requestScan();
    // The running scan has ended and closed its link.
    void releaseScan();
    // A device search wants every port closed: granted once nothing is connected and no task
    // holds the port.
    void requestSearch();
    // The holder of `lease` has closed its link; a lease that no longer holds the port is ignored.
    void release(Lease lease);
    // The holder of `lease` lost its link: the port is free and the connection over.
    void fail(Lease lease);

signals:
    void readingGranted(InstrumentSession::Lease lease);
    void manualGranted(InstrumentSession::Lease lease);
    void scanGranted(InstrumentSession::Lease lease);
    void searchGranted();
    // A scan has asked for the port: manual control stops reading and locks its controls.
    void scanRequested();
    // The holder is asked to close its link: a scan or a disconnection waits for the port.
    void handOverRequested();
    void disconnected();
    void stateChanged(InstrumentSession::State state);

private:
    void _grant(Holder holder);
    // Serves what waits while the port is free.
    void _serveWaiting();
    void _notify();

    Holder holder_ = Holder::None;
    Lease lease_ = 0;
    Lease last_lease_ = 0;
    bool connected_ = false;
    bool reading_waiting_ = false;
    bool scan_waiting_ = false;
    bool search_waiting_ = false;
    bool disconnect_pending_ = false;
    State notified_ = State::Free;
    bool scan_wanted_notified_ = false;
};

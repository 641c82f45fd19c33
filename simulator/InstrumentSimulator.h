#pragma once

#include "SimulatedInstrument.h"
#include "SimulatedSample.h"

#include <QByteArray>
#include <QSerialPort>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace sim {

// USB identity under which the simulated instrument is listed, as the real one is.
constexpr quint16 SIMULATED_VENDOR_ID = 0x1209;
constexpr quint16 SIMULATED_PRODUCT_ID = 0x0101;

// Realistic: every reply waits for its bytes at 115200 baud and for the hardware (motor travel,
// detector integration, homing, zeroing). None: replies come at once; a motor move then shows
// its phases 1, 2, 3 and 0 on successive status polls.
enum class TimingMode { Realistic, None };

enum class FaultKind {
    NoResponse,       // "<MC2 no response>": the addressed sub-device is not there
    InvalidCommand,   // "<MC1 invalid command>": the command is rejected
    Unreadable,       // the reply holds bytes that are not UTF-8
    Partial,          // only the first half of the reply, no line end
    Silent,           // no reply at all
    Late,             // the right reply, after `delay`
    Hangup,           // no reply: the link hangs up as with dropLink(LinkDrop::Hangup) and comes
                      // back by itself after `delay` (zero: only on restoreLink())
    Split,            // the first half of the reply, the rest (with the line end) after `delay`
    MixedCaseInvalid, // "<MC1 Invalid Command>": rejected, in the case some firmware uses
    ExtraBracket,     // the reply with a second closing bracket: "<LS1 50>>"
    Empty,            // "<>": brackets and nothing between them
    Overlong,         // the reply padded to a line of 8 KiB, longer than any reply can be
    BadValue,         // the values replaced by "abc": "<serial abc>", "<firmware abc>"
    ForeignPrefix,    // the reply as another sub-device would give it: MC1 and MC2, PD1 and PD2
                      // swapped; a controller reply gets "MC1 "
    EndlessMove,      // a monochromator whose motor never stops: status polls answer 2 and speed
                      // polls the running speed; other commands are carried out
};

// A fault hits commands whose text between the brackets starts with `match` ("MC2 ",
// "PD1 read", "LS1"; empty: every command): it lets `skip` of them through, then hits `count`
// of them (negative: every one until cleared). The device still carries out a command whose
// reply is unreadable, partial, silent or late; "no response" and "invalid command" leave it
// undone.
//
// A hang-up at a chosen command, say the 20th detector reading, followed by the link's return
// a few seconds later, is how a scan's reconnection is exercised:
//   simulator.injectFault({FaultKind::Hangup, "PD1 read", 1, 19, std::chrono::seconds(2)});
struct Fault {
    FaultKind kind = FaultKind::Silent;
    QByteArray match;
    int count = -1;
    int skip = 0;
    std::chrono::milliseconds delay{12000};
};

// How the link drops. Silent: the port stays but nothing answers, and what the client sends
// meanwhile is lost. Hangup: the pseudo-terminal closes (a client holding it gets an
// input/output error), the port path disappears and the port leaves the port listing;
// restoreLink() serves a fresh pseudo-terminal at the same path, which a client reopens.
// Stall: the port stops taking bytes (as with flow control held off), so a client's write waits
// and runs into its write time-out; replies still flow. Busy: another program holds the port, so
// an open is refused (the hold is taken as any program takes it: while no client has the port).
// restoreLink() ends each of them.
enum class LinkDrop { Silent, Hangup, Stall, Busy };

struct SimulatorOptions {
    InstrumentKind kind = InstrumentKind::Spectrofluorometer;
    TimingMode timing = TimingMode::None;
    SimulatedSample sample = SimulatedSample::clearCuvette();
    std::optional<std::uint64_t> seed; // noise seed; none: a random one
    bool homed = false;                // monochromators already homed at start
    bool register_port = true;         // list the port with the simulated USB identity
    // Identity: what "<device?>" and "<serial?>" answer (none: the kind's own), and the USB
    // product ID the port is listed with.
    std::optional<QByteArray> product_id;
    std::optional<long long> serial_number;
    quint16 usb_product_id = SIMULATED_PRODUCT_ID;
};

// A simulated instrument served on a pseudo-terminal from a thread of its own, from
// construction until stop() or destruction. Clients open slavePath() as a serial port: a stable
// path (a link to the current pseudo-terminal's slave) that stays the same across a hang-up.
// Every member is thread-safe.
class InstrumentSimulator {
public:
    explicit InstrumentSimulator(const SimulatorOptions& options = {}); // throws std::system_error
    ~InstrumentSimulator();
    InstrumentSimulator(const InstrumentSimulator&) = delete;
    InstrumentSimulator& operator=(const InstrumentSimulator&) = delete;

    // One call for the program and for tests.
    static std::unique_ptr<InstrumentSimulator>
    start(InstrumentKind kind = InstrumentKind::Spectrofluorometer,
          TimingMode timing = TimingMode::None);

    void stop();
    bool isRunning() const;
    QString slavePath() const;
    InstrumentKind kind() const { return kind_; }
    // The port as another process names it in LUMIVANE_EXTRA_PORTS: "path:1209:0101".
    QString extraPortEntry() const;

    void setSample(const SimulatedSample& sample);
    void setSample(SampleKind kind) { setSample(SimulatedSample::preset(kind)); }
    void setTimingMode(TimingMode timing);
    TimingMode timingMode() const;
    void setNoiseSeed(std::uint64_t seed);

    // Time the hardware would have spent on everything served so far.
    std::chrono::duration<double> instrumentTime() const;

    void injectFault(const Fault& fault);
    void clearFaults();
    void dropLink(LinkDrop how);
    void restoreLink();

    // The frames received, oldest first ("<MC1 wavelength?>"); not those sent to a dropped link.
    // Past 100000 frames the oldest tenth is dropped.
    QStringList commandLog() const;
    void clearCommandLog();
    // Waits until the log holds at least `count` frames; false after the time-out.
    bool waitForCommands(qsizetype count, std::chrono::milliseconds timeout) const;

    // Runs f on the instrument under the simulator's lock: for tests that look at or set its state.
    void withInstrument(const std::function<void(SimulatedInstrument&)>& f);

private:
    struct Link;
    enum class LinkState { Up, Silent, HungUp, Stalled, Busy };

    void _serve(std::stop_token stop);
    void _serveFrame(const QByteArray& frame, const std::stop_token& stop);
    std::optional<Fault> _takeFault(const QByteArray& content);
    void _applyLinkRequest();
    bool _linkChangePending() const;
    void _openLink();
    void _closeLink();
    // Ends a stall or a busy hold (when one is in force).
    void _releaseLink();
    double _wallSeconds() const;
    bool _sleepUntil(std::chrono::steady_clock::time_point when, const std::stop_token& stop);

    const InstrumentKind kind_;
    const bool register_port_;
    const quint16 usb_product_id_;
    const std::chrono::steady_clock::time_point started_;
    QString directory_;
    QString path_;

    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    SimulatedInstrument instrument_;
    TimingMode timing_;
    double wall_offset_ = 0.0; // instrument time minus wall time, in realistic timing
    std::vector<Fault> faults_;
    QStringList log_;
    LinkState link_state_ = LinkState::Up;
    std::optional<LinkState> link_request_;
    std::optional<std::chrono::steady_clock::time_point> restore_at_; // after a Hangup fault
    std::unique_ptr<Link> link_;
    std::unique_ptr<QSerialPort> busy_holder_; // the other program's hold while Busy
    std::jthread thread_;
};

} // namespace sim

/*
 * Serves a simulated instrument on a pseudo-terminal, so that a client can open it like a serial
 * port. A serving thread reads the client's bytes, cuts them into frames, runs each frame on the
 * instrument, bends the answer when an injected fault matches, and writes it back at once or when
 * the instrument's clock says it is due. mutex_ guards the instrument, faults, command log, timing
 * and link state shared with callers. Callers do not touch a running link themselves: they post a
 * request, wake the thread through changed_ and wait until it has been handled.
 */
#include "InstrumentSimulator.h"

#include "PseudoTerminal.h"
#include "SimulatorCommand.h"

#include "TavrelCommon/Logging.h"
#include "TavrelSerial/PortListing.h"

#include <QDir>
#include <QScopeGuard>

#include <cerrno>
#include <random>
#include <system_error>
#include <unistd.h>

namespace sim {

namespace {

// Ten bits a byte (start, eight data, stop) at 115200 baud.
constexpr double BYTE_TIME = 10.0 / 115200.0;
// Also bounds how late the serving thread sees a request while it reads the terminal, since
// changed_ does not wake that read.
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(20);
constexpr auto WRITE_TIMEOUT = std::chrono::seconds(1);
// Longer than WRITE_TIMEOUT, because a reply being written holds up the serving thread before it
// can take the request.
constexpr auto LINK_REQUEST_TIMEOUT = std::chrono::seconds(2);
constexpr qsizetype COMMAND_LOG_LIMIT = 100000;

const Logger& logger() {
    static const Logger instance = get_logger("simulator.InstrumentSimulator");
    return instance;
}

// Filler bytes that the Overlong fault adds to a reply inside its brackets.
constexpr qsizetype OVERLONG_LINE = 8192;

// The sub-device that answers in another's place.
QByteArray foreignPrefix(const QByteArray& content) {
    // Swaps the number and keeps the rest, so "MC1 speed 3" becomes "MC2 speed 3".
    for (const auto& [own, other] : {std::pair<QByteArray, QByteArray>{"MC1 ", "MC2 "},
                                     {"MC2 ", "MC1 "},
                                     {"PD1 ", "PD2 "},
                                     {"PD2 ", "PD1 "}})
        if (content.startsWith(own))
            return other + content.mid(own.size());
    // Content without one of the four prefixes gets one it should not have.
    return "MC1 " + content;
}

// The line sent for `content` (the text between the brackets) under the fault.
QByteArray faultyReply(FaultKind kind, const QByteArray& content,
                       const std::optional<SimulatorCommand>& command) {
    // The Partial fault halves this whole line, ending included: "<abc>\r\n" has 7 bytes, so 3 are
    // sent, "<ab".
    const QByteArray reply = '<' + content + ">\r\n";
    switch (kind) {
    case FaultKind::Unreadable:
        // These three bytes cannot occur in valid UTF-8; the brackets stay in place, so the line
        // is still framed correctly.
        return '<' + content + " \xff\xfe\xc0>\r\n";
    case FaultKind::Partial:
        return reply.left(reply.size() / 2);
    // An empty reply makes _serveFrame send nothing; for Hangup it returns even earlier, after
    // posting the link change.
    case FaultKind::Silent:
    case FaultKind::Hangup:
        return {};
    case FaultKind::ExtraBracket:
        return '<' + content + ">>\r\n";
    case FaultKind::Empty:
        return "<>\r\n";
    case FaultKind::Overlong:
        return '<' + content + ' ' + QByteArray(OVERLONG_LINE, 'x') + ">\r\n";
    case FaultKind::BadValue:
        // Keeps the prefix and name of the command so that the value alone is wrong; a frame that
        // did not parse gives "<abc>".
        return '<' + (command ? command->replyPrefix() + command->name + ' ' : QByteArray()) +
               "abc>\r\n";
    case FaultKind::ForeignPrefix:
        return '<' + foreignPrefix(content) + ">\r\n";
    // The other kinds have already changed the content, or change the timing or splitting of the
    // line later in _serveFrame.
    default:
        return reply;
    }
}

// A motor that never stops: what its status and speed polls answer.
std::optional<QByteArray> endlessMoveAnswer(const SimulatorCommand& command) {
    // No value means that the instrument's real answer stands, as for commands that are not
    // queries.
    if (!command.sub_device.startsWith("MC") || !command.query)
        return std::nullopt;
    if (command.name == "motorstatus")
        return command.replyPrefix() + "motorstatus 2";
    if (command.name == "speed")
        return command.replyPrefix() + "speed " +
               real_text(SimulatedMonochromator::DEFAULT_MAX_SPEED);
    return std::nullopt;
}

} // namespace

// Terminal and reader live and die together, so a link opened after a hangup starts without half a
// line from the old one.
struct InstrumentSimulator::Link {
    PseudoTerminal terminal;
    CommandReader reader;
};

// The thread starts last, because it uses the members and the open link from its first moment;
// until then no lock is needed.
InstrumentSimulator::InstrumentSimulator(const SimulatorOptions& options)
    : kind_(options.kind), register_port_(options.register_port),
      usb_product_id_(options.usb_product_id), started_(std::chrono::steady_clock::now()),
      instrument_(options.kind, options.seed ? *options.seed : std::random_device{}()),
      timing_(options.timing) {
    // mkdtemp writes the chosen name over the X characters, hence the writable buffer. A directory
    // of its own keeps simulators running side by side from sharing a path.
    QByteArray pattern = QDir::temp().filePath("lumivane-sim-XXXXXX").toLocal8Bit();
    if (!mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    directory_ = QString::fromLocal8Bit(pattern);
    // A symbolic link to the terminal's real name, so clients keep one path even when a reopened
    // terminal gets another name.
    path_ = directory_ + "/tty";

    instrument_.setSample(options.sample);
    // setIdentity takes both values at once, so the one not given in the options is filled in.
    if (options.product_id || options.serial_number)
        instrument_.setIdentity(options.product_id.value_or(instrument_.productId()),
                                options.serial_number.value_or(INSTRUMENT_SERIAL_NUMBER));
    instrument_.clock().poll_driven_motion = options.timing == TimingMode::None;
    for (int number : {1, 2}) {
        if (auto* monochromator = instrument_.monochromator(number); monochromator && options.homed)
            monochromator->setHomed(true);
    }
    // The destructor does not run when a constructor throws, so the directory has to be removed
    // here.
    try {
        _openLink();
    } catch (...) {
        QDir(directory_).removeRecursively();
        throw;
    }
    thread_ = std::jthread([this](std::stop_token stop) { _serve(stop); });
    log_message(logger(), "Simulated instrument serving on " + path_);
}

InstrumentSimulator::~InstrumentSimulator() {
    stop();
}

std::unique_ptr<InstrumentSimulator> InstrumentSimulator::start(InstrumentKind kind,
                                                                TimingMode timing) {
    SimulatorOptions options;
    options.kind = kind;
    options.timing = timing;
    return std::make_unique<InstrumentSimulator>(options);
}

// A second call finds no joinable thread and returns, so the destructor may follow an explicit
// stop. The thread must be joined before the link closes, as it reads link_ without the mutex.
void InstrumentSimulator::stop() {
    if (!thread_.joinable())
        return;
    thread_.request_stop();
    changed_.notify_all();
    thread_.join();
    std::lock_guard lock(mutex_);
    _closeLink();
    QDir(directory_).removeRecursively();
}

bool InstrumentSimulator::isRunning() const {
    return thread_.joinable();
}

QString InstrumentSimulator::slavePath() const {
    return path_;
}

// Both ids are written as four hexadecimal digits, padded with zeros: 0x4a1 becomes "04a1".
QString InstrumentSimulator::extraPortEntry() const {
    return QString("%1:%2:%3")
        .arg(path_)
        .arg(SIMULATED_VENDOR_ID, 4, 16, QChar('0'))
        .arg(usb_product_id_, 4, 16, QChar('0'));
}

void InstrumentSimulator::setSample(const SimulatedSample& sample) {
    std::lock_guard lock(mutex_);
    instrument_.setSample(sample);
}

void InstrumentSimulator::setTimingMode(TimingMode timing) {
    std::lock_guard lock(mutex_);
    // Setting the same mode again must not move the offset: the clock lags behind the wall between
    // commands, and that idle time would be lost.
    if (timing == timing_)
        return;
    timing_ = timing;
    instrument_.clock().poll_driven_motion = timing == TimingMode::None;
    // Lets the clock go on from its present value. With the clock at 50 s and 20 s on the wall the
    // offset is 30, so at 21 s on the wall the instrument reads 51 s.
    wall_offset_ = instrument_.clock().now - _wallSeconds();
}

TimingMode InstrumentSimulator::timingMode() const {
    std::lock_guard lock(mutex_);
    return timing_;
}

void InstrumentSimulator::setNoiseSeed(std::uint64_t seed) {
    std::lock_guard lock(mutex_);
    instrument_.setNoiseSeed(seed);
}

// Reads the clock without advancing it, so with realistic timing it stays at the value the last
// command left.
std::chrono::duration<double> InstrumentSimulator::instrumentTime() const {
    std::lock_guard lock(mutex_);
    return std::chrono::duration<double>(instrument_.clock().now);
}

// Appended at the end: when several faults match a command, the one injected first is tried first.
void InstrumentSimulator::injectFault(const Fault& fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(fault);
}

void InstrumentSimulator::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

// Returns once the serving thread has taken the request, or after the timeout. The thread holds
// the mutex from taking it to finishing it, so a caller woken earlier still sees the finished
// change. A change that fails also counts as handled and leaves a warning in the log.
void InstrumentSimulator::dropLink(LinkDrop how) {
    std::unique_lock lock(mutex_);
    if (!thread_.joinable())
        return;
    switch (how) {
    case LinkDrop::Silent:
        link_request_ = LinkState::Silent;
        break;
    case LinkDrop::Hangup:
        link_request_ = LinkState::HungUp;
        break;
    case LinkDrop::Stall:
        link_request_ = LinkState::Stalled;
        break;
    case LinkDrop::Busy:
        link_request_ = LinkState::Busy;
        break;
    }
    // Cancels the return planned by an earlier Hangup fault, which would otherwise undo this drop.
    restore_at_.reset();
    changed_.notify_all();
    changed_.wait_for(lock, LINK_REQUEST_TIMEOUT, [this] { return !link_request_; });
}

void InstrumentSimulator::restoreLink() {
    std::unique_lock lock(mutex_);
    if (!thread_.joinable())
        return;
    link_request_ = LinkState::Up;
    restore_at_.reset();
    changed_.notify_all();
    changed_.wait_for(lock, LINK_REQUEST_TIMEOUT, [this] { return !link_request_; });
}

QStringList InstrumentSimulator::commandLog() const {
    std::lock_guard lock(mutex_);
    // A list of its own: a shared one would let the serving thread grow the log's buffer while the
    // caller still reads it (Qt decides to detach on a relaxed read of the share count).
    return QStringList(log_.cbegin(), log_.cend());
}

void InstrumentSimulator::clearCommandLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

// Counts the entries now in the log, so clearCommandLog starts the count afresh. When it returns
// true the last counted command has been processed, but its reply may not have been sent yet.
bool InstrumentSimulator::waitForCommands(qsizetype count,
                                          std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return log_.size() >= count; });
}

// The mutex is held while f runs, so the serving thread stalls at its next lock; a reference kept
// beyond the call is no longer protected.
void InstrumentSimulator::withInstrument(const std::function<void(SimulatedInstrument&)>& f) {
    std::lock_guard lock(mutex_);
    f(instrument_);
}

// Measured on the steady clock, so a change of the system's time does not shift due times.
double InstrumentSimulator::_wallSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

void InstrumentSimulator::_openLink() {
    link_ = std::make_unique<Link>();
    // A leftover entry at the path would make symlink fail, so it is removed first.
    const QByteArray path = path_.toLocal8Bit();
    ::unlink(path.constData());
    if (::symlink(link_->terminal.slaveName().toLocal8Bit().constData(), path.constData()) != 0) {
        link_.reset();
        throw std::system_error(errno, std::generic_category(), "symlink");
    }
    // Announced after the path exists, so a port listing does not offer one that cannot be opened
    // yet.
    if (register_port_)
        register_virtual_port({path_, SIMULATED_VENDOR_ID, usb_product_id_});
}

void InstrumentSimulator::_closeLink() {
    if (!link_)
        return;
    if (register_port_)
        unregister_virtual_port(path_);
    ::unlink(path_.toLocal8Bit().constData());
    link_.reset();
}

// Undoes what the old state holds. It relies on link_state_ still being the old value, so it must
// run before the new one is stored.
void InstrumentSimulator::_releaseLink() {
    if (link_state_ == LinkState::Stalled && link_)
        link_->terminal.setStalled(false);
    if (busy_holder_) {
        busy_holder_->close();
        busy_holder_.reset();
    }
}

// Runs on the serving thread with mutex_ held.
void InstrumentSimulator::_applyLinkRequest() {
    // A waiting request goes first: a Hangup fault posts the drop and the restore time together,
    // and the link must go down before it comes back, however short the delay.
    if (restore_at_ && std::chrono::steady_clock::now() >= *restore_at_ && !link_request_) {
        restore_at_.reset();
        link_request_ = LinkState::Up;
    }
    if (!link_request_)
        return;
    const LinkState wanted = *link_request_;
    link_request_.reset();
    try {
        // Noted before the state changes. Input left over from the silent time is discarded, so
        // that it cannot be answered late or join the next command.
        const bool silent = link_state_ == LinkState::Silent;
        _releaseLink();
        if (wanted == LinkState::HungUp) {
            _closeLink();
        } else if (wanted == LinkState::Up && link_state_ == LinkState::HungUp) {
            _openLink();
        } else if (wanted == LinkState::Up && link_ && silent) {
            link_->terminal.discardInput();
            link_->reader.clear();
        } else if (wanted == LinkState::Stalled && link_) {
            link_->terminal.setStalled(true);
        } else if (wanted == LinkState::Busy) {
            // Held as another program holds a port: its lock refuses any further open.
            busy_holder_ = std::make_unique<QSerialPort>(path_);
            if (!busy_holder_->open(QIODevice::WriteOnly)) {
                // Copied before the port that supplies the text is destroyed.
                const QString reason = busy_holder_->errorString();
                busy_holder_.reset();
                throw std::runtime_error(reason.toStdString());
            }
        }
        link_state_ = wanted;
        log_message(logger(), "Link state changed on " + path_);
    } catch (const std::exception& failure) {
        // An exception leaving the thread would end the program, so a failed change is logged and
        // serving goes on.
        log_warning(logger(), QString("Link change failed: %1").arg(failure.what()));
    }
    changed_.notify_all();
}

bool InstrumentSimulator::_linkChangePending() const {
    std::lock_guard lock(mutex_);
    return link_request_.has_value();
}

// The result tells of link requests alone: a stop ends the wait too, yet gives true unless a
// request is pending. That is why _serveFrame asks the stop token itself before it sends the
// reply.
bool InstrumentSimulator::_sleepUntil(std::chrono::steady_clock::time_point when,
                                      const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    // A link change or a stop cuts the wait short; the pending reply is then dropped.
    return !changed_.wait_until(lock, stop, when, [this] { return link_request_.has_value(); });
}

void InstrumentSimulator::_serve(std::stop_token stop) {
    const auto release = qScopeGuard([this] {
        std::lock_guard lock(mutex_);
        _releaseLink(); // on this thread, which made the busy hold
    });
    while (!stop.stop_requested()) {
        {
            std::unique_lock lock(mutex_);
            _applyLinkRequest();
            if (!link_ || link_state_ == LinkState::HungUp) {
                // Without a terminal there is no read to pace the loop, so this wait does it. It
                // has to time out, because nothing notifies when restore_at_ falls due.
                changed_.wait_for(lock, stop, POLL_INTERVAL,
                                  [this] { return link_request_.has_value(); });
                continue;
            }
        }
        // Also notes the client's opens and closes: unread replies go when the last one closes.
        const QByteArray bytes = link_->terminal.read(POLL_INTERVAL);
        if (bytes.isEmpty())
            continue;
        {
            std::lock_guard lock(mutex_);
            if (link_state_ == LinkState::Silent)
                continue; // a dropped link loses what it is sent
        }
        // The read above runs without the mutex so that callers are not blocked; this is sound
        // because, while the thread runs, it alone replaces link_. One read may bring several
        // frames or part of one, and the reader keeps the unfinished rest.
        link_->reader.feed(bytes);
        while (const auto frame = link_->reader.next()) {
            if (stop.stop_requested())
                return;
            if (_linkChangePending()) {
                link_->reader.clear(); // the link goes down: the rest is lost with it
                break;
            }
            _serveFrame(*frame, stop);
        }
    }
}

// Needs mutex_ held. With skip 1 and count 2, the first matching command passes, the next two are
// faulted and the entry is removed; a count of 0 from the start lasts until clearFaults.
std::optional<Fault> InstrumentSimulator::_takeFault(const QByteArray& content) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (!content.startsWith(it->match))
            continue;
        if (it->skip > 0) {
            // The search goes on, so a later entry may still take this command.
            it->skip -= 1;
            continue;
        }
        const Fault fault = *it;
        if (it->count > 0 && --it->count == 0)
            faults_.erase(it);
        return fault;
    }
    return std::nullopt;
}

// Works out the reply and its due time under the mutex, then waits and writes without it, so
// callers can post link changes meanwhile.
void InstrumentSimulator::_serveFrame(const QByteArray& frame, const std::stop_token& stop) {
    QByteArray reply;
    QByteArray rest; // sent after the fault's delay
    std::optional<Fault> fault;
    bool realistic = false;
    double due = 0.0;
    {
        std::lock_guard lock(mutex_);
        if (log_.size() >= COMMAND_LOG_LIMIT)
            log_.remove(0, COMMAND_LOG_LIMIT / 10); // a simulator left running for days
        log_.append(QString::fromLatin1(frame));
        changed_.notify_all();
        realistic = timing_ == TimingMode::Realistic;
        InstrumentClock& clock = instrument_.clock();
        // The clock catches up with the wall before the frame's line time is added. It is not set
        // back, so when commands come faster than the instrument works, each waits for the one
        // before.
        if (realistic)
            clock.advanceTo(_wallSeconds() + wall_offset_);
        clock.now += static_cast<double>(frame.size()) * BYTE_TIME;

        // Faults are matched against the text without its brackets.
        const QByteArray content = frame.mid(1, frame.size() - 2);
        fault = _takeFault(content);
        const auto command = parse_simulator_command(frame);
        const QByteArray prefix = command ? command->replyPrefix() : QByteArray();
        SimulatedInstrument::Reply answer;
        // These three refusals bypass the instrument, so its state stays as it was; under the
        // other faults the command is carried out even if the client gets no proper reply.
        if (fault && fault->kind == FaultKind::NoResponse)
            answer.content = prefix + "no response";
        else if (fault && fault->kind == FaultKind::InvalidCommand)
            answer.content = prefix + "invalid command";
        else if (fault && fault->kind == FaultKind::MixedCaseInvalid)
            answer.content = prefix + "Invalid Command";
        else
            answer = instrument_.execute(frame);
        if (fault && fault->kind == FaultKind::EndlessMove && command) {
            if (const auto running = endlessMoveAnswer(*command))
                answer.content = *running;
        }
        reply = fault ? faultyReply(fault->kind, answer.content, command)
                      : '<' + answer.content + ">\r\n";
        // "<abc>\r\n" is sent as "<ab" and then "c>\r\n"; the rest must be taken before the reply
        // is cut.
        if (fault && fault->kind == FaultKind::Split) {
            rest = reply.mid(reply.size() / 2);
            reply.truncate(reply.size() / 2);
        }
        clock.now +=
            answer.busy_seconds + static_cast<double>(reply.size() + rest.size()) * BYTE_TIME;
        // Turns instrument time back into wall seconds: with an offset of 30, a clock at 51.25 s
        // means due at 21.25 s.
        due = clock.now - wall_offset_;
        // The link cannot be closed in the middle of serving a frame, so the request is left for
        // _serve. Without a delay the link stays down until restoreLink.
        if (fault && fault->kind == FaultKind::Hangup) {
            link_request_ = LinkState::HungUp;
            if (fault->delay.count() > 0)
                restore_at_ = std::chrono::steady_clock::now() + fault->delay;
            return;
        }
    }
    const auto wall_due =
        started_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(due));
    if (realistic && !_sleepUntil(wall_due, stop))
        return;
    // The fault's delay starts after the realistic wait, so it adds to the instrument's own time.
    if (fault && fault->kind == FaultKind::Late &&
        !_sleepUntil(std::chrono::steady_clock::now() + fault->delay, stop))
        return;
    if (stop.stop_requested() || reply.isEmpty())
        return;
    // The client has gone: a USB device's reply would be lost as well. After a delay the system
    // is asked again; a reply at once goes to the client that has just written.
    const bool delayed = realistic || (fault && fault->kind == FaultKind::Late);
    if (!(delayed ? link_->terminal.hasClient() : link_->terminal.knownClient()))
        return;
    if (!link_->terminal.write(reply, WRITE_TIMEOUT))
        log_warning(logger(), "Reply not taken by the client: " + QString::fromLatin1(reply));
    // A rest exists only under a Split fault, so fault holds a value wherever its delay is read
    // here.
    if (rest.isEmpty() || !_sleepUntil(std::chrono::steady_clock::now() + fault->delay, stop))
        return;
    if (link_->terminal.hasClient() && !link_->terminal.write(rest, WRITE_TIMEOUT))
        log_warning(logger(), "Reply not taken by the client: " + QString::fromLatin1(rest));
}

} // namespace sim

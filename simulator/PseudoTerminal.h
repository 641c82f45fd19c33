#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

namespace sim {

// A pseudo-terminal pair in raw mode. The simulator talks on the master side; a client opens
// the slave side like any serial port. The simulator keeps a descriptor of the slave open
// itself, so the master does not see a hang-up each time a client closes the port, and the
// terminal settings (raw: no echo, no line-end translation) stay in place between clients.
// Closing the pair hangs up every client still holding the slave.
//
// Like a USB serial device, the pair loses what is sent while no client has the port open: the
// simulator watches opens and closes of the slave and drops the client's unread input when the
// last client closes, so a late reply never reaches the next client.
class PseudoTerminal {
public:
    PseudoTerminal(); // throws std::system_error
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    QString slaveName() const { return slave_name_; }

    // Waits up to the time-out for bytes from the client; empty when none came. Notes the
    // client's opens and closes meanwhile (see knownClient()).
    QByteArray read(std::chrono::milliseconds timeout);
    // Writes all bytes unless the client stops reading for longer than the time-out.
    bool write(const QByteArray& bytes, std::chrono::milliseconds timeout);
    // Drops whatever the client has written and not yet been read.
    void discardInput();
    // Whether a client has the slave open now (true when opens cannot be watched).
    bool hasClient();
    // The same as of the last read() or hasClient(), without asking the system again.
    bool knownClient() const { return watch_ < 0 || clients_ > 0; }
    // Stops (or resumes) taking the client's bytes, as a device holding off flow control does:
    // a client's write then waits.
    void setStalled(bool stalled);

private:
    // Takes the pending open and close events of the slave into account.
    void _noteOpensAndCloses();

    int master_ = -1;
    int slave_ = -1;
    int watch_ = -1; // inotify descriptor watching the slave's opens and closes
    int clients_ = 0;
    QString slave_name_;
};

} // namespace sim

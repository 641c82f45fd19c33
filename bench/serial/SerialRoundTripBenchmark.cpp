// One instrument command through the driver (_writeCommand over SerialLink/QSerialPort to the
// simulator, no timing delay) beside the bare round trip of the same bytes on a pseudo-terminal:
// plain write() and read() on the slave, a thread answering a fixed reply on the master.
#include "models/hardware_models/TavrelInstrument.h"

#include "simulator/InstrumentSimulator.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

const QByteArray COMMAND = "<LS1?>";
const QByteArray REPLY = "<LS1 0>\r\n";

// A raw pseudo-terminal with a thread on the master side that answers every ">" with REPLY.
class BareResponder {
public:
    BareResponder() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master_);
        unlockpt(master_);
        slave_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
        termios raw{};
        tcgetattr(slave_, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
        thread_ = std::thread([this] { serve(); });
    }
    ~BareResponder() {
        stop_ = true;
        thread_.join();
        ::close(slave_);
        ::close(master_);
    }

    // Writes the command and reads up to the line feed of the reply.
    void roundTrip() const {
        if (::write(slave_, COMMAND.constData(), COMMAND.size()) != COMMAND.size())
            throw std::runtime_error("write failed");
        char buffer[64];
        for (;;) {
            pollfd fd{slave_, POLLIN, 0};
            ::poll(&fd, 1, 1000);
            const auto n = ::read(slave_, buffer, sizeof buffer);
            if (n <= 0)
                throw std::runtime_error("read failed");
            if (buffer[n - 1] == '\n')
                return;
        }
    }

private:
    void serve() {
        char buffer[256];
        while (!stop_) {
            pollfd fd{master_, POLLIN, 0};
            if (::poll(&fd, 1, 50) <= 0)
                continue;
            const auto n = ::read(master_, buffer, sizeof buffer);
            for (ssize_t i = 0; i < n; ++i)
                if (buffer[i] == '>' && ::write(master_, REPLY.constData(), REPLY.size()) < 0)
                    return;
        }
    }

    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void BM_BareRoundTrip(benchmark::State& state) {
    BareResponder responder;
    for (auto _ : state)
        responder.roundTrip();
}

void BM_WriteCommandRoundTrip(benchmark::State& state) {
    auto simulator = sim::InstrumentSimulator::start(sim::InstrumentKind::Spectrofluorometer,
                                                     sim::TimingMode::None);
    Spectrofluorometer instrument(simulator->slavePath());
    instrument.connect();
    for (auto _ : state)
        benchmark::DoNotOptimize(instrument._writeCommand("LS1", {"?"}));
    instrument.close();
}

} // namespace

BENCHMARK(BM_BareRoundTrip)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_WriteCommandRoundTrip)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

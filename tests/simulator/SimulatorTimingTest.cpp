/*
 * Checks how the simulator accounts for time, both without delays, where only its own clock
 * advances, and with realistic delays. Both tests start from a homed simulator, send the same
 * 1500-step move and poll the motor until it stands still.
 */
#include "SimulatorClient.h"

#include "simulator/InstrumentSimulator.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace sim;

namespace {

// Ten bits on the line per byte at 115200 bits per second, about 87 microseconds.
constexpr double BYTE_TIME = 10.0 / 115200.0;

std::unique_ptr<InstrumentSimulator> homedSimulator(TimingMode timing) {
    SimulatorOptions options;
    options.timing = timing;
    // Starting homed lets the move be sent at once, with no homing on the instrument's clock.
    options.homed = true;
    options.seed = 3;
    return std::make_unique<InstrumentSimulator>(options);
}

// Polls the motor until it reports 0 and returns the statuses seen.
std::vector<int> pollUntilStopped(SimulatorClient& client) {
    std::vector<int> statuses;
    // The bound keeps a motor that never stops from hanging the test; the list then ends with a
    // status other than 0.
    for (int i = 0; i < 10000; ++i) {
        const QByteArray status = client.ask("<MC1 motorstatus?>").trimmed();
        client.ask("<MC1 speed?>");
        // Trimming drops the line end and chopped(1) the bracket, so "<MC1 motorstatus 2>" yields
        // 2.
        statuses.push_back(status.chopped(1).split(' ').last().toInt());
        if (statuses.back() == 0)
            break;
    }
    return statuses;
}

// A move of 1500 steps at 4000 steps/s with 16000 steps/s^2: 0.25 s up, 0.125 s at speed,
// 0.25 s down.
constexpr double MOVE_TIME = 0.625;

} // namespace

TEST(SimulatorTiming, WithoutDelaysTheInstrumentTimeCountsBytesIntegrationAndMoves) {
    auto simulator = homedSimulator(TimingMode::None);
    SimulatorClient client(simulator->slavePath());
    const QByteArray reply = client.ask("<PD1 read>");
    // The command has 10 bytes. With a 17-byte reply this gives 27 byte times, about 2.3 ms, plus
    // 20 ms of integration.
    const double read_time = (10.0 + static_cast<double>(reply.size())) * BYTE_TIME + 0.02;
    EXPECT_NEAR(simulator->instrumentTime().count(), read_time, 1e-9);

    client.ask("<MC1 wavelength 150>");
    EXPECT_EQ(pollUntilStopped(client), (std::vector<int>{1, 2, 3, 0}));
    EXPECT_GT(simulator->instrumentTime().count(), read_time + MOVE_TIME);
    // The four status exchanges alone take 156 bytes, about 13.5 ms. The 10 ms margin therefore
    // holds only because this traffic passes while the motor moves.
    EXPECT_LT(simulator->instrumentTime().count(), read_time + MOVE_TIME + 0.01);
}

TEST(SimulatorTiming, RealisticMovesPassThroughTheirPhasesInOrder) {
    auto simulator = homedSimulator(TimingMode::Realistic);
    SimulatorClient client(simulator->slavePath());
    client.ask("<MC1 wavelength 150>");
    const std::vector<int> statuses = pollUntilStopped(client);
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ(statuses.back(), 0);
    // Several polls can fall into one phase, as in 1, 1, 2, 3, 0, so the order is checked and not
    // the exact list. The final 0 is left out because it would break the ascending order.
    EXPECT_TRUE(std::is_sorted(statuses.begin(), statuses.end() - 1));
    EXPECT_EQ(statuses.front(), 1);
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), 2), statuses.end());
    EXPECT_GE(simulator->instrumentTime().count(), MOVE_TIME);
    EXPECT_EQ(client.ask("<MC1 pos?>"), "<MC1 pos 1500>\r\n");
}

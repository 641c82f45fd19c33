#pragma once

namespace sim {

// The instrument's own time in seconds since power-on. With realistic timing it follows the wall
// clock; with no delays it only counts what the hardware would have spent (bytes on the line,
// detector integration, motor travel), and a motor move advances from poll to poll instead.
struct InstrumentClock {
    double now = 0.0;
    bool poll_driven_motion = true;

    void advanceTo(double time) {
        if (time > now)
            now = time;
    }
};

} // namespace sim

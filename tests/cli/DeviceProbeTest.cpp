// The identity probe of one named port, which the command line uses for --port.
#include "TavrelCommon/Errors.h"
#include "TavrelDeviceFinder/DeviceFinder.h"
#include "simulator/InstrumentSimulator.h"

#include <gtest/gtest.h>

namespace {

// The caller has to keep the returned simulator alive while it uses the port path, since the
// object behind that path goes with the pointer.
std::unique_ptr<sim::InstrumentSimulator> unlisted(sim::InstrumentKind kind) {
    sim::SimulatorOptions options;
    options.kind = kind;
    options.register_port = false; // no USB identity: only a probe by name finds it
    return std::make_unique<sim::InstrumentSimulator>(options);
}

} // namespace

TEST(ProbeSpectrofluorometer, IdentifiesTheInstrumentOnANamedPort) {
    auto fluorometer = unlisted(sim::InstrumentKind::Spectrofluorometer);
    // With its MC2 commands unanswered, the instrument must still be identified: the probe returns
    // the product and serial number and reports the trouble in connection_error instead of
    // throwing.
    fluorometer->injectFault({.kind = sim::FaultKind::NoResponse, .match = "MC2 "});
    const TavrelFluorometerDetails details = probe_spectrofluorometer(fluorometer->slavePath());
    EXPECT_EQ(details.address, fluorometer->slavePath());
    EXPECT_EQ(details.product_id, "TSF-A200");
    EXPECT_EQ(details.serial_no, 23001);
    EXPECT_FALSE(details.is_photometer);
    EXPECT_EQ(details.connection_error, "Output monochromator not detected");

    auto photometer = unlisted(sim::InstrumentKind::Spectrophotometer);
    const TavrelFluorometerDetails plain = probe_spectrofluorometer(photometer->slavePath());
    EXPECT_TRUE(plain.is_photometer);
    EXPECT_FALSE(plain.connection_error);
    // A photometer must not even be asked about MC2, so the command log is searched as well as the
    // returned details.
    EXPECT_TRUE(photometer->commandLog().filter("MC2").isEmpty());
}

TEST(ProbeSpectrofluorometer, FailuresPassOn) {
    EXPECT_THROW(probe_spectrofluorometer("/nonexistent/port"), SerialPortError);
    auto silent = unlisted(sim::InstrumentKind::Spectrofluorometer);
    // This port opens but the serial number query gets no answer, hence ValueError here and
    // SerialPortError for the path that cannot be opened.
    silent->injectFault({.kind = sim::FaultKind::Silent, .match = "serial"});
    EXPECT_THROW(probe_spectrofluorometer(silent->slavePath()), ValueError);
}

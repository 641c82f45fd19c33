#pragma once

#include "InstrumentClock.h"
#include "SimulatedDetector.h"
#include "SimulatedMonochromator.h"
#include "SimulatedSample.h"

#include <QByteArray>

#include <memory>
#include <random>

namespace sim {

enum class InstrumentKind { Spectrofluorometer, Spectrophotometer };

// Identities the instrument reports. Discovery tells the two kinds apart by the letter "a" in
// the product identity, so only the spectrofluorometer's holds one.
inline const QByteArray SPECTROFLUOROMETER_PRODUCT_ID = "TSF-A200";
inline const QByteArray SPECTROPHOTOMETER_PRODUCT_ID = "TSP-100";
inline const QByteArray INSTRUMENT_FIRMWARE = "1.2.0";
constexpr int INSTRUMENT_SERIAL_NUMBER = 23001;

// The whole instrument behind one serial port: its controller (identity, light sources) and the
// sub-devices addressed as "MC1 ", "MC2 ", "PD1 ", "PD2 ". A spectrophotometer has neither the
// output monochromator, the emission detector nor the UV light; commands to them answer
// "no response". Not thread-safe: its owner serialises access.
class SimulatedInstrument {
public:
    // Counts of the absorption detector for full white light at the lamp's peak, and the scale of
    // the emission detector's counts.
    static constexpr double ABSORPTION_GAIN = 2.0e7;
    static constexpr double EMISSION_GAIN = 1.2e8;

    struct Reply {
        QByteArray content; // the text between the brackets
        double busy_seconds = 0.0;
    };

    SimulatedInstrument(InstrumentKind kind, std::uint64_t seed);

    // Executes one "<...>" frame and gives the reply.
    Reply execute(const QByteArray& frame);

    InstrumentKind kind() const { return kind_; }
    InstrumentClock& clock() { return clock_; }
    const InstrumentClock& clock() const { return clock_; }

    // What the controller answers to "device?" and "serial?"; the kind's own by default.
    void setIdentity(const QByteArray& product_id, long long serial_number) {
        product_id_ = product_id;
        serial_number_ = serial_number;
    }
    const QByteArray& productId() const { return product_id_; }

    // Puts `sample` in the holder now (a sample that changes with time starts changing now).
    void setSample(const SimulatedSample& sample) {
        sample_ = sample;
        sample_since_ = clock_.now;
    }
    const SimulatedSample& sample() const { return sample_; }
    void setNoiseSeed(std::uint64_t seed) { noise_.seed(seed); }

    int lightPower(int source) const {
        return static_cast<int>(source == 1 ? white_power_ : uv_power_);
    }
    bool hasSubDevice(const QByteArray& sub_device) const;
    // number 1 (input, absorption) or 2 (output, emission); null when the kind lacks it.
    SimulatedMonochromator* monochromator(int number);
    SimulatedDetector* detector(int number);

    // What the light alone gives each detector now, before dark level and noise.
    double absorptionSignal() const;
    double emissionSignal() const;

private:
    // The sample as it is at the instrument's time.
    SimulatedSample _sampleNow() const { return sample_.at(clock_.now - sample_since_); }
    std::optional<QByteArray> _controllerAnswer(const SimulatorCommand& command);

    InstrumentKind kind_;
    QByteArray product_id_;
    long long serial_number_ = INSTRUMENT_SERIAL_NUMBER;
    InstrumentClock clock_;
    SimulatedSample sample_ = SimulatedSample::clearCuvette();
    double sample_since_ = 0.0; // instrument time at which the sample was put in
    std::mt19937_64 noise_;
    long long white_power_ = 0;
    long long uv_power_ = 0;
    std::unique_ptr<SimulatedMonochromator> input_monochromator_;
    std::unique_ptr<SimulatedMonochromator> output_monochromator_;
    std::unique_ptr<SimulatedDetector> absorption_detector_;
    std::unique_ptr<SimulatedDetector> emission_detector_;
};

} // namespace sim

/*
 * Joins lamps, monochromators, sample and detectors into one instrument that answers a command
 * frame at a time. execute() parses the frame and routes it to the controller, a monochromator or
 * a detector. For a detector it first works out the light arriving there from the present grating
 * positions, lamp powers and sample, so earlier commands to other parts show up in the next
 * reading. The sub-devices share one clock, and both detectors draw from one noise generator, so
 * the order of readings affects their noise.
 */
#include "SimulatedInstrument.h"

#include "Gaussian.h"
#include "LightSources.h"

#include <cmath>

namespace sim {

namespace {

// Below this the grating stands at its zeroth order and passes all wavelengths at once.
constexpr double ZEROTH_ORDER_LIMIT_NM = 2.0;
// Where the broad white light is taken to act when it is not dispersed.
constexpr double WHITE_CENTRE_NM = 560.0;
// Width of the band a monochromator passes (nm) and of its image of a narrow line.
constexpr double BANDPASS_NM = 4.0;
constexpr double LINE_WIDTH_NM = 2.0;
// Light reaching the emission detector by other paths, relative to the exciting light.
constexpr double STRAY_LIGHT = 1e-5;

const QByteArray NO_RESPONSE = "no response";
const QByteArray INVALID_COMMAND = "invalid command";

// Absorbance is a power of ten: an absorbance of 1 lets a tenth through, so 0.9 of the light that
// passes the cuvette wall is absorbed; 0 absorbs nothing.
double absorbedFraction(const SimulatedSample& sample, double wavelength) {
    return sample.cuvette_transmission * (1.0 - std::pow(10.0, -sample.absorbance(wavelength)));
}

} // namespace

SimulatedInstrument::SimulatedInstrument(InstrumentKind kind, std::uint64_t seed)
    : kind_(kind),
      product_id_(kind == InstrumentKind::Spectrofluorometer ? SPECTROFLUOROMETER_PRODUCT_ID
                                                             : SPECTROPHOTOMETER_PRODUCT_ID),
      noise_(seed), input_monochromator_(std::make_unique<SimulatedMonochromator>(1, 31001)),
      absorption_detector_(std::make_unique<SimulatedDetector>(1, 41001)) {
    // On a spectrophotometer both pointers stay null, which is why emissionSignal() and the
    // settling loop in execute() test for them and hasSubDevice() refuses MC2 and PD2.
    if (kind == InstrumentKind::Spectrofluorometer) {
        output_monochromator_ = std::make_unique<SimulatedMonochromator>(2, 31002);
        emission_detector_ = std::make_unique<SimulatedDetector>(2, 41002);
    }
}

bool SimulatedInstrument::hasSubDevice(const QByteArray& sub_device) const {
    if (sub_device == "MC1" || sub_device == "PD1")
        return true;
    if (sub_device == "MC2" || sub_device == "PD2")
        return kind_ == InstrumentKind::Spectrofluorometer;
    return false;
}

// A number other than 1 selects the second unit, so the result is null on a spectrophotometer;
// check hasSubDevice() first.
SimulatedMonochromator* SimulatedInstrument::monochromator(int number) {
    return number == 1 ? input_monochromator_.get() : output_monochromator_.get();
}

SimulatedDetector* SimulatedInstrument::detector(int number) {
    return number == 1 ? absorption_detector_.get() : emission_detector_.get();
}

double SimulatedInstrument::absorptionSignal() const {
    const double wavelength = input_monochromator_->passedWavelength(clock_);
    const bool zeroth_order = wavelength < ZEROTH_ORDER_LIMIT_NM;
    // At zeroth order the whole lamp output counts, about 32.6 against roughly 1 at the blue peak,
    // so readings there are far higher. The sample's transmittance is then taken at one
    // representative wavelength instead of over the whole spectrum.
    const double light = zeroth_order ? white_light_total() : white_light_spectrum(wavelength);
    const double transmitted =
        _sampleNow().transmittance(zeroth_order ? WHITE_CENTRE_NM : wavelength);
    return ABSORPTION_GAIN * (white_power_ / 100.0) * light * transmitted;
}

double SimulatedInstrument::emissionSignal() const {
    if (!output_monochromator_)
        return 0.0;
    const double excitation = input_monochromator_->passedWavelength(clock_);
    const double observed = output_monochromator_->passedWavelength(clock_);
    const bool white_undispersed = excitation < ZEROTH_ORDER_LIMIT_NM;
    const bool all_observed = observed < ZEROTH_ORDER_LIMIT_NM;

    // `white` is the light reaching the sample and `white_at` the wavelength at which its
    // absorption is looked up; undispersed light is treated as if it all acted at 560 nm.
    const double white_at = white_undispersed ? WHITE_CENTRE_NM : excitation;
    const double white =
        (white_power_ / 100.0) *
        (white_undispersed ? white_light_total() : white_light_spectrum(excitation));
    const double uv = uv_power_ / 100.0;
    const SimulatedSample sample = _sampleNow();
    // The UV share does not depend on the input monochromator, so it excites the sample wherever
    // that grating stands.
    const double absorbed = white * absorbedFraction(sample, white_at) +
                            uv * absorbedFraction(sample, UV_LIGHT_CENTRE_NM);
    // With the output grating at zeroth order the full quantum yield is seen; otherwise only the 4
    // nm band around the observed wavelength, so an emission density of 0.01 per nm passes 0.04 of
    // the absorbed light.
    const double fluorescence =
        absorbed *
        (all_observed ? sample.quantum_yield : sample.emissionDensity(observed) * BANDPASS_NM);

    // Scattering keeps the wavelength of the light. Undispersed white is therefore weighed by its
    // spectrum at the observed wavelength, not by its total, while dispersed white shows as a
    // narrow line centred on the excitation wavelength.
    double scattered = 0.0;
    if (all_observed)
        scattered = white + uv;
    else if (white_undispersed)
        scattered = (white_power_ / 100.0) * white_light_spectrum(observed) +
                    uv * uv_light_spectrum(observed);
    else
        scattered = white * gaussian(observed, excitation, LINE_WIDTH_NM) +
                    uv * uv_light_spectrum(observed);
    // The stray term ignores both wavelengths, so a sample that neither scatters nor fluoresces
    // still gives a small signal while light reaches it.
    return EMISSION_GAIN *
           (fluorescence + sample.scattering * scattered + STRAY_LIGHT * (white + uv));
}

// Empty optional means an invalid command. NO_RESPONSE comes back as an ordinary value, which
// execute() has to recognise before it builds the reply.
std::optional<QByteArray> SimulatedInstrument::_controllerAnswer(const SimulatorCommand& command) {
    const QByteArray& name = command.name;
    if (command.query && !command.arguments.isEmpty())
        return std::nullopt;
    const DeviceIdentity identity{product_id_, serial_number_, INSTRUMENT_FIRMWARE};
    if (const auto answer = identity_answer(command, identity))
        return answer->values;
    if (name == "LS1" || name == "LS2") {
        if (name == "LS2" && kind_ == InstrumentKind::Spectrophotometer)
            return NO_RESPONSE;
        // Bound by reference, so that whole_setting() works on the chosen lamp's own power, in
        // percent from 0 to 100.
        long long& power = name == "LS1" ? white_power_ : uv_power_;
        return whole_setting(command, power, 0, 100).values;
    }
    return std::nullopt;
}

SimulatedInstrument::Reply SimulatedInstrument::execute(const QByteArray& frame) {
    const auto command = parse_simulator_command(frame);
    // Without a parsed command there is no sub-device to name, so this reply carries no prefix.
    if (!command)
        return {INVALID_COMMAND};
    const QByteArray prefix = command->replyPrefix();
    // Without delays a move lasts only while the client polls its status; anything else the
    // instrument is asked finds the gratings arrived.
    const bool motor_poll = command->sub_device.startsWith("MC") && command->query &&
                            (command->name == "motorstatus" || command->name == "speed");
    // This has to come before the routing below: absorptionSignal() and emissionSignal() read the
    // grating positions, and a detector read must see them settled.
    if (clock_.poll_driven_motion && !motor_poll) {
        for (auto* monochromator : {input_monochromator_.get(), output_monochromator_.get()}) {
            if (monochromator)
                monochromator->settle(clock_);
        }
    }
    Answer answer;
    if (command->sub_device.isEmpty()) {
        const auto values = _controllerAnswer(*command);
        // The missing lamp is named by its command, giving "LS2 no response"; left to the common
        // path below, the text would pass for a value.
        if (values && *values == NO_RESPONSE)
            return {command->name + ' ' + NO_RESPONSE};
        answer = {values, 0.0};
    } else if (!hasSubDevice(command->sub_device)) {
        // Keeps the null second monochromator and detector from being dereferenced below. Past
        // this point the name is MC1, MC2, PD1 or PD2, so its first letters and last digit are
        // enough to choose the unit.
        return {prefix + NO_RESPONSE};
    } else if (command->sub_device.startsWith("MC")) {
        const int number = command->sub_device.endsWith('1') ? 1 : 2;
        answer = monochromator(number)->execute(*command, clock_);
    } else {
        const int number = command->sub_device.endsWith('1') ? 1 : 2;
        const double signal = number == 1 ? absorptionSignal() : emissionSignal();
        answer = detector(number)->execute(*command, clock_, signal, noise_);
    }
    // No values means the command was rejected, whereas empty values mean it succeeded with
    // nothing to report and the reply is the bare name. With the name "zero" and the value "1500"
    // the text after the prefix is "zero 1500".
    if (!answer.values)
        return {prefix + INVALID_COMMAND};
    QByteArray content = prefix + command->name;
    if (!answer.values->isEmpty())
        content += ' ' + *answer.values;
    return {content, answer.busy_seconds};
}

} // namespace sim

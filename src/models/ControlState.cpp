#include "ControlState.h"

#include "models/PortOpenAdvice.h"
#include "models/hardware_models/TavrelInstrument.h"

#include "TavrelCommon/ErrorInfo.h"
#include "TavrelCommon/Errors.h"
#include "TavrelCommon/Logging.h"

#include <QCoreApplication>

#include <functional>
#include <utility>
#include <vector>

namespace {

const QString INPUT_MC = QStringLiteral("Input Monochromator");
const QString OUTPUT_MC = QStringLiteral("Output Monochromator");
const QString ABSORB_PD = QStringLiteral("Absorption Photodetector");
const QString EMIT_PD = QStringLiteral("Emission Photodetector");

// Runs one query of the state reading; a failure that the reading does not expect ends it, with
// what failed recorded in `state`.
bool guarded(ControlState& state, const QString& what, const Logger& logger,
             const std::function<void()>& query) {
    try {
        query();
        return true;
    } catch (...) {
        const ErrorInfo error = ErrorInfo::current();
        log_traceback(logger, error);
        // A port that did not open says why, as the device search does.
        if (const auto unopened = port_open_failure_in(std::current_exception()))
            state.failure = port_open_advice(*unopened);
        else
            state.failure = QCoreApplication::translate("ControlPresenter", STATE_READ_FAILED)
                                .arg(what, error.message.isEmpty() ? error.kind : error.message);
        return false;
    }
}

// A monochromator's wavelength: an unreadable reply leaves it unknown, no response also names
// the part as missing.
void read_wavelength(FluoroMonochromator& monochromator, const QString& name,
                     std::optional<double>& wavelength, QStringList& missing) {
    try {
        wavelength = monochromator.wavelength();
    } catch (const ConnectionError&) {
        missing << name;
    } catch (const ValueError&) {
    }
}

// A detector's temperature compensation, on when it cannot be read.
void read_temp_comp(FluoroSiPM& detector, const QString& name, bool& state, QStringList& missing) {
    try {
        state = detector.temp_compensation();
    } catch (const ConnectionError&) {
        missing << name;
        state = true;
    } catch (const ValueError&) {
        state = true;
    }
}

} // namespace

ControlState read_control_state(Spectrophotometer& device) {
    const Logger logger = get_logger("src.models.ControlState");
    ControlState state;
    auto* fluorometer = dynamic_cast<Spectrofluorometer*>(&device);
    // In this order; the first query that fails unexpectedly ends the reading.
    std::vector<std::pair<QString, std::function<void()>>> queries{
        {"White Light Power", [&] { state.white_power = device.white_light_power(); }},
        {INPUT_MC,
         [&] {
             read_wavelength(*device.input_monochromator, INPUT_MC, state.input_wavelength,
                             state.missing);
         }},
        {ABSORB_PD, [&] {
             read_temp_comp(*device.absorption_detector, ABSORB_PD, state.absorb_temp_comp,
                            state.missing);
         }}};
    if (fluorometer) {
        queries.emplace_back("UV Light Power",
                             [&] { state.uv_power = fluorometer->uv_light_power(); });
        queries.emplace_back(OUTPUT_MC, [&] {
            read_wavelength(*fluorometer->output_monochromator, OUTPUT_MC, state.output_wavelength,
                            state.missing);
        });
        queries.emplace_back(EMIT_PD, [&] {
            read_temp_comp(*fluorometer->emission_detector, EMIT_PD, state.emit_temp_comp,
                           state.missing);
        });
    }
    for (const auto& [what, query] : queries)
        if (!guarded(state, what, logger, query))
            break;
    return state;
}

#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

class Spectrophotometer;

// "Could not read the White Light Power from the device: {reason}"
inline constexpr const char* STATE_READ_FAILED = "Could not read the %1 from the device: %2";

// What the instrument reported when it was connected. A wavelength that could not be read is
// none; `missing` names the parts that gave no response; `failure` says what could not be read
// at all, after which nothing further was asked.
struct ControlState {
    std::optional<int> white_power;
    std::optional<double> input_wavelength;
    bool absorb_temp_comp = true;
    std::optional<int> uv_power;
    std::optional<double> output_wavelength;
    bool emit_temp_comp = true;
    QStringList missing;
    std::optional<QString> failure;
};
Q_DECLARE_METATYPE(ControlState)

// Reads the state of an instrument that no task holds: each query opens the port for itself.
// Never throws; blocks up to six queries' read time-outs.
ControlState read_control_state(Spectrophotometer& device);

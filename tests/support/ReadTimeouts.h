#pragma once

#include "models/hardware_models/TavrelInstrument.h"

// Shortens the read time-out of every sub-device of the instrument, and so of the shared link,
// which takes the longest of them: a command that gets no answer gives up after `seconds`.
inline void shortenReadTimeouts(Spectrophotometer& instrument, double seconds) {
    instrument.input_monochromator->set_read_timeout(seconds);
    instrument.absorption_detector->set_read_timeout(seconds);
    if (auto* fluorometer = dynamic_cast<Spectrofluorometer*>(&instrument)) {
        fluorometer->output_monochromator->set_read_timeout(seconds);
        fluorometer->emission_detector->set_read_timeout(seconds);
    }
}

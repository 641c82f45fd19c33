#include "TavrelWidgets/LongTime.h"

#include <cmath>

namespace {

// The remainder with the sign of the (positive) divisor.
double floorMod(double value, double divisor) {
    const double remainder = std::fmod(value, divisor);
    return remainder < 0 ? remainder + divisor : remainder;
}

std::int64_t floorMod(std::int64_t value, std::int64_t divisor) {
    const std::int64_t remainder = value % divisor;
    return remainder < 0 ? remainder + divisor : remainder;
}

std::int64_t floorDiv(std::int64_t value, std::int64_t divisor) {
    return (value - floorMod(value, divisor)) / divisor;
}

} // namespace

LongTime LongTime::fromSeconds(double t) {
    if (!std::isfinite(t))
        return LongTime(0, 0, t);
    const double inHour = floorMod(t, 3600.0);
    // Whole hours from the exact difference, so that rounding in t / 3600 cannot disagree
    // with the remainder.
    const auto hours = std::int64_t(std::round((t - inHour) / 3600.0));
    const auto minutes = std::int64_t(std::floor(inHour / 60.0));
    return LongTime(hours, minutes, floorMod(t, 60.0));
}

LongTime LongTime::fromSeconds(std::int64_t t) {
    return LongTime(floorDiv(t, 3600), floorMod(t, 3600) / 60, double(floorMod(t, 60)));
}

QString LongTime::toString() const {
    // nearbyint rounds half to even in the default rounding mode, on the exact value.
    // Adding 0.0 turns a rounded -0 into 0.
    const double rounded = std::nearbyint(seconds) + 0.0;
    return QString::asprintf("%02lld:%02lld:%02.0f", static_cast<long long>(hours),
                             static_cast<long long>(minutes), rounded);
}

/*
 * Both readers turn their text into a number with strtod and hand it to one clamping step, so the
 * same limits hold whichever way the speed arrives.
 */
#include "machines/common/speed.h"

#include <cstdlib>
#include <cstring>

namespace brisel::machines {
namespace {

SpeedSetting settle(double asked) {
    SpeedSetting s{0.0, false, asked};
    if (!(asked > 0.0)) return s;  // also NaN
    s.factor = asked;
    if (asked < kMinSpeed) s.factor = kMinSpeed;
    if (asked > kMaxSpeed) s.factor = kMaxSpeed;
    // Asking 0.05 gives factor 0.1 and clamped true; 0 returned earlier, unclamped.
    s.clamped = s.factor != asked;
    return s;
}

}  // namespace

SpeedSetting speed_from_option(const char* value) {
    if (std::strcmp(value, "max") == 0 || std::strcmp(value, "maximum") == 0) return {0.0, false, 0.0};
    if (*value == 'x' || *value == 'X') ++value;
    return settle(std::strtod(value, nullptr));
}

SpeedSetting speed_from_number_text(const char* text) { return settle(std::strtod(text, nullptr)); }

}  // namespace brisel::machines

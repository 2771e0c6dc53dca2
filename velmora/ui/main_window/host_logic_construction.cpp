#include "velmora/ui/main_window/host_logic_construction.h"

#include "velmora/base/json.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace velmora::ui::host_logic {

double audio_buffer_seconds(const json::Json& v) {
    constexpr double fallback = 0.5;
    const std::optional<double> stored = json::number(v, json::Flags::as_numbers);
    if (!stored) return fallback;
    const double secs = *stored;
    if (!std::isfinite(secs)) return std::isnan(secs) ? fallback : (secs > 0 ? 2.0 : 0.1);
    if (secs == 0.0) return fallback;
    return std::clamp(secs, 0.1, 2.0);
}

int sync_offset_ms(const json::Json& v) {
    if (v.is_number_integer()) {
        const auto n = v.is_number_unsigned() ? static_cast<long double>(v.get<unsigned long long>())
                                              : static_cast<long double>(v.get<long long>());
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return 0;
        return static_cast<int>(n);
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::floor(d) != d) return 0;
        if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) return 0;
        return static_cast<int>(d);
    }
    return 0;
}

bool carry_loudness_forward(json::Json& flag, json::Json& mode) {
    if (flag.is_boolean() && flag.get<bool>()) return false;
    if (!flag.is_null() && !flag.is_boolean()) {
        // Any other stored value counts as set only when it is truthy.
        const bool truthy = (flag.is_number() && flag.get<double>() != 0.0) ||
                            (flag.is_string() && !flag.get<std::string>().empty()) ||
                            ((flag.is_array() || flag.is_object()) && !flag.empty());
        if (truthy) return false;
    }
    flag = true;
    if (mode.is_string() && mode.get<std::string>() == "tame") mode = "off";
    return true;
}

}  // namespace velmora::ui::host_logic

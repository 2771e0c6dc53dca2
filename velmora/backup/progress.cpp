/*
 * Turns a step's own fraction into a percentage of the whole job and calls the sink only when that
 * has risen.
 */
#include "velmora/backup/progress.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmora::backup {

ProgressSteps::ProgressSteps(Progress sink, std::initializer_list<int> shares) : _sink(std::move(sink)) {
    double total = 0;
    for (int s : shares) total += std::max(s, 0);
    double start = 0;
    for (int s : shares) {
        // Shares 20, 20, 60 start at 0, 0.2 and 0.4.
        const double size = total > 0 ? std::max(s, 0) / total : 0;
        _starts.push_back(start);
        _sizes.push_back(size);
        start += size;
    }
}

void ProgressSteps::at(int index, double fraction) {
    if (!_sink || index < 0 || index >= int(_starts.size())) return;
    const double whole = _starts[size_t(index)] + _sizes[size_t(index)] * std::clamp(fraction, 0.0, 1.0);
    // Without the 1e-9, 0.29 * 100 falls just under 29 and would floor to 28.
    const int percent = std::clamp(int(std::floor(whole * 100.0 + 1e-9)), 0, 100);
    if (percent <= _told) return;
    _told = percent;
    _sink(percent);
}

}  // namespace velmora::backup

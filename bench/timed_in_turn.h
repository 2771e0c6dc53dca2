#pragma once
// Jobs timed in turn within each benchmark iteration, so that machine load hits a job and its
// floor alike, then reported as counters: "<job>_ms" (mean per iteration) for every job and
// "<job>_over_<floor>" for every other job against the floor.

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace velmora::bench {

class TimedInTurn {
public:
    // Runs `job` and adds its time to the total of `name`.
    template <class F>
    void time(const std::string& name, F&& job) {
        QElapsedTimer t;
        t.start();
        std::forward<F>(job)();
        const double ns = double(t.nsecsElapsed());
        for (auto& [n, total] : _totals)
            if (n == name) {
                total += ns;
                return;
            }
        _totals.emplace_back(name, ns);
    }

    // Sets the counters of `state` from the totals over its iterations.
    void report(benchmark::State& state, const std::string& floor) const {
        const double k = double(state.iterations());
        double floor_ns = 0;
        for (const auto& [n, total] : _totals)
            if (n == floor) floor_ns = total;
        for (const auto& [n, total] : _totals) {
            state.counters[n + "_ms"] = total / k / 1e6;
            if (n != floor) state.counters[n + "_over_" + floor] = total / floor_ns;
        }
    }

private:
    std::vector<std::pair<std::string, double>> _totals;
};

}  // namespace velmora::bench

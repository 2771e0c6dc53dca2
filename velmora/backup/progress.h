#pragma once
// How far a long backup job has come: a whole percentage, told from the thread doing the work.
// A job made of steps gives each step its share of the whole, so the percentage only moves on.
//
// Used on the thread that runs the job.

#include <functional>
#include <initializer_list>
#include <vector>

namespace velmora::backup {

// Called with 0 to 100 as the job moves on (each whole percentage once at most); may be empty.
using Progress = std::function<void(int percent)>;

class ProgressSteps {
public:
    // `shares`: each step's part of the whole job, in any unit (a step's expected time).
    ProgressSteps(Progress sink, std::initializer_list<int> shares);

    // Step `index` is `fraction` (0 to 1) done; earlier steps count as done.
    void at(int index, double fraction);

private:
    Progress _sink;
    std::vector<double> _starts;  // where each step begins, as a part of the whole
    std::vector<double> _sizes;
    int _told = -1;
};

}  // namespace velmora::backup

#pragma once
// The test process's own memory, as the system counts it.

#include <QtGlobal>

namespace velmora::test {

// The process's peak resident memory in KiB, after `reset` starts the count afresh from what
// it holds now (-1 when the system does not tell).
qint64 peak_kib(bool reset = false);

}  // namespace velmora::test

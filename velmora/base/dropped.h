#pragma once
// A note in the log for a worker's result that came after its receiver had gone.

#include <QString>

namespace velmora::threads {

// Notes in the log that the worker `name` finished after the object waiting for its result had
// gone, so the result was dropped ("<name>: result dropped, its receiver has gone").
void log_dropped_result(const QString& name);

}  // namespace velmora::threads

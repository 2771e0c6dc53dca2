#pragma once
// The per-program graphics-chip preference store that Windows reads: one text value per
// executable path in a registry key of the current user. Other systems have no such store.
//
// Main thread only.

#include <QString>

#include <memory>
#include <optional>

namespace velmora::platform {

class GpuStore {
public:
    virtual ~GpuStore() = default;
    // Opens the key for reading and writing values, creating it when it is missing.
    // Throws OSError.
    virtual void open() = 0;
    // The text of the value `name`; nothing when there is no such value. A value that is not
    // text reads as an empty text. Throws OSError on any other reading error.
    virtual std::optional<QString> read(const QString& name) = 0;
    // Writes `text` as the value `name` (a registry text value). Throws OSError.
    virtual void write(const QString& name, const QString& text) = 0;
    // Deletes the value `name`. Throws OSError.
    virtual void remove(const QString& name) = 0;
    // Closes the key when it is open; never fails.
    virtual void close() = 0;
};

// The system's store for the key `key` (a path under the current user's registry hive), or
// null on a system that has no such store.
std::unique_ptr<GpuStore> system_gpu_store(const QString& key);

}  // namespace velmora::platform

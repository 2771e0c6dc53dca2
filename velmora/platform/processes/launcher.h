#pragma once
// Starting a launcher file (a batch file or a script) in a window of its own, not waited for.

#include <QString>

#include <optional>

namespace velmora::platform {

// Windows: the command interpreter runs `start "" <path>` (its own window shows none) in the
// launcher's folder. Elsewhere the file itself is started in its folder. Nothing is kept of the
// child. Gives the failure's text, or nothing once it started.
std::optional<QString> start_launcher(const QString& path);

}  // namespace velmora::platform

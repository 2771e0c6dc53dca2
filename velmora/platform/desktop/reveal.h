#pragma once
// Showing a file in the system's file browser with the file selected, where the system offers it.

#include <QString>

namespace velmora::platform {

// Windows: starts the file explorer on the file's folder with the file selected (the program
// "explorer" with "/select," and the cleaned native path; no shell, not waited for) and returns
// true. Elsewhere there is no such call: returns false and starts nothing.
bool select_in_file_browser(const QString& path);

}  // namespace velmora::platform

#pragma once
// First-run onboarding: the welcome screen for a new host.

namespace velmora::ui {

class MainWindow;

// Shows the welcome screen and returns true when the host has no library folder yet and has
// not seen it; otherwise shows nothing and returns false.
bool maybe_first_run(MainWindow* window);

}  // namespace velmora::ui

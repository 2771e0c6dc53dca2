#pragma once
// First-run onboarding: the welcome screen for a new host.

namespace velmora::config {
class Settings;
}

namespace velmora::ui {

class MainWindow;

// Shows the welcome screen and returns true when the host has no library folder yet and has
// not seen it; otherwise shows nothing and returns false.
bool maybe_first_run(MainWindow* window);

// Sends a mailing-list sign-up that could not be sent earlier, when one is pending.
void retry_pending_optin(config::Settings& settings);

}  // namespace velmora::ui

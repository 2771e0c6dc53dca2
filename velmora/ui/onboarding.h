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

// The guides, also brought back from the Help menu at any time: the welcome screen with its
// follow-ups (sets and saves "onboarding_seen"), the hands-on spotlight tour over the live
// window (a second call while it runs changes nothing) and the offline video tutorials (modal).
void show_welcome(MainWindow* window);
void start_tour(MainWindow* window);
void show_videos(MainWindow* window);

// Sends a mailing-list sign-up that could not be sent earlier, when one is pending.
void retry_pending_optin(config::Settings& settings);

}  // namespace velmora::ui

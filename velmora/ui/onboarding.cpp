#include "velmora/ui/onboarding.h"

#include "velmora/ui/onboarding/optin.h"
#include "velmora/ui/onboarding/tour.h"

namespace velmora::ui {

// The welcome screen is not part of this build: the start-up's welcome box and the Settings
// dialog take its place.
bool maybe_first_run(MainWindow*) { return false; }

// The welcome screen and the video tutorials are not part of this build yet: the Help menu's
// launchers reach these and nothing opens.
void show_welcome(MainWindow*) {}

void start_tour(MainWindow* window) {
    if (!window || onboarding::running_tour(window)) return;
    auto* tour = new onboarding::Tour(window);
    // A stopped tour deletes itself; the finish page follows a completed tour once it exists.
    tour->start();
}

void show_videos(MainWindow*) {}

void retry_pending_optin(config::Settings& settings) { onboarding::retry_pending_optin(settings, nullptr); }

}  // namespace velmora::ui

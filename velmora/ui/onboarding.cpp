#include "velmora/ui/onboarding.h"

namespace velmora::ui {

// The welcome screen is not part of this build: the start-up's welcome box and the Settings
// dialog take its place.
bool maybe_first_run(MainWindow*) { return false; }

}  // namespace velmora::ui

#pragma once
// The host window as the first-run guides see it: the tour's window and spots, the settings,
// the status line and the colours, and the player the video tutorials play in. The host window
// is one; GUI thread only.

#include "velmora/ui/onboarding/tour_targets.h"

#include <QString>

namespace velmora::ui::onboarding {

class OnboardingHost : public TourTargets {
public:
    // The mpv program as the host found it, read at each play; empty when there is none.
    virtual QString player_path() const = 0;
};

}  // namespace velmora::ui::onboarding

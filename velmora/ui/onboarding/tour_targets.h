#pragma once
// What the hands-on tour needs of the window it lies over: the window, the widget of each spot
// it shows, the show and the settings it checks, and the Settings pages its buttons open. The
// host window is one; GUI thread only.

#include "velmora/ui/host_services.h"

#include <QString>

class QWidget;

namespace velmora::ui::onboarding {

// The spots of the tour, in the order it shows them.
enum class TourSpot { songs, search, add_singer, library, rotation, controls, display_button, soundboard };

class TourTargets {
public:
    virtual ~TourTargets() = default;
    // The settings, the show and the theme; `window` is the window the tour lies over.
    virtual HostServices services() = 0;
    // The widget to spotlight for a spot; null when the window has none now.
    virtual QWidget* tour_target(TourSpot spot) = 0;
    // Opens Settings at the named page.
    virtual void open_settings(const QString& tab) = 0;
};

}  // namespace velmora::ui::onboarding

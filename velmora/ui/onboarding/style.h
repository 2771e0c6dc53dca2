#pragma once
// The colours and the two button looks that every onboarding window shares.

#include "velmora/base/json.h"

#include <QMap>
#include <QString>

class QPushButton;

namespace velmora::ui::onboarding {
class OnboardingHost;
}

namespace velmora::ui::onboarding {

// Theme colour key -> colour text as a style sheet takes it ("#f0a020").
using Colours = QMap<QString, QString>;

// The default theme with the window's theme laid over it: a key of the window replaces the
// default, a key the defaults lack is added. No window, or a theme that is not an object of
// colour texts, gives the defaults (silently). Every call makes a new map.
Colours _theme(OnboardingHost* win);
Colours _theme(const json::Json& theme);

// The prominent action button: accent background, bold, a lighter accent under the mouse.
// No parent, not default, nothing connected.
QPushButton* _accent_btn(const QString& text, const Colours& t);
// A flat button that reads as a text link: muted text, the normal text colour and an underline
// under the mouse.
QPushButton* _link_btn(const QString& text, const Colours& t);

}  // namespace velmora::ui::onboarding

#pragma once
// The phone-request settings dialog, opened from the host window's Show menu.

class QWidget;

namespace velmora::ui::live {

// Shows the phone-request settings for the host window (not built yet: does nothing).
void open_settings(QWidget* host);

}  // namespace velmora::ui::live

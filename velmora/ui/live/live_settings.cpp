/*
 * Calling the one function here returns at once with no effect.
 */
#include "velmora/ui/live/live_settings.h"

namespace velmora::ui::live {

void open_settings(QWidget*) {}

}  // namespace velmora::ui::live

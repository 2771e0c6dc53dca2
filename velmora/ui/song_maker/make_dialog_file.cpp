#include "velmora/ui/song_maker/make_dialog.h"

namespace velmora::ui::song_maker {

void MakeSongDialog::_pick() {}

void MakeSongDialog::_scan() {}

}  // namespace velmora::ui::song_maker

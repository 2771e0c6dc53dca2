#include "velmora/ui/song_maker/make_dialog.h"

namespace velmora::ui::song_maker {

void MakeSongDialog::_music_folders() {}

}  // namespace velmora::ui::song_maker

#include "velmora/ui/song_maker/make_dialog.h"

namespace velmora::ui::song_maker {

void MakeSongDialog::_search_owned() {}

void MakeSongDialog::_owned_found(const OwnedKey&, const velmora::song_maker::Scored&) {}

void MakeSongDialog::_use_owned() {}

}  // namespace velmora::ui::song_maker

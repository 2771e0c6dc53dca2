#include "velmora/ui/song_maker/make_dialog.h"

namespace velmora::ui::song_maker {

void MakeSongDialog::_update() {}

void MakeSongDialog::_make() {}

void MakeSongDialog::done(int r) { QDialog::done(r); }

QString MakeSongDialog::_out_folder() const { return {}; }

void MakeSongDialog::_show_credits(std::optional<double>) {}

std::optional<MakeSongDialog::Reach> MakeSongDialog::_reach() { return std::nullopt; }

}  // namespace velmora::ui::song_maker

#include "velmora/ui/song_maker/make_dialog.h"

namespace velmora::ui::song_maker {

json::Json MakeSongDialog::_draft() const { return json::Json::object(); }

void MakeSongDialog::_save_draft() {}

void MakeSongDialog::_resume(const QString&, const QString&, const QString&) {}

void MakeSongDialog::_show_resume(const json::Json&) {}

void MakeSongDialog::_resume_link(const QString&) {}

void MakeSongDialog::_clear_form(bool) {}

}  // namespace velmora::ui::song_maker

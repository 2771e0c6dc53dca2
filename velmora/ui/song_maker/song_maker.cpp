#include "velmora/ui/song_maker/song_maker.h"

namespace velmora::ui::song_maker {

bool available(const config::Settings&) { return true; }
void open_connect(QWidget*, std::function<void()>) {}
void open_make_dialog(QWidget*, const QString&, const QString&, const QString&) {}
void open_jobs(QWidget*) {}
bool index_music_async(config::Settings&, bool, std::function<void()>) { return false; }

}  // namespace velmora::ui::song_maker

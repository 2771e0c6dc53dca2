#include "velmora/ui/song_maker/song_maker.h"

#include "velmora/song_maker/frame.h"
#include "velmora/song_maker/jobs.h"
#include "velmora/ui/main_window/main_window.h"

namespace velmora::ui::song_maker {

velmora::song_maker::SongMaker& get_maker(MainWindow& win) {
    if (!win.song_maker) win.song_maker = new velmora::song_maker::SongMaker(win, &win);
    return *win.song_maker;
}

bool available(const config::Settings& settings) { return velmora::song_maker::available(&settings); }
void open_make_dialog(QWidget*, const QString&, const QString&, const QString&) {}
void open_jobs(QWidget*) {}
bool index_music_async(config::Settings&, bool, std::function<void()>) { return false; }

}  // namespace velmora::ui::song_maker

#pragma once
// The Song Maker's entry points for the host window: linking the studio account, making a song
// the library lacks (make_dialog.h), the jobs window and the own-music index.

#include <QString>

#include <functional>

class QWidget;

namespace velmora::config { class Settings; }
namespace velmora::song_maker { class SongMaker; }

namespace velmora::ui::song_maker {

class MakerWindowHost;

// The host's job owner, made with the host window as its parent on the first call and kept for
// the run.
velmora::song_maker::SongMaker& get_maker(MakerWindowHost& win);

// Whether the Song Maker's menu entries show.
bool available(const config::Settings& settings);
// The dialog that links this computer to the studio account; `then` runs once connected.
void open_connect(QWidget* host, std::function<void()> then = {});
// A new make-a-song dialog over the host window (several may be open), or first the offer to
// connect the studio account, after which it opens. Returns at once; `host` is the host window.
void open_make_dialog(QWidget* host, const QString& artist = QString(), const QString& title = QString(),
                      const QString& singer = QString());
// The Song Maker jobs window, made on first use, brought to the front.
void open_jobs(QWidget* host);
// Starts bringing the own-music index up to date in the background; false when one runs.
bool index_music_async(config::Settings& settings, bool force = false, std::function<void()> then = {});

}  // namespace velmora::ui::song_maker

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
// the run; its strip's Details button opens the host's jobs window.
velmora::song_maker::SongMaker& get_maker(MakerWindowHost& win);

// Whether the Song Maker's menu entries show.
bool available(const config::Settings& settings);
// The dialog that links this computer to the studio account of `host`, over `parent` (the host
// window); `then` runs once connected.
void open_connect(MakerWindowHost& host, QWidget* parent, std::function<void()> then = {});
// A new make-a-song dialog for `host` over `parent` (the host window; several may be open), or
// first the offer to connect the studio account, after which it opens. Returns at once.
void open_make_dialog(MakerWindowHost& host, QWidget* parent, const QString& artist = QString(),
                      const QString& title = QString(), const QString& singer = QString());
// The Song Maker jobs window of `host`, made on first use over `parent` (the host window),
// brought to the front.
void open_jobs(MakerWindowHost& host, QWidget* parent);
// Starts bringing the own-music index up to date in the background; false when one runs.
bool index_music_async(config::Settings& settings, bool force = false, std::function<void()> then = {});

}  // namespace velmora::ui::song_maker

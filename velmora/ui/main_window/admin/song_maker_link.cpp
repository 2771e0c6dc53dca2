// The host window's link to the Song Maker: its menu entries and launchers, and what the job
// owner and the Song Maker's windows read and call of the show.

#include "velmora/ui/main_window/admin/song_maker_link.h"

#include "velmora/base/log.h"
#include "velmora/db/showdb.h"
#include "velmora/library/manager.h"
#include "velmora/show/manager.h"
#include "velmora/song_maker/jobs.h"
#include "velmora/ui/song_maker/jobs_window.h"
#include "velmora/ui/song_maker/notice.h"
#include "velmora/ui/song_maker/song_maker.h"

#include <QAction>
#include <QWidget>

namespace velmora::ui {

namespace {
VELMORA_LOGGER(lcSongMaker, "velmora.ui.main_window")
}  // namespace

// Makes neither the job owner nor the jobs window: both pointers start null and are filled later
// through the references that maker_slot() and jobs_slot() return.
SongMakerLink::SongMakerLink(Host host) : _host(std::move(host)) {}

SongMakerLink::~SongMakerLink() {
    delete _songmaker_jobs;
    // The strip is reached through the owner, so it has to go before the owner does. The test
    // guards that dereference; the plain deletes accept null, as when the Song Maker was never
    // opened.
    if (song_maker) delete song_maker->banner;
    delete song_maker;
}

void SongMakerLink::refresh_songmaker_menu() {
    // Asked once, so that one answer shows or hides the whole list; null entries are skipped.
    const bool on = song_maker::available(_host.ctx.settings);
    for (QAction* a : _songmaker_actions)
        if (a) a->setVisible(on);
}

void SongMakerLink::open_studio_connect() { song_maker::open_connect(*this, &_host.ctx.window); }

// Catches only what the starting call itself throws on this thread, so that a failed start ends in
// the log and not in the caller.
void SongMakerLink::index_music() {
    try {
        song_maker::index_music_async(_host.ctx.settings);
    } catch (...) {
        log::exception(lcSongMaker(), QStringLiteral("music index at startup"));
    }
}

void SongMakerLink::open_song_maker() { song_maker::open_make_dialog(*this, &_host.ctx.window); }

void SongMakerLink::open_song_maker_jobs() { song_maker::open_jobs(*this, &_host.ctx.window); }

// Opens the same dialog as open_song_maker(), but over the caller's window and with the song and
// singer passed along.
void SongMakerLink::make_song(QWidget* parent, const QString& artist, const QString& title, const QString& singer) {
    song_maker::open_make_dialog(*this, parent, artist, title, singer);
}

db::ShowDB& SongMakerLink::show_db() { return _host.ctx.sdb; }

std::optional<qint64> SongMakerLink::add_singer(const QString& name) { return _host.ctx.show.add_singer(name); }

void SongMakerLink::note_change(const QString& path) { _host.ctx.library.note_change(path); }

void SongMakerLink::ready_notice(const QString& label, const QString& extra, const QString& offer,
                                 std::function<void()> take_offer) {
    song_maker::show_ready_notice(&_host.ctx.window, label, extra, offer, std::move(take_offer));
}

}  // namespace velmora::ui

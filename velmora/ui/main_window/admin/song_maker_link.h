#pragma once
// The host window's link to the Song Maker: what the song-making job owner reads and calls of
// the show (it is the owner's SongMakerHost), what the Song Maker's windows need (it is their
// MakerWindowHost: the job owner and the jobs window it keeps for the run), the Song Maker's
// menu entries and their refresh, and the launchers of its windows and of the own-music index.
// The window makes it in its constructor and hands it only what it uses (SongMakerLink::Host).
//
// GUI thread only (maker_settings aside, whose object is locked); the jobs run on their own
// threads and answer the owner queued.

#include "velmora/ui/main_window/probe.h"
#include "velmora/ui/main_window/host_context.h"
#include "velmora/song_maker/maker_host.h"
#include "velmora/ui/host_services.h"
#include "velmora/ui/song_maker/maker_windows.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAction;
class QWidget;

namespace velmora::db { class ShowDB; }
namespace velmora::library { class LibraryManager; }
namespace velmora::show { class ShowManager; }

namespace velmora::ui {

class SongMakerLink : public velmora::song_maker::SongMakerHost, public song_maker::MakerWindowHost {
public:
    // What the Song Maker uses of the host window; the objects named outlive the link.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // Queues songs for a singer; with `ask` false nothing is asked (none when it failed).
        std::function<std::optional<int>(qint64 sid, const QList<db::SongRecord>& songs, bool ask)> queue_songs;
        // The display names of tonight's rotation, in rotation order.
        std::function<QStringList()> singer_names;
    };

    explicit SongMakerLink(Host host);
    // Ends the jobs window, the job owner and its strip with the link (all are the window's
    // children, which would outlive it otherwise).
    ~SongMakerLink() override;
    SongMakerLink(const SongMakerLink&) = delete;
    SongMakerLink& operator=(const SongMakerLink&) = delete;

    // ---- menu entries and launchers ----
    // The Song Maker's menu entries, in menu order (the menus add them); they show while the
    // Song Maker is available.
    const QList<QAction*>& songmaker_actions() const { return _songmaker_actions; }
    QList<QAction*>& songmaker_actions() { return _songmaker_actions; }
    void refresh_songmaker_menu() override;
    void open_studio_connect();
    // Brings the own-music index up to date in the background; a failure to start is logged.
    void index_music();
    void open_song_maker();
    void open_song_maker_jobs();
    // Opens the make-a-song dialog over `parent` (the host window) for `artist`, `title` and
    // `singer` (what the inbox and the list of songs we didn't have open).
    void make_song(QWidget* parent, const QString& artist, const QString& title, const QString& singer);

    // ---- what the Song Maker's windows need ----
    HostServices services() override { return _host.ctx.services(); }
    velmora::song_maker::SongMakerHost& maker_host() override { return *this; }
    velmora::song_maker::SongMaker*& maker_slot() override { return song_maker; }
    song_maker::JobsDialog*& jobs_slot() override { return _songmaker_jobs; }

    // ---- what the job owner reads and calls ----
    config::Settings& maker_settings() override { return _host.ctx.settings; }
    db::ShowDB& show_db() override;
    void status(const QString& text) override { _host.ctx.status(text); }
    std::optional<qint64> add_singer(const QString& name) override;
    std::optional<int> queue_songs(qint64 sid, const QList<db::SongRecord>& songs, bool ask) override {
        return _host.queue_songs(sid, songs, ask);
    }
    QStringList singer_names_tonight() override { return _host.singer_names(); }
    void note_change(const QString& path) override;
    void ready_notice(const QString& label, const QString& extra, const QString& offer,
                      std::function<void()> take_offer) override;

private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<SongMakerLink>;
    // The jobs window once made (null before).
    song_maker::JobsDialog* songmaker_jobs() const { return _songmaker_jobs; }

    Host _host;
    // The Song Maker's menu entries, shown while the Song Maker is available.
    QList<QAction*> _songmaker_actions;
    // The Song Maker jobs window, made by the first ui::song_maker::open_jobs and kept (closing
    // it only hides it).
    song_maker::JobsDialog* _songmaker_jobs = nullptr;
    // The job owner, made on first use (ui::song_maker::get_maker) and kept for the run.
    velmora::song_maker::SongMaker* song_maker = nullptr;
};

}  // namespace velmora::ui

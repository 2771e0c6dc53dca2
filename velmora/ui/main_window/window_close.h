#pragma once
// The host window's orderly close: the question before cutting off a singer, then the steps from
// the agreement on (the layout, the playing song, every timer, window, player and worker in turn)
// and, when one is due, the close's archive. A close with no archive due ends inside the window's
// close event, as any window's close does; one with an archive due, or with a backup being written
// (Back Up Now, New Night's), hands the archive to its worker or waits for that backup, answers
// that the window stays for now, and closes the window for real once it is written, with the
// event loop running meanwhile. It also keeps the wall clock the close's
// backup rule and the resume offer read. The host window makes it with its show administration
// and hands it only what it uses (WindowClose::Host).
//
// GUI thread only; the archive is written on the backups' "CloseBackup" worker.

#include "velmora/ui/main_window/host_context.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QCloseEvent;
class QEventLoopLocker;
class QMainWindow;
class QTimer;

namespace velmora::config { class Settings; }
namespace velmora::library { class LibraryManager; }
namespace velmora::phone_requests { class LiveRequests; }
namespace velmora::playback { class PlaybackEngine; }
namespace velmora::show { class ShowManager; }

namespace velmora::ui {

namespace bgm_window { class BgmWindow; }
class MusicControl;
class OutputWindow;
struct BgmPreview;
struct HostHooks;

class WindowClose : public QObject {
    Q_OBJECT
public:
    // What the close uses of the host window. The references name the window's own objects and
    // the music window's slot (null until that window is made); the parts started later are
    // asked for when the window closes.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // The window's 100 ms tick.
        QTimer* tick_timer;
        // The music window, once made; the close closes it and clears the slot.
        bgm_window::BgmWindow*& bgm_win;
        MusicControl& music;
        // The "On the screens" box, once made (else null).
        std::function<BgmPreview*()> bgm_pv;
        // The phone-request client, once started (else null).
        std::function<phone_requests::LiveRequests*()> live;
        // Shows the karaoke tab.
        std::function<void()> back_to_karaoke;
        // Puts the library table's column layout into the settings.
        std::function<void()> save_library_header;
        // Stops every timer of the window's table.
        std::function<void()> stop_timers;
        // The close's backups: starts the close's archive when `due`, and waits for a backup
        // written meanwhile either way; true when anything is written, then `done` runs on the
        // GUI thread once all of it is written or has failed, never before this returns.
        std::function<bool(bool due, std::function<void()> done)> backup_on_close;
    };

    explicit WindowClose(Host host, QObject* parent = nullptr);
    ~WindowClose() override;

    // The window's close event: the question while a song is loaded, then the steps. Accepted
    // when the close is over; ignored when the host kept the show, while the archive is written,
    // or while the steps run.
    void close_event(QCloseEvent* e);
    // The question before closing while a song is loaded; true when the host said Yes.
    bool _confirm_quit();
    // The close from the agreement on: layout, the playing song, then every timer, window, player
    // and worker in turn, and last the archive when one is due (started, not waited for).
    void _close_steps();
    // Runs one close step that may fail without stopping the rest (its error is logged under
    // `label`).
    void _close_step(const QString& label, const std::function<void()>& step);
    // Tells every player of the window and its screens to quit at once (MpvProcess::begin_stop),
    // so that they end side by side while the close goes on.
    void _players_begin_stop();

    // True from the agreement to close on.
    bool quitting() const { return _quitting; }
    // True while the close's archive, or a backup under way, is written (the window hidden, not
    // yet closed).
    bool archiving() const { return _archiving; }
    // Closes the window without the question (as the update installer's start does); the close's
    // answer (false while the archive is written: the window closes once it is).
    bool quit_without_asking();

Q_SIGNALS:
    // The close is over and the window accepts it (right before it hides).
    void closed();

private:
    // The archive is written (or failed): closes the window for real.
    void _archive_written();
    // Ends the close: every save on disk, the event accepted.
    void _finish(QCloseEvent* e);

    Host _host;
    bool _quitting = false;
    bool _closing = false;     // the close's steps run, or its archive is written
    bool _archiving = false;   // the archive is written
    bool _archive_done = false;  // the archive is written: the next close event ends the close
    // Holds the program's automatic quit (the last window closed) off while the archive is
    // written: the wait window is the only one shown then, and closing it must not end the run.
    std::unique_ptr<QEventLoopLocker> _hold_run;
};

}  // namespace velmora::ui

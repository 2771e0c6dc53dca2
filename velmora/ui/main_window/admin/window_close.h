#pragma once
// The host window's orderly close: the question before cutting off a singer, then the steps from
// the agreement on (the layout, the playing song, every timer, window, player and worker in turn)
// and, when one is due, the close's archive. A close with no archive due ends inside the window's
// close event, as any window's close does; one with an archive due, or with a backup being written
// (Back Up Now, New Night's), hands the archive to its worker or waits for that backup, answers
// that the window stays for now, and closes the window for real once it is written, with the
// event loop running meanwhile. Its backup rule reads the time from the context's wall clock
// (HostContext::wall_now), as every concern does. The host window makes it with its show administration,
// after the section tabs, the music control, the phone requests and the backups it ends or waits
// for, and hands it only what it uses (WindowClose::Host).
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

namespace velmora::ui {

class MusicControl;
class PhoneRequestsHost;
class SectionTabs;
class ShowBackups;

class WindowClose : public HostObject {
    Q_OBJECT
public:
    // What the close uses of the host window. The references name the window's own objects and
    // concerns made before the close, which outlive it.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // The window's 100 ms tick.
        QTimer* tick_timer;
        // The section tabs: the karaoke tab shown again, the music window (once made; the close
        // closes it and clears its slot) and the "On the screens" box (once made).
        SectionTabs& sections;
        MusicControl& music;
        // The phone requests, whose client (once started) the close shuts down.
        PhoneRequestsHost& phone;
        // The close's archive when one is due, and a backup being written meanwhile, waited for.
        ShowBackups& backups;
    };

    explicit WindowClose(Host host, QObject* parent = nullptr);
    ~WindowClose() override;

    // The window's close event: the question while a song is loaded, then the steps. Accepted
    // when the close is over; ignored when the host kept the show, while the archive is written,
    // or while the steps run.
    void close_event(QCloseEvent* e);

    // True from the agreement to close on.
    bool quitting() const { return _quitting; }
    // True while the close's archive, or a backup under way, is written (the window hidden, not
    // yet closed).
    bool archiving() const { return _archiving; }
    // Closes the window without the question (as the update installer's start does); the close's
    // answer (false while the archive is written: the window closes once it is).
    bool quit_without_asking();

Q_SIGNALS:
    // The close puts the window's layout into the settings, right before it writes them: a part
    // with a layout of its own (the library table's columns) puts it there now.
    void saving_layout();
    // The window is hidden while the close's archive, or a backup under way, is written with the
    // event loop running: nothing of the window should run meanwhile (its timers stop).
    void archiving_started();
    // The close is over and the window accepts it (right before it hides).
    void closed();

private:
    // ---- its own steps ----------------------------------------------------------------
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

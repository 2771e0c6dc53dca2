// The menu bar: five menus whose entries name the commands the window's concerns answer, the
// Video menu's display-scaling switch, and the window's shortcuts.

#include "velmora/ui/main_window/frame/menus.h"
#include "velmora/config/counts.h"

#include "velmora/base/errors.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/library/manager.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/main_window/show/host_logic_live.h"
#include "velmora/ui/main_window/engines/music_control.h"
#include "velmora/ui/main_window/engines/soundboard.h"
#include "velmora/ui/main_window/frame/window_layout.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>

#include <utility>

namespace velmora::ui {

namespace {

// Whether `widget` belongs to the host window `win`: inside it, or inside one of its panels
// floating on its own.
bool in_host_window(const QWidget* widget, const QWidget* win) {
    const QWidget* top = widget->window();
    if (top == win) return true;
    return qobject_cast<const QDockWidget*>(top) && top->parentWidget() == win;
}

// A line edit (and any other widget) claims the keys it also knows before shortcuts see them:
// Ctrl+E is the end of the line, Ctrl+Up the start of the text. In the host window the
// program's own keys come first, so every key of its table works whichever widget has the focus.
// Escape is left alone: the search box and the table have their own (host_keys.h).
class HostKeysFirst : public QObject {
public:
    HostKeysFirst(QWidget* win, QList<const QShortcut*> shortcuts, QList<const QAction*> entries)
        : QObject(win), _win(win), _shortcuts(std::move(shortcuts)), _entries(std::move(entries)) {}

    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() != QEvent::ShortcutOverride || !obj->isWidgetType()) return false;
        const QKeySequence seq(static_cast<const QKeyEvent*>(ev)->keyCombination());
        if (!_live(seq) || !in_host_window(static_cast<QWidget*>(obj), _win)) return false;
        // Not claimed, and the widget never sees it: the shortcut runs.
        ev->ignore();
        return true;
    }

private:
    // One of the program's keys, enabled now (the tour pauses some).
    bool _live(const QKeySequence& seq) const {
        for (const QShortcut* s : _shortcuts)
            if (s->key() == seq) return s->isEnabled();
        for (const QAction* a : _entries)
            if (a->shortcut() == seq) return a->isEnabled();
        return false;
    }

    QWidget* _win;
    // Children of the window, as this filter is.
    QList<const QShortcut*> _shortcuts;
    QList<const QAction*> _entries;
};

}  // namespace

HostMenus::HostMenus(Host host) : _host(std::move(host)) {}

std::size_t HostMenus::_index(HostCommand command) {
    const int i = static_cast<int>(command);
    if (i < 0 || i >= HOST_COMMAND_COUNT) throw ValueError(QStringLiteral("No such command: %1").arg(i));
    return static_cast<std::size_t>(i);
}

QAction* HostMenus::_add(QMenu* menu, const QString& text, HostCommand command) {
    QAction* a = menu->addAction(text);
    _entries[_index(command)] << a;
    return a;
}

// The entries and the key run the same guarded answer: a failure reads the same whichever way
// the command came.
void HostMenus::answer(HostCommand command, const char* name, const std::function<void()>& answer) {
    for (QAction* a : _entries[_index(command)])
        _host.ctx.connect(a, &QAction::triggered, &_host.ctx.window, name, answer);
    if (QShortcut* key = _keys[_index(command)])
        _host.ctx.connect(key, &QShortcut::activated, &_host.ctx.window, name, answer);
}

QAction* HostMenus::entry(HostCommand command) const { return _entries[_index(command)].value(0); }

// The five menus, built once. The only keys bound here are Ctrl+I and Ctrl+, (the window's other
// keys are application-wide shortcuts, so no key is bound twice).
void HostMenus::build_menu() {
    using C = HostCommand;
    QMenuBar* bar = _host.ctx.window.menuBar();
    // An entry the menus answer, through the window's guard under `name`.
    const auto add = [this](QMenu* m, const QString& text, const char* name, std::function<void()> fn) {
        QAction* a = m->addAction(text);
        _host.ctx.connect(a, &QAction::triggered, &_host.ctx.window, name, std::move(fn));
        return a;
    };

    QMenu* show = bar->addMenu(QStringLiteral("&Show"));
    _add(show, QStringLiteral("New Night (clear rotation && queues)..."), C::NewNight);
    _add(show, QStringLiteral("Put Last Song Back in Queue (undo)"), C::UndoLastSong);
    _add(show, QStringLiteral("Bring Back Last Rotation (undo New Night)"), C::BringBackRotation);
    _add(show, QStringLiteral("📸 Night Recap (picture for Facebook)..."), C::NightRecap);
    show->addSeparator();
    _add(show, QStringLiteral("Saved Singers..."), C::SavedSingers);
    _add(show, QStringLiteral("🧹 Singer Cleaner (merge look-alikes, fix capitals)..."), C::SingerCleaner);
    _add(show, QStringLiteral("📥 Requests Inbox (Google Form)..."), C::RequestsInbox)
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    _add(show, QStringLiteral("Connect Google Form..."), C::ConnectGoogleForm);
    _add(show, QStringLiteral("📱 Phone Requests (beta)..."), C::PhoneRequests);
    _add(show, QStringLiteral("🎵 Song Maker Jobs (beta)..."), C::SongMakerJobs);
    _add(show, QStringLiteral("🔗 Connect to Velmora Studio..."), C::StudioConnect);
    _add(show, QStringLiteral("Import Singer History..."), C::ImportHistory);
    _add(show, QStringLiteral("Import Rename List (from Velmora Library)..."), C::ImportRenameList);
    QMenu* backups = show->addMenu(QStringLiteral("💾 Backups (singers && history)"));
    _add(backups, QStringLiteral("Back Up Now"), C::BackUpNow);
    _add(backups, QStringLiteral("Restore From Backup..."), C::RestoreBackup);
    _add(backups, QStringLiteral("Export Singer History (CSV)..."), C::ExportHistoryCsv);
    backups->addSeparator();
    _add(backups, QStringLiteral("Choose Backup Folder (USB, OneDrive...)..."), C::ChooseBackupFolder);
    _add(backups, QStringLiteral("Open Backups Folder"), C::OpenBackupsFolder);
    if (_host.music.enabled())
        _add(show, QStringLiteral("🎵 Background Music (beta)..."), C::OpenBgm);
    show->addSeparator();
    _add(show, QStringLiteral("Settings..."), C::Settings)->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    show->addSeparator();
    add(show, QStringLiteral("Exit"), "close", [this] { _host.ctx.window.close(); });

    QMenu* lib = bar->addMenu(QStringLiteral("&Library"));
    _add(lib, QStringLiteral("Library Folders && Settings..."), C::Settings);
    add(lib, QStringLiteral("Rescan All Folders Now"), "rescan_all", [this] { _host.ctx.library.rescan_all(); });
    _add(lib, QStringLiteral("Export Song Book (CSV)..."), C::ExportSongbook);
    lib->addSeparator();
    _add(lib, QStringLiteral("🩺 Library Health Check..."), C::HealthCheck);
    _add(lib, QStringLiteral("📝 Songs We Didn't Have..."), C::SongsWeDidntHave);
    _add(lib, QStringLiteral("Log a Song We Didn't Have..."), C::LogWanted);
    _add(lib, QStringLiteral("🎵 Make a Song We Don't Have (beta)..."), C::MakeSong);
    _add(lib, QStringLiteral("📖 Online Songbook (for singers' phones)..."), C::OnlineSongbook);

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    _host.layout.place_lock_entry(view);
    add(view, QStringLiteral("Reset Layout"), "reset_layout", [this] { _host.layout.reset_layout(); });
    view->addSeparator();
    for (const char* key : {"controls", "rotation", "preview", "queue", "waveform", "soundboard"})
        if (QDockWidget* dock = _host.layout.docks().value(QString::fromLatin1(key)))
            view->addAction(dock->toggleViewAction());

    QMenu* video = bar->addMenu(QStringLiteral("V&ideo"));
    _add(video, QStringLiteral("Re-place Video Outputs on Monitors"), C::PlaceOutputs);
    add(video, QStringLiteral("Show Vid 1 Window (for checking)"), "show_vid1", [this] {
        if (OutputWindow* vid1 = _host.ctx.outputs[0]) vid1->set_live(true);
    });
    _add(video, QStringLiteral("🖵 Singer Screen Full Screen (hide its title bar)"), C::FullscreenOutput);
    _add(video, QStringLiteral("🖥 Reset Singer Screen Position"), C::ResetOutputWindows);
    video->addSeparator();
    // Checked by the build from the settings before the signal is connected: building the menu
    // never runs the handler.
    _host.ctx.connect(_host.ui.act_dpi, &QAction::toggled, &_host.ctx.window, "toggle_dpi",
                      [this](bool on) { toggle_dpi(on); });
    video->addAction(_host.ui.act_dpi);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    QMenu* guides = help->addMenu(QStringLiteral("🚀 Getting Started"));
    _add(guides, QStringLiteral("Welcome Screen..."), C::Welcome);
    _add(guides, QStringLiteral("Hands-on Tour"), C::Tour);
    _add(guides, QStringLiteral("Video Tutorials..."), C::VideoTutorials);
    QMenu* tools = help->addMenu(QStringLiteral("🎁 Free KJ Tools"));
    _add(tools, QStringLiteral("Karaoke Schedule Poster Maker..."), C::PosterMaker);
    _add(tools, QStringLiteral("Printable Request Slips..."), C::RequestSlips);
    help->addSeparator();
    _add(help, QStringLiteral("💬 Send Feedback / Suggestion..."), C::Feedback);
    _add(help, QStringLiteral("Check for Updates..."), C::CheckForUpdates);
    help->addSeparator();
    _add(help, QStringLiteral("Hotkeys..."), C::Hotkeys);
    add(help, QStringLiteral("Open Log Folder"), "open_log_folder", [this] { _host.ctx.open_path(config::LOG_DIR()); });
    _add(help, QStringLiteral("About"), C::About);
}

void HostMenus::build_shortcuts() {
    using C = HostCommand;
    // Each shortcut works whichever window of the program is active, but Escape: it stops the
    // effects only while this window is active, so that a window of its own (the background
    // music's, a dialog's) gets its own Escape. A key the menus answer is bound when its shortcut
    // is made (the pad loop binds its own index); a command's key is answered once the window
    // connects the command.
    const auto make = [this](const QString& seq) {
        auto* s = new QShortcut(QKeySequence(seq), &_host.ctx.window);
        s->setContext(seq == QLatin1String("Escape") ? Qt::WindowShortcut : Qt::ApplicationShortcut);
        return s;
    };
    // A key the menus answer, through the window's guard under `name`.
    const auto sc = [&](const QString& seq, const char* name, std::function<void()> fn) {
        _host.ctx.connect(make(seq), &QShortcut::activated, &_host.ctx.window, name, std::move(fn));
    };
    const auto key = [&](const char* seq, HostCommand command) {
        _keys[_index(command)] = make(QString::fromLatin1(seq));
    };
    // The section switch exists only with the section tabs (background music on for the run).
    const bool with_tabs = _host.ctx.window.findChild<QTabBar*>(QStringLiteral("sectionTabs")) != nullptr;
    key("Ctrl+Space", C::PlayPause);
    key("Ctrl+S", C::Stop);
    key("Ctrl+Shift+S", C::StopAll);
    key("Ctrl+R", C::Restart);
    key("Ctrl+M", C::Mute);
    key("Ctrl+D", C::SingerDisplay);
    key("Ctrl+N", C::NextSinger);
    key("Ctrl+E", C::OpenEq);
    key("Ctrl+F", C::FindSong);
    if (with_tabs) key("Ctrl+B", C::OpenBgm);
    key("Ctrl+Up", C::KeyUp);
    key("Ctrl+Down", C::KeyDown);
    key("Ctrl+[", C::SyncEarlier);
    key("Ctrl+]", C::SyncLater);
    key("Ctrl+Shift+Up", C::VolumeUp);
    key("Ctrl+Shift+Down", C::VolumeDown);
    sc(QStringLiteral("Escape"), "stop_all_effects", [this] { _host.soundboard.stop_all_effects(); });
    for (int n = 1; n <= config::PAD_COUNT; ++n) {
        sc(QStringLiteral("F%1").arg(n), "play_pad", [this, n] { _host.soundboard.play_pad(n - 1); });
        sc(QStringLiteral("Shift+F%1").arg(n), "play_meme", [this, n] { _host.soundboard.play_meme(n - 1); });
    }

    // The keys of these shortcuts and of the menu entries (Ctrl+I, Ctrl+,) win over the widgets
    // of the host window that would take them for editing.
    QList<const QShortcut*> shortcuts;
    for (const QShortcut* s : _host.ctx.window.findChildren<QShortcut*>(Qt::FindDirectChildrenOnly))
        if (s->key() != QKeySequence(Qt::Key_Escape)) shortcuts << s;
    QList<const QAction*> entries;
    for (const QAction* a : _host.ctx.window.menuBar()->findChildren<QAction*>())
        if (!a->shortcut().isEmpty()) entries << a;
    qApp->installEventFilter(new HostKeysFirst(&_host.ctx.window, std::move(shortcuts), std::move(entries)));
}

// The scaling mode is chosen while the program starts, before its first window, so the change
// is written at once and takes effect with the next start.
void HostMenus::toggle_dpi(bool on) {
    _host.ctx.settings.set(config::setting::DpiWholeSteps, on);
    _host.ctx.settings.save_async();
    QMessageBox::information(&_host.ctx.window, host_logic::dpi_title(), host_logic::dpi_message(on));
}

}  // namespace velmora::ui

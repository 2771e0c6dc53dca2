// The window's shortcuts; the keys of the search box, the library table and both lists are the
// HostKeys' (host_keys.h).

#include "velmora/ui/main_window/main_window.h"

#include "velmora/ui/main_window/live_controls.h"
#include "velmora/ui/main_window/music_control.h"
#include "velmora/ui/main_window/soundboard.h"
#include "velmora/ui/main_window/transport.h"
#include "velmora/ui/widgets/stepper.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>

namespace velmora::ui {

void MainWindow::_build_shortcuts() {
    // Each shortcut works whichever window of the program is active, but Escape: it stops the
    // effects only while this window is active, so that a window of its own (the background
    // music's, a dialog's) gets its own Escape. Every handler is bound when its shortcut is made
    // (the pad loop binds its own index).
    const auto sc = [this](const QString& seq, std::function<void()> fn) {
        auto* s = new QShortcut(QKeySequence(seq), this);
        s->setContext(seq == QLatin1String("Escape") ? Qt::WindowShortcut : Qt::ApplicationShortcut);
        connect(s, &QShortcut::activated, this, std::move(fn));
    };
    // The section switch exists only with the section tabs (background music on for the run).
    const bool with_tabs = findChild<QTabBar*>(QStringLiteral("sectionTabs")) != nullptr;
    const std::pair<const char*, std::function<void()>> table[] = {
        {"Ctrl+Space", safe_slot("on_play_pause", [this] { _transport->on_play_pause(); })},
        {"Ctrl+S", [this] { _transport->on_stop(); }},
        {"Ctrl+Shift+S", safe_slot("on_stop_all", [this] { _transport->on_stop_all(); })},
        {"Ctrl+R", safe_slot("on_restart", [this] { _transport->on_restart(); })},
        {"Ctrl+M", [this] { _ui.btn_mute->toggle(); }},
        {"Ctrl+D", [this] { _ui.btn_display->toggle(); }},
        {"Ctrl+N", safe_slot("on_next_singer", [this] { _transport->on_next_singer(); })},
        {"Ctrl+E", [this] { _live->open_eq(); }},
        {"Ctrl+F",
         [this] {
             _show_section(0);
             _ui.search->setFocus();
             _ui.search->selectAll();
         }},
        {"Ctrl+B", safe_slot("open_bgm", [this] { _music->open(); })},
        {"Ctrl+Up", [this] { _live->adjust_live_key(1); }},
        {"Ctrl+Down", [this] { _live->adjust_live_key(-1); }},
        {"Ctrl+[", [this] { _live->adjust_sync(-25); }},
        {"Ctrl+]", [this] { _live->adjust_sync(25); }},
        {"Ctrl+Shift+Up", [this] { _ui.vol->setValue(_ui.vol->value() + 5); }},
        {"Ctrl+Shift+Down", [this] { _ui.vol->setValue(_ui.vol->value() - 5); }},
        {"Escape", [this] { soundboard().stop_all_effects(); }},
    };
    for (const auto& [seq, fn] : table) {
        if (!with_tabs && QLatin1String(seq) == QLatin1String("Ctrl+B")) continue;
        sc(QString::fromLatin1(seq), fn);
    }
    for (int n = 1; n <= 9; ++n) {
        sc(QStringLiteral("F%1").arg(n), safe_slot("play_pad", [this, n] { soundboard().play_pad(n - 1); }));
        sc(QStringLiteral("Shift+F%1").arg(n), safe_slot("play_meme", [this, n] { soundboard().play_meme(n - 1); }));
    }
}

}  // namespace velmora::ui

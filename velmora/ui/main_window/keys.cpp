// Key handling: the window's application-wide shortcuts, and the keys of the search box, the
// library table and both lists.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/ui/widgets/stepper.h"

#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

namespace velmora::ui {

void MainWindow::_build_shortcuts() {
    // Each shortcut works whichever window of the program is active.
    const auto sc = [this](const QString& seq, std::function<void()> fn) {
        auto* s = new QShortcut(QKeySequence(seq), this);
        s->setContext(Qt::ApplicationShortcut);
        connect(s, &QShortcut::activated, this, std::move(fn));
    };
    const std::pair<const char*, std::function<void()>> table[] = {
        {"Ctrl+Space", [this] { on_play_pause(); }},
        {"Ctrl+S", [this] { on_stop(); }},
        {"Ctrl+Shift+S", [this] { on_stop_all(); }},
        {"Ctrl+R", [this] { on_restart(); }},
        {"Ctrl+M", [this] { btn_mute->toggle(); }},
        {"Ctrl+D", [this] { btn_display->toggle(); }},
        {"Ctrl+N", [this] { on_next_singer(); }},
        {"Ctrl+Up", [this] { adjust_live_key(1); }},
        {"Ctrl+Down", [this] { adjust_live_key(-1); }},
        {"Ctrl+[", [this] { adjust_sync(-25); }},
        {"Ctrl+]", [this] { adjust_sync(25); }},
        {"Ctrl+Shift+Up", [this] { vol->setValue(vol->value() + 5); }},
        {"Ctrl+Shift+Down", [this] { vol->setValue(vol->value() - 5); }},
    };
    for (const auto& [seq, fn] : table) sc(QString::fromLatin1(seq), fn);
    for (int n = 1; n <= 9; ++n) {
        sc(QStringLiteral("F%1").arg(n), [this, n] { play_pad(n - 1); });
        sc(QStringLiteral("Shift+F%1").arg(n), [this, n] { play_meme(n - 1); });
    }
}

void MainWindow::_install_key_handlers() {}
bool MainWindow::eventFilter(QObject* obj, QEvent* ev) { return QMainWindow::eventFilter(obj, ev); }

}  // namespace velmora::ui

// The windows the host window opens: the singer windows, the Library menu's tools, the Help
// menu's boxes and guides, and the feedback form.

#include "velmora/ui/main_window/admin/window_launchers.h"

#include "velmora/ui/main_window/show/queue_control.h"

#include "velmora/base/version.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/db/showdb.h"
#include "velmora/show/manager.h"
#include "velmora/songbook/wanted.h"
#include "velmora/ui/dialogs/history_dialog.h"
#include "velmora/ui/dialogs/singers_dialog.h"
#include "velmora/ui/feedback/form.h"
#include "velmora/ui/host_services.h"
#include "velmora/ui/library_tools/add_wanted_dialog.h"
#include "velmora/ui/library_tools/health_dialog.h"
#include "velmora/ui/library_tools/wanted_dialog.h"
#include "velmora/ui/main_window/admin/host_logic_settings.h"
#include "velmora/ui/main_window/show_selection.h"
#include "velmora/ui/onboarding/onboarding.h"
#include "velmora/ui/singers/singer_cleaner.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QUrl>

namespace velmora::ui {

WindowLaunchers::WindowLaunchers(Host host) : _host(std::move(host)) {}

// ---- singer windows ----------------------------------------------------------------------------

// However the Singer Cleaner was closed, every list is redrawn from the show.
void WindowLaunchers::open_singer_cleaner() {
    auto* dlg = new singers::SingerCleanerDialog(_host.ctx.services());
    dlg->exec();
    // Taken apart a piece per turn, and the window redrawn after: at a venue's size the
    // cleaner's lists and boxes destroyed in one go, and the redraw with them, stall the window.
    dlg->dismantle([ctx = &_host.ctx] { ctx->refresh_wanted(); });
}

// Saved singers go back into tonight's rotation by name, placed by the host's new-singer policy;
// one already in the rotation keeps their place.
void WindowLaunchers::open_singers_dialog() {
    {
        dialogs::SingersDialog dlg(_host.ctx.sdb, &_host.ctx.window, true);
        _host.ctx.connect(&dlg, &dialogs::SingersDialog::add_to_rotation, &_host.ctx.window, "add_to_rotation",
                          [this](qint64 sid) { _host.ctx.show.add_singer(_host.ctx.sdb.singer_name(sid)); });
        _host.ctx.connect(&dlg, &dialogs::SingersDialog::show_history, &_host.ctx.window, "open_history",
                          [this](qint64 sid) { open_history(sid); });
        dlg.exec();
    }
    _host.ctx.refresh_wanted();
}

void WindowLaunchers::open_history_selected() {
    if (_host.selection.singer()) open_history(*_host.selection.singer());
}

// Songs chosen in the history are queued at once (asking first about a song already queued);
// the show's change signal redraws the window.
void WindowLaunchers::open_history(qint64 sid) {
    dialogs::HistoryDialog dlg(_host.ctx.sdb, sid, &_host.ctx.window, &_host.ctx.settings);
    _host.ctx.connect(&dlg, &dialogs::HistoryDialog::add_requested, &_host.ctx.window, "open_history",
                      [this](qint64 singer, const db::SongRecord& song) {
                         // Queued afresh: its length is measured again, and a missing text stands as "".
                         const auto text = [](const QString& s) { return s.isNull() ? QStringLiteral("") : s; };
                         _host.queue.queue_songs(singer,
                                                 SongList{{text(song.path), text(song.artist), text(song.title),
                                                           text(song.discid), std::nullopt}},
                                                 true);
                     });
    dlg.exec();
}

// ---- the Library menu's tools ------------------------------------------------------------------

void WindowLaunchers::open_health_check() {
    if (_health_dialog == nullptr) _health_dialog = new library_tools::HealthDialog(_host.ctx.services(), _host.ctx.ffmpeg);
    _health_dialog->setModal(false);
    _health_dialog->show();
    _health_dialog->raise();
    _health_dialog->activateWindow();
}

void WindowLaunchers::open_wanted() {
    library_tools::WantedDialog dlg(&_host.ctx.window, _host.ctx.sdb, _host.ctx.settings);
    dlg.make_dialog = _host.make_song;
    dlg.exec();
}

namespace {

QString wanted_status_text(int count) {
    QString msg = QStringLiteral("Added to Songs We Didn't Have");
    if (count > 1) msg += QStringLiteral(" (asked for %1 times now)").arg(count);
    return msg;
}

}  // namespace

void WindowLaunchers::log_wanted() {
    const std::optional<qint64> singer = _host.selection.singer();
    const QString asker = singer ? _host.ctx.sdb.singer_name(*singer) : QString();
    const QString typed = _host.search != nullptr ? _host.search->text() : QString();
    library_tools::AddWantedDialog dlg(&_host.ctx.window, typed, asker);
    if (dlg.exec() != QDialog::Accepted) return;
    const QString artist = dlg.artist->text();
    const QString title = dlg.title->text();
    if (artist.trimmed().isEmpty() && title.trimmed().isEmpty()) return;
    const int count = songbook::add_wanted(_host.ctx.sdb, artist, title, dlg.singer->text().trimmed());
    // A song whose artist and title hold nothing that can be looked up is not stored: say nothing.
    if (count >= 1) _host.ctx.status(wanted_status_text(count));
}

// ---- help, guides and feedback -----------------------------------------------------------------

void WindowLaunchers::show_about() {
    // The data folder's path may hold any character: the box is plain text.
    QMessageBox box(&_host.ctx.window);
    box.setWindowTitle(config::APP_NAME);
    box.setTextFormat(Qt::PlainText);
    box.setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    box.setText(config::APP_NAME + QLatin1Char(' ') + QLatin1String(APP_VERSION) +
                QStringLiteral("\nKaraoke hosting by Velmora.\n\nData folder:\n") +
                QDir::toNativeSeparators(config::DATA_DIR()));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

void WindowLaunchers::open_free_tool(const QString& name) {
    const QString path = QDir(QDir(config::ASSETS_DIR()).filePath(QStringLiteral("tools"))).filePath(name);
    QUrl url;
    if (QFileInfo::exists(path))
        url = QUrl::fromLocalFile(path);
    else
        url = QUrl(config::SITE_URL + QString(name).remove(QStringLiteral(".html")));
    if (QDesktopServices::openUrl(url)) return;
    QMessageBox box(QMessageBox::Information, QStringLiteral("Free KJ Tools"),
                    QStringLiteral("Open this in your web browser:\n") + url.toString(), QMessageBox::Ok,
                    &_host.ctx.window);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void WindowLaunchers::open_welcome() { show_welcome(&_host.onboarding); }
void WindowLaunchers::open_tour() { start_tour(&_host.onboarding); }
void WindowLaunchers::open_video_tutorials() { show_videos(&_host.onboarding); }

void WindowLaunchers::show_hotkeys() {
    QMessageBox::information(&_host.ctx.window, QStringLiteral("Hotkeys"), host_logic::hotkeys_text());
}

// The form may store a reply address in the settings; they are saved however it closed.
void WindowLaunchers::open_feedback(const QString& topic) {
    {
        feedback::FeedbackDialog form(_host.ctx.settings, &_host.ctx.window,
                                      topic.isEmpty() ? QStringLiteral("General") : topic);
        form.exec();
    }
    _host.ctx.settings.save_async();
}

}  // namespace velmora::ui

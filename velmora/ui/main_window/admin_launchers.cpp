// The singer windows from the host window (Singer Cleaner, saved singers, a singer's history) and
// opening a file or folder in the system's own program.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/config/paths.h"
#include "velmora/db/showdb.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/queue_control.h"
#include "velmora/ui/dialogs/history_dialog.h"
#include "velmora/ui/dialogs/singers_dialog.h"
#include "velmora/ui/singers/singer_cleaner.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace velmora::ui {

// However the Singer Cleaner was closed, every list is redrawn from the show.
void MainWindow::open_singer_cleaner() {
    {
        singers::SingerCleanerDialog dlg(services());
        dlg.exec();
    }
    refresh_all();
}

// Saved singers go back into tonight's rotation by name, placed by the host's new-singer policy;
// one already in the rotation keeps their place.
void MainWindow::open_singers_dialog() {
    {
        dialogs::SingersDialog dlg(sdb, this);
        connect(&dlg, &dialogs::SingersDialog::add_to_rotation, this,
                [this](qint64 sid) { show_mgr.add_singer(sdb.singer_name(sid)); });
        connect(&dlg, &dialogs::SingersDialog::show_history, this, [this](qint64 sid) { open_history(sid); });
        dlg.exec();
    }
    refresh_all();
}

void MainWindow::open_history_selected() {
    if (_selection.singer()) open_history(*_selection.singer());
}

// Songs chosen in the history are queued at once (asking first about a song already queued);
// the show's change signal redraws the window.
void MainWindow::open_history(qint64 sid) {
    dialogs::HistoryDialog dlg(sdb, sid, this, &settings);
    connect(&dlg, &dialogs::HistoryDialog::add_requested, this, [this](qint64 singer, const db::SongRecord& song) {
        // Queued afresh: its length is measured again, and a missing text stands as "".
        const auto text = [](const QString& s) { return s.isNull() ? QStringLiteral("") : s; };
        _queue->queue_songs(
            singer, SongList{{text(song.path), text(song.artist), text(song.title), text(song.discid), std::nullopt}},
            true);
    });
    dlg.exec();
}

// The path goes to the opener as one argument of its own, never through a shell; an absolute
// path always starts with "/", so the opener can't read it as an option.
void MainWindow::_open_path(const QString& path) {
    const QFileInfo info(path);
    const auto fail = [&](const QString& why) { status(QStringLiteral("Couldn't open ") + path + QStringLiteral(": ") + why); };
    if (path.isEmpty() || !info.exists()) {
        fail(QStringLiteral("No such file or directory"));
        return;
    }
    if constexpr (config::IS_WINDOWS) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())))
            fail(QStringLiteral("no program is set to open it"));
        return;
    }
    QProcess opener;
    opener.setProgram(QStringLiteral("xdg-open"));
    opener.setArguments({info.absoluteFilePath()});
    if (!opener.startDetached()) fail(opener.errorString());
}

}  // namespace velmora::ui

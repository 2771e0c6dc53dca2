// Saved playlists: the folder "Velmora Background Playlists" in the home folder's Documents,
// the drop-down that lists it, loading the list the host picks there or any playlist file, and
// saving the engine's list under a typed name. Playlist files are read and written only by the
// engine; the name of the list in use is the option "bgm_list_name".

#include "velmora/ui/bgm_window/bgm_window.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/bgm/engine.h"
#include "velmora/platform/processes/process.h"
#include "velmora/ui/widgets/filepick.h"
#include "velmora/ui/guard.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QSignalBlocker>

#include <algorithm>

namespace velmora::ui::bgm_window {

namespace {
VELMORA_LOGGER(lcBgmWindow, "velmora.ui.bgm_window")

const QString TITLE = QStringLiteral("Background Music");

// A warning box with the window as parent; the error text (file names in it) shown as plain text.
void warn(QWidget* parent, const QString& lead, const Error& e) {
    QMessageBox box(QMessageBox::Warning, TITLE, lead + QLatin1Char('\n') + e.message(), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool is_playlist_name(const QString& name) {
    const QString low = name.toLower();
    return low.endsWith(QLatin1String(".m3u8")) || low.endsWith(QLatin1String(".m3u"));
}

QString list_name(const bgm::BackgroundMusic* m) {
    return m ? config::read_in(m->opt(), config::bgm_option::ListName) : QString();
}

}  // namespace

QString BgmWindow::_list_dir() {
    const QString dir = platform::documents_dir() + QStringLiteral("/Velmora Background Playlists");
    QDir().mkpath(dir);  // a folder that can't be made shows up as an empty list or a failed save
    return dir;
}

void BgmWindow::fill_lists(const QString& select) {
    const QString dir = _list_dir();
    QStringList names;
    for (const QString& n : QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        if (is_playlist_name(n)) names << n;
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const QString la = a.toLower(), lb = b.toLower();
        return la != lb ? la < lb : a < b;
    });

    const QSignalBlocker quiet(lists);
    lists->clear();
    lists->addItem(names.isEmpty() ? QStringLiteral("No saved playlists yet") : QStringLiteral("Saved playlists..."),
                   QString());
    for (const QString& n : names) lists->addItem(text::file_stem(n), QDir(dir).filePath(n));
    const QString wanted = select.isEmpty() ? list_name(bgm) : select;
    const int row = wanted.isEmpty() ? -1 : lists->findText(wanted, Qt::MatchExactly | Qt::MatchCaseSensitive);
    lists->setCurrentIndex(std::max(row, 0));
}

void BgmWindow::_pick_saved(int i) {
    const QString path = lists->itemData(i).toString();
    if (!path.isEmpty()) _load_file(path);
}

void BgmWindow::_load_file(const QString& path) {
    if (!bgm) return;
    // The engine's notice about missing songs is replaced in the state line at once by the
    // count below: the log keeps it.
    const QMetaObject::Connection notices = window_guard().connect(bgm, &bgm::BackgroundMusic::message, this, "_load_file", [](const QString& t) {
        log::info(lcBgmWindow(), QStringLiteral("bgm playlist: %1").arg(t));
    });
    qsizetype n = 0;
    try {
        n = bgm->load_playlist(path);
    } catch (const OSError& e) {
        disconnect(notices);
        warn(this, QStringLiteral("Couldn't open that playlist:"), e);
        return;
    }
    disconnect(notices);
    bgm->remember_option(config::bgm_option::ListName.key, text::file_stem(path).toStdString());
    msg(QStringLiteral("Loaded ") + QString::number(n) + QStringLiteral(" songs"));
    save_options();
    fill_lists();
}

void BgmWindow::open_list() {
    const QString path = filepick::open_file(this, QStringLiteral("Open playlist"),
                                             QStringLiteral("Playlists (*.m3u8 *.m3u)"), QStringLiteral("bgm_playlist"),
                                             _list_dir());
    if (!path.isEmpty()) _load_file(path);
}

void BgmWindow::save_list() {
    if (!bgm || bgm->tracks().isEmpty()) return;
    const QString current = list_name(bgm);
    bool ok = false;
    const QString typed = QInputDialog::getText(this, QStringLiteral("Save playlist"), QStringLiteral("Name:"),
                                                QLineEdit::Normal, current, &ok);
    QString name = typed;
    for (const QChar c : QStringLiteral("\\/:*?\"<>|")) name.remove(c);
    // The file is "<name>.m3u8", written through "<name>.m3u8.tmp": the name leaves room for both.
    name = text::strip(text::fit_file_name(text::strip(name), {}, text::NAME_MAX_BYTES - 9));
    if (!ok || name.isEmpty()) return;
    const QString target = QDir(_list_dir()).filePath(name + QStringLiteral(".m3u8"));
    if (QFileInfo::exists(target) && name != current) {
        QMessageBox ask(QMessageBox::Question, QStringLiteral("Save playlist"),
                        QStringLiteral("Replace the saved playlist '") + name + QStringLiteral("'?"),
                        QMessageBox::Yes | QMessageBox::No, this);
        ask.setTextFormat(Qt::PlainText);
        if (ask.exec() != QMessageBox::Yes) return;
    }
    // The list may have been emptied while a dialog was open: an empty list never replaces a
    // saved one.
    if (bgm->tracks().isEmpty()) return;
    try {
        bgm->save_playlist(target);
    } catch (const OSError& e) {
        warn(this, QStringLiteral("Couldn't save:"), e);
        return;
    }
    bgm->remember_option(config::bgm_option::ListName.key, name.toStdString());
    save_options();
    fill_lists(name);
    msg(QStringLiteral("Saved '") + name + QStringLiteral("'"));
}

}  // namespace velmora::ui::bgm_window

/*
 * Each of the three pickers goes the same way: `_start` chooses the opening folder, `_dialog`
 * builds the dialog with its sidebar, and `run` shows it, deletes it and stores the folder under
 * the key. That stored folder is what `_start` looks up the next time the key is used. The table
 * behind it is shared by all pickers and has no lock, so the calls must stay on one thread.
 */
#include "velmora/ui/widgets/filepick.h"
#include "velmora/ui/guard.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>


namespace velmora::ui::filepick {

namespace {

// Key -> folder last chosen for it. Memory only: a restart forgets it.
QHash<QString, QString>& _last() {
    static QHash<QString, QString> last;
    return last;
}

bool is_dir(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// The path as the platform compares paths.
QString same_key(const QString& path) {
    // Relative parts, doubled separators and ".." are resolved, so "/home/a/../a/Music" and
    // "/home/a/Music" give one key. Links are not followed: a link and its target stay two
    // entries.
    QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
#ifdef Q_OS_WIN
    key = key.toLower();
#endif
    return key;
}

enum class Remember { ParentFolder, Itself };

// Runs the dialog modally and deletes it. The parent may close (and delete the dialog) while
// it runs, so the dialog is held by a guarded pointer.
QString run(QFileDialog* raw, const QString& key, Remember remember) {
    QPointer<QFileDialog> dlg(raw);
    const QStringList chosen = exec_for_files(raw);
    delete dlg.data();
    const QString path = chosen.isEmpty() ? QString() : chosen.first();
    // A cancelled dialog leaves the folder remembered for the key as it was.
    if (path.isEmpty()) return QString();
    // For "/a/b/song.txt" a file picker remembers "/a/b"; a folder picker that returned "/a/b"
    // remembers "/a/b" itself, not "/a".
    _last().insert(key, remember == Remember::Itself ? path : QFileInfo(path).absolutePath());
    return path;
}

}  // namespace

QStringList exec_for_files(QFileDialog* dialog) {
    QPointer<QFileDialog> guard(dialog);
    QStringList chosen;
    const QMetaObject::Connection taken = window_guard().connect(
              dialog, &QFileDialog::filesSelected, dialog, "exec_for_files", [&chosen](const QStringList& files) { chosen = files; });
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The handler writes to the local `chosen`, so it must not outlive this call. A dialog
    // destroyed while it ran took its connection with it, and `dialog` may then not be touched.
    if (guard) QObject::disconnect(taken);
    return accepted && guard ? chosen : QStringList();
}

QString place(const QString& kind) {
    static const QHash<QString, QStandardPaths::StandardLocation> kinds = {
        {QStringLiteral("desktop"), QStandardPaths::DesktopLocation},
        {QStringLiteral("pictures"), QStandardPaths::PicturesLocation},
        {QStringLiteral("music"), QStandardPaths::MusicLocation},
        {QStringLiteral("documents"), QStandardPaths::DocumentsLocation},
        {QStringLiteral("downloads"), QStandardPaths::DownloadLocation},
    };
    const QString found = QStandardPaths::writableLocation(kinds.value(kind, QStandardPaths::HomeLocation));
    return is_dir(found) ? found : QDir::homePath();
}

QString _start(const QString& key, const QString& default_dir) {
    QString candidate = _last().value(key);
    if (candidate.isEmpty()) candidate = default_dir;
    // A remembered folder that has since been removed leads to the desktop, not to `default_dir`,
    // which counts only while nothing is remembered.
    return is_dir(candidate) ? candidate : place(QStringLiteral("desktop"));
}

QList<QUrl> _sidebar(const QStringList& extra) {
    QStringList candidates;
    // A missing folder comes back from `place` as home: without a downloads folder, home takes the
    // second position and its later entry is dropped as a duplicate.
    for (const char* kind : {"desktop", "downloads", "documents", "pictures", "music"})
        candidates << place(QString::fromLatin1(kind));
    candidates << QDir::homePath();
    for (const QString& e : extra)
        if (!e.isEmpty()) candidates << e;
    for (const QFileInfo& drive : QDir::drives()) candidates << drive.absolutePath();

    QList<QUrl> urls;
    QSet<QString> taken;
    for (const QString& path : candidates) {
        const QString key = same_key(path);
        if (taken.contains(key) || !is_dir(path)) continue;
        taken.insert(key);
        urls << QUrl::fromLocalFile(path);
    }
    return urls;
}

QFileDialog* _dialog(QWidget* parent, const QString& title, const QString& start, const QStringList& extra) {
    auto* dlg = new QFileDialog(parent, title, start);
    // Set before the other properties, because Qt expects this choice before the dialog is changed
    // or shown.
    dlg->setOption(QFileDialog::DontUseNativeDialog, true);
    dlg->setSidebarUrls(_sidebar(extra));
    dlg->resize(860, 520);
    return dlg;
}

QString save_file(QWidget* parent, const QString& title, const QString& filename, const QString& filt,
                  const QString& key, const QString& default_dir, const QStringList& extra) {
    QFileDialog* dlg = _dialog(parent, title, _start(key, default_dir), extra);
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    dlg->setFileMode(QFileDialog::AnyFile);
    dlg->setNameFilter(filt);
    dlg->selectFile(filename);
    return run(dlg, key, Remember::ParentFolder);
}

QString open_file(QWidget* parent, const QString& title, const QString& filt, const QString& key,
                  const QString& default_dir, const QStringList& extra) {
    QFileDialog* dlg = _dialog(parent, title, _start(key, default_dir), extra);
    dlg->setFileMode(QFileDialog::ExistingFile);
    dlg->setNameFilter(filt);
    return run(dlg, key, Remember::ParentFolder);
}

QString pick_folder(QWidget* parent, const QString& title, const QString& key, const QString& default_dir,
                    const QStringList& extra) {
    QFileDialog* dlg = _dialog(parent, title, _start(key, default_dir), extra);
    dlg->setFileMode(QFileDialog::Directory);
    // Qt heeds this option only in Directory mode, so it goes with the line above.
    dlg->setOption(QFileDialog::ShowDirsOnly, true);
    return run(dlg, key, Remember::Itself);
}

}  // namespace velmora::ui::filepick

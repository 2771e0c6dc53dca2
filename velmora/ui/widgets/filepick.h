#pragma once
// Modal file and folder pickers on Qt's own dialog (never the system's native picker), with
// the usual places, the caller's folders and the drives in the sidebar, each opening in the
// folder last chosen for the same purpose (key) during this run. GUI thread only.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class QFileDialog;
class QWidget;

namespace velmora::ui::filepick {

// The user's folder of a kind: "desktop", "pictures", "music", "documents", "downloads"
// (matched exactly); any other kind, or a folder the system does not know or that does not
// exist, gives the home folder. Never empty.
QString place(const QString& kind);

// A file name to write, or "" when cancelled. Asks before an existing file is overwritten;
// no extension is added.
QString save_file(QWidget* parent, const QString& title, const QString& filename, const QString& filt,
                  const QString& key = QStringLiteral("save"), const QString& default_dir = QString(),
                  const QStringList& extra = {});
// An existing file, or "".
QString open_file(QWidget* parent, const QString& title, const QString& filt,
                  const QString& key = QStringLiteral("open"), const QString& default_dir = QString(),
                  const QStringList& extra = {});
// A folder, or "".
QString pick_folder(QWidget* parent, const QString& title, const QString& key = QStringLiteral("folder"),
                    const QString& default_dir = QString(), const QStringList& extra = {});

// The folder a picker opens in: the one remembered for the key, else `default_dir`, when it
// exists; otherwise the Desktop.
QString _start(const QString& key, const QString& default_dir);
// Desktop, Downloads, Documents, Pictures, Music, home, the extra folders, the drives: each
// existing folder once, at its first position.
QList<QUrl> _sidebar(const QStringList& extra = {});
// Runs a file dialog modally and returns the files it accepted, taken in the moment it accepts
// them (read afterwards, a late background listing can have moved its selection); none when it
// was cancelled or closed.
QStringList exec_for_files(QFileDialog* dialog);

// A configured dialog, not shown yet; the caller owns it.
QFileDialog* _dialog(QWidget* parent, const QString& title, const QString& start, const QStringList& extra);

}  // namespace velmora::ui::filepick

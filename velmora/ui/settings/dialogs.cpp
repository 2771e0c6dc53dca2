/*
 * Runs Qt's open-file box for a single media file and lists the screens an audience window can go
 * to. A confirmed choice leaves its folder in _last_media_dir, where the next call without a start
 * folder opens; a cancelled box leaves it unchanged.
 */
#include "velmora/ui/settings/dialogs.h"

#include "velmora/ui/settings/settings_logic.h"

#include "velmora/ui/widgets/filepick.h"
#include "velmora/ui/widgets/screen_order.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

namespace velmora::ui::dialogs {

QString _last_media_dir;

QString pick_media_file(QWidget* parent, const QString& title, const QString& filt, const QString& start) {
    const QString folder = !start.isEmpty() ? start : _last_media_dir;
    QFileDialog box(parent, title, folder, filt);
    // Set before the other properties: the sidebar places below show only in Qt's own box.
    box.setOption(QFileDialog::DontUseNativeDialog, true);
    box.setFileMode(QFileDialog::ExistingFile);
    box.setViewMode(QFileDialog::Detail);
    box.setSidebarUrls(filepick::_sidebar());  // the usual places, home and the drives
    box.resize(900, 560);
    const QStringList files = filepick::exec_for_files(&box);
    if (files.isEmpty()) return QString();
    // Choosing "/media/a/x.mp3" stores "/media/a".
    _last_media_dir = QFileInfo(files.first()).absolutePath();
    return files.first();
}

QList<ScreenChoice> screen_choices() {
    QList<ScreenRecord> records;
    // The records keep the order of screens_in_order.
    for (QScreen* s : screens_in_order()) records.append({s->name(), s->geometry().size()});
    return screen_choices_from(records);
}

}  // namespace velmora::ui::dialogs

// The Help menu's commands: the About box, the free printable tools, the guide launchers and the
// feedback form.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/base/version.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/ui/feedback/form.h"
#include "velmora/ui/onboarding.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace velmora::ui {

// The form may store a reply address in the settings; they are saved however it closed.
void MainWindow::open_feedback(const QString& topic) {
    {
        feedback::FeedbackDialog form(settings, this, topic.isEmpty() ? QStringLiteral("General") : topic);
        form.exec();
    }
    settings.save_async();
}

void MainWindow::show_about() {
    // The data folder's path may hold any character: the box is plain text.
    QMessageBox box(this);
    box.setWindowTitle(config::APP_NAME);
    box.setTextFormat(Qt::PlainText);
    box.setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    box.setText(config::APP_NAME + QLatin1Char(' ') + QLatin1String(APP_VERSION) +
                QStringLiteral("\nKaraoke hosting by Velmora.\n\nData folder:\n") +
                QDir::toNativeSeparators(config::DATA_DIR()));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

void MainWindow::_open_free_tool(const QString& name) {
    const QString path = QDir(QDir(config::ASSETS_DIR()).filePath(QStringLiteral("tools"))).filePath(name);
    QUrl url;
    if (QFileInfo::exists(path))
        url = QUrl::fromLocalFile(path);
    else
        url = QUrl(config::SITE_URL + QString(name).remove(QStringLiteral(".html")));
    if (QDesktopServices::openUrl(url)) return;
    QMessageBox box(QMessageBox::Information, QStringLiteral("Free KJ Tools"),
                    QStringLiteral("Open this in your web browser:\n") + url.toString(), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void MainWindow::open_welcome() { show_welcome(this); }
void MainWindow::open_tour() { start_tour(this); }
void MainWindow::open_video_tutorials() { show_videos(this); }

}  // namespace velmora::ui

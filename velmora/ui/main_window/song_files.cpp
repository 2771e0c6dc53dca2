// The window's frame: the failure report behind `safe`, and the video and song file types.

#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/frame.h"
#include "velmora/ui/main_window/log.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/base/threads.h"
#include "velmora/ui/main_window/host_logic_frame.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSizePolicy>

namespace velmora::ui {

namespace detail {

const QSet<QString>& VIDEO_EXTS() {
    static const QSet<QString> exts = {
        QStringLiteral(".3gp"), QStringLiteral(".avi"), QStringLiteral(".flv"),  QStringLiteral(".gif"),
        QStringLiteral(".m4v"), QStringLiteral(".mkv"), QStringLiteral(".mov"),  QStringLiteral(".mp4"),
        QStringLiteral(".mpeg"), QStringLiteral(".mpg"), QStringLiteral(".ts"), QStringLiteral(".webm"),
        QStringLiteral(".wmv"),
    };
    return exts;
}

const QSet<QString>& SONG_FILE_EXTS() {
    static const QSet<QString> exts = [] {
        QSet<QString> s = {
            QStringLiteral(".aac"),  QStringLiteral(".cdg"), QStringLiteral(".flac"), QStringLiteral(".m4a"),
            QStringLiteral(".mp3"),  QStringLiteral(".ogg"), QStringLiteral(".opus"), QStringLiteral(".wav"),
            QStringLiteral(".wma"),  QStringLiteral(".zip"),
        };
        s.unite(VIDEO_EXTS());
        return s;
    }();
    return exts;
}

}  // namespace detail

bool _is_video(const QString& path) {
    const QString ext = text::file_ext(path).toLower();
    return detail::VIDEO_EXTS().contains(ext);
}

void MainWindow::_report_failure(const char* name, std::exception_ptr e) {
    const QString method = QString::fromUtf8(name);
    log::exception(lcWindow(), QStringLiteral("Error in ") + method, e);
    try {
        status(host_logic::failure_status(method, error_message(e)));
    } catch (...) {
        // The status bar may already be gone while the window closes: the log line stands alone.
    }
}


}  // namespace velmora::ui

#include "moc_main_window.cpp"

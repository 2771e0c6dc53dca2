// The window's frame: the failure report behind `safe`, the video and song
// file types, and the small building blocks that give the host window's blocks a common look.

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

QFrame* _panel() {
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("panel"));
    return f;
}

void _value_pill(QLabel* v, const QString& widest) {
    v->setFixedWidth(v->fontMetrics().horizontalAdvance(widest) + 16);
    v->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    v->setStyleSheet(PILL_CSS);
    v->setAlignment(Qt::AlignCenter);
}

QFrame* _vdiv(int h) {
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("vdiv"));
    f->setFixedSize(1, h);
    return f;
}

QPushButton* _small_btn(QObject* context, const QString& text, const QString& tip, std::function<void()> fn, int w) {
    auto* b = new QPushButton(text);
    b->setToolTip(tip);
    b->setFixedWidth(w);
    // The sheet's side padding of push buttons would leave a narrow button no room for its sign
    // at a large text size; everything else about the look still comes from the sheet.
    b->setStyleSheet(QStringLiteral("QPushButton { padding-left: 0px; padding-right: 0px; }"));
    QObject::connect(b, &QPushButton::clicked, context, threads::guard([fn = std::move(fn)](bool) { fn(); }));
    return b;
}


}  // namespace velmora::ui

#include "moc_main_window.cpp"

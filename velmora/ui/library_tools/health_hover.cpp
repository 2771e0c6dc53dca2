// The hover preview of the Library Health Check window: resting the mouse on a row for 350 ms
// shows that file's picture beside the pointer. Pictures are made on "health-preview" threads
// and kept per path for the life of the window.

#include "velmora/base/threads.h"
#include "velmora/config/tools.h"
#include "velmora/ui/library_tools/health_dialog.h"
#include "velmora/ui/library_tools/health_preview.h"
#include "velmora/ui/widgets/tooltip.h"

#include <QCursor>
#include <QEvent>
#include <QPixmap>
#include <QScreen>
#include <QTableWidget>

namespace velmora::ui::library_tools {

namespace detail {

// A null image means text only, which serves both the loading note and the note for a file without
// a picture. Pixmap and text replace one another on the label.
void PreviewPop::show_at(const QImage& img, const QString& text) {
    if (img.isNull()) {
        setPixmap(QPixmap());
        set_plain_text(this, text);
    } else {
        setText(QString());
        setPixmap(QPixmap::fromImage(img));
    }
    // The size has to be settled before the edge tests below, which use width() and height(). With
    // a right edge of 1919, the pointer at x 1800 and a 384 wide popup, 1818 + 384 passes the
    // edge, so the popup goes left of the pointer at 1800 - 384 - 12 = 1404.
    adjustSize();
    const QPoint cur = QCursor::pos();
    QPoint p = cur + QPoint(18, 18);
    if (QScreen* s = screen()) {
        const QRect g = s->availableGeometry();
        if (p.x() + width() > g.right()) p.setX(cur.x() - width() - 12);
        if (p.y() + height() > g.bottom()) p.setY(cur.y() - height() - 12);
    }
    move(p);
    show();
    raise();
}

}  // namespace detail

void HealthDialog::hover_cell(int row, int) {
    const QTableWidgetItem* item = table->item(row, 2);
    const QString path = item ? item->text() : QString();
    // Moving along the same row just drags the visible popup with the pointer, without hiding it
    // or waiting again.
    if (path == _hover_path && _pop->isVisible()) {
        _pop->move(QCursor::pos() + QPoint(18, 18));
        return;
    }
    _hover_path = path;
    _pop->hide();
    if (!path.isEmpty()) _hover_timer->start();
}

void HealthDialog::hover_fire() {
    const QString path = _hover_path;
    if (path.isEmpty()) return;
    if (_previews.contains(path)) {
        _show_preview(path);
        return;
    }
    _pop->show_at(QImage(), QStringLiteral("Loading preview..."));
    _start_preview(path);
}

bool HealthDialog::_start_preview(const QString& path) {
    // A path already being worked on counts as started, so resting on its row again adds no second
    // thread.
    if (_in_flight.contains(path)) return true;
    if (_in_flight.size() >= MAX_PREVIEW_RUNS) return false;  // started when a run comes free
    QString ffmpeg = _ffmpeg;
    if (ffmpeg.isEmpty()) ffmpeg = config::find_tool(QStringLiteral("ffmpeg"));
    _in_flight.insert(path);
    // The detached thread works on its own copies and does not capture `this`, because it may
    // still be running when the window goes. The picture comes back through the relay's signal.
    threads::start_thread(QStringLiteral("health-preview"), [relay = _relay, path, ffmpeg] {
        const QImage img = preview_frame(path, ffmpeg);
        Q_EMIT relay->ready(path, img);
    }).detach();
    return true;
}

void HealthDialog::_show_preview(const QString& path) {
    const QImage img = _previews.value(path);
    _pop->show_at(img, img.isNull() ? QStringLiteral("No picture for this file") : QString());
}

bool HealthDialog::eventFilter(QObject* obj, QEvent* ev) {
    if (obj == _viewport && (ev->type() == QEvent::Leave || ev->type() == QEvent::MouseButtonPress)) {
        if (_hover_timer) _hover_timer->stop();
        _hover_path.clear();
        if (_pop) _pop->hide();
    }
    // Returning false passes the event on, so a click that hides the popup still reaches the
    // table.
    return false;
}

}  // namespace velmora::ui::library_tools

// The lanes' wheel, mouse, guide and drop handling.

#include "velmora/ui/bgm_window/lanes.h"
#include "velmora/ui/bgm_window/lanes_logic.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>

namespace velmora::ui::bgm_window {

void ZoomWaves::wheelEvent(QWheelEvent* e) {
    const int d = e->angleDelta().y();
    // A purely sideways wheel turn has no vertical part and leaves the zoom alone.
    if (d == 0) return;
    SECONDS = zoom_step(SECONDS, d);
    update();
    Q_EMIT zoomed(SECONDS);
    e->accept();
}

void ZoomWaves::mousePressEvent(QMouseEvent* e) {
    const QPointF at = e->position();
    const bool top = over_now_lane(at.y(), height());
    if (e->button() == Qt::RightButton) {
        if (!top && next_cued) {
            next_cued = false;
            update();
            Q_EMIT cue_cleared();
        }
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    // The press only notes its x and the lane's centre second; signals go out on a move or the
    // release. On a lane without peaks no drag begins.
    if (top && !now_peaks->empty()) {
        _drag = std::make_pair(at.x(), pos);
        _drag_lane = QStringLiteral("now");
        _moved = false;
    } else if (!top && !next_peaks->empty()) {
        _drag = std::make_pair(at.x(), next_lead);
        _drag_lane = QStringLiteral("next");
        _moved = false;
    }
}

void ZoomWaves::_set_guide(std::optional<double> x, bool lane_next) {
    // A lane without peaks has no guide, even under the pointer. This runs on every free move, so
    // the pointer shape and the picture are touched only when something changed.
    const bool shown = x.has_value() && !(lane_next ? next_peaks : now_peaks)->empty();
    const Qt::CursorShape want = shown ? Qt::IBeamCursor : Qt::ArrowCursor;
    if (cursor().shape() != want) setCursor(want);
    if (!shown) x.reset();
    if (x != _guide_x || lane_next != _guide_next) {
        _guide_x = x;
        _guide_next = lane_next;
        update();
    }
}

void ZoomWaves::leaveEvent(QEvent* e) {
    _set_guide(std::nullopt, false);
    QWidget::leaveEvent(e);
}

void ZoomWaves::mouseMoveEvent(QMouseEvent* e) {
    const QPointF at = e->position();
    if (e->buttons() == Qt::NoButton) {
        _set_guide(at.x(), !over_now_lane(at.y(), height()));
        return;
    }
    if (!_drag || !(e->buttons() & Qt::LeftButton)) return;
    // Measured from the press, not from the last move, so rounding and skipped moves don't add up.
    const double d = at.x() - _drag->first;
    if (!is_drag(d, _moved)) return;
    _moved = true;
    const double t = drag_time(_drag->second, d, width(), SECONDS);
    if (_drag_lane == QLatin1String("next")) {
        next_lead = drag_next_lead(t, static_cast<long long>(next_peaks->size()));
        next_cued = true;
        update();
        // Each drag move updates the lane, but signals go out only when the throttle is due. The
        // end point is not lost by this: the release sends the last value unthrottled.
        if (throttle_due(_clock(), _last_seek)) {
            _last_seek = _clock();
            Q_EMIT cue_requested(next_lead);
        }
    } else {
        pos = t;
        update();
        if (throttle_due(_clock(), _last_seek)) {
            _last_seek = _clock();
            Q_EMIT seek_requested(t);
        }
    }
}

void ZoomWaves::mouseReleaseEvent(QMouseEvent*) {
    if (!_drag) return;
    const auto [press_x, start] = *_drag;
    if (_drag_lane == QLatin1String("next")) {
        if (!_moved) {
            next_lead = click_next_lead(start, press_x, width(), SECONDS, static_cast<long long>(next_peaks->size()));
            next_cued = true;
            update();
        }
        // Listeners read a cleared `_drag` as the final pick.
        _drag.reset();
        Q_EMIT cue_requested(next_lead);
    } else {
        // After a drag pos already holds the last second reached; only a plain click still has to
        // be worked out from the press.
        if (!_moved) {
            pos = click_now_pos(start, press_x, width(), SECONDS, static_cast<long long>(now_peaks->size()));
            update();
        }
        Q_EMIT seek_requested(pos);
        _drag.reset();
    }
}

QStringList ZoomWaves::_songs_in(const QDropEvent* e) const {
    QStringList out;
    const QMimeData* md = e->mimeData();
    if (!md || !md->hasUrls()) return out;
    for (const QUrl& u : md->urls()) {
        // Web addresses have no file path to play and are skipped.
        if (!u.isLocalFile()) continue;
        const QString path = u.toLocalFile();
        if (playable_file(path)) out << path;
    }
    return out;
}

void ZoomWaves::dragEnterEvent(QDragEnterEvent* e) {
    if (_songs_in(e).isEmpty()) {
        e->ignore();
        return;
    }
    // Set to copy because a source that is told of a move may delete its file. Without the accept,
    // neither moves nor the drop would reach the widget.
    e->setDropAction(Qt::CopyAction);
    e->accept();
    _hover = over_now_lane(e->position().y(), height());
    update();
}

void ZoomWaves::dragMoveEvent(QDragMoveEvent* e) {
    if (_songs_in(e).isEmpty()) return;
    e->setDropAction(Qt::CopyAction);
    e->accept();
    const bool lane = over_now_lane(e->position().y(), height());
    // An empty _hover differs from both true and false, so the first move sets it as well.
    if (_hover != lane) {
        _hover = lane;
        update();
    }
}

void ZoomWaves::dragLeaveEvent(QDragLeaveEvent*) {
    _hover.reset();
    update();
}

void ZoomWaves::dropEvent(QDropEvent* e) {
    const QStringList songs = _songs_in(e);
    const bool now = over_now_lane(e->position().y(), height());
    // No leave event follows a drop, so the hover is cleared here, before the test for songs.
    _hover.reset();
    update();
    if (songs.isEmpty()) return;
    e->setDropAction(Qt::CopyAction);
    e->accept();
    // Of several songs only the first is taken.
    Q_EMIT song_dropped(songs.first(), now);
}

}  // namespace velmora::ui::bgm_window

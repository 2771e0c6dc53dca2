// The rotation and queue lists: which drags they take, the signal each drop becomes, and the
// rotation's whole-row wheel. The rows themselves are drawn by the rotation and queue passes.

#include "velmora/ui/main_window/show/lists.h"

#include "velmora/ui/main_window/show/host_logic_lists.h"
#include "velmora/ui/main_window/show/library_model.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <optional>

namespace velmora::ui {

namespace {

// One notch of a standard wheel, in the wheel's units (eighths of a degree).
constexpr int NOTCH = 120;

bool has_songs(const QDropEvent* e) { return e->mimeData() && e->mimeData()->hasFormat(SONG_MIME); }

// Song files from outside this list: none for the list's own drags, none when the drag carries
// library songs, and folders are skipped.
QStringList outside_files(const QDropEvent* e, const QWidget* self) {
    if (e->source() == self) return {};
    return _local_files(e->mimeData());
}

// The id of the row under `pos` (viewport coordinates), or -1 when no row is there.
qint64 sid_at(const QListWidget* list, const QPointF& pos) {
    const QListWidgetItem* item = list->itemAt(pos.toPoint());
    return item ? item->data(Qt::UserRole).toLongLong() : -1;
}

// A reorder is read by its receiver once the drop handling has returned to the event loop.
template <class List>
void order_changed_later(List* list) {
    QTimer::singleShot(0, list, [list] { Q_EMIT list->order_changed(); });
}

// Draws each rotation row within the list's width: a row too wide for it gives way as
// host_logic::fit_rotation_row says (the counts and notes before the name, the name before the
// marker). No row asks for more than the list's width.
class RotationRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
            s.setWidth(std::min(s.width(), view->viewport()->width()));
        return s;
    }

    // The text of the row as drawn in `option`'s rectangle.
    QString fitted(const QStyleOptionViewItem& option, const QModelIndex& index) const {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        return opt.text;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* opt, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(opt, index);
        const std::optional<host_logic::RotationRowParts> parts =
            host_logic::rotation_row_from_data(index.data(RotationList::PARTS_ROLE).toStringList());
        const auto* view = qobject_cast<const QAbstractItemView*>(opt->widget);
        if (!view || !parts) return;
        QRect in_view = opt->rect;
        in_view.setRight(std::min(in_view.right(), view->viewport()->rect().right()));
        QStyleOptionViewItem fitted = *opt;
        fitted.rect = in_view;
        const QStyle* style = view->style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &fitted, view).width() - 2 * margin;
        const QFontMetrics& fm = opt->fontMetrics;
        if (fm.horizontalAdvance(opt->text) <= room) return;
        opt->text =
            host_logic::fit_rotation_row(*parts, room, [&fm](const QString& t) { return fm.horizontalAdvance(t); });
    }
};

}  // namespace

RotationList::RotationList() {
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setDropIndicatorShown(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The rows fit the list's width (a long name is cut short), and are laid out again when it
    // changes.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setItemDelegate(new RotationRowDelegate(this));
}

QString RotationList::drawn_text(int row) const {
    const QModelIndex index = model()->index(row, 0);
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    opt.rect = visualRect(index);
    return static_cast<const RotationRowDelegate*>(itemDelegate())->fitted(opt, index);
}

void RotationList::wheelEvent(QWheelEvent* e) {
    _wheel_accum += e->angleDelta().y();
    // Whole notches only, cut towards zero; the remainder keeps its sign for the next event.
    const int steps = _wheel_accum / NOTCH;
    if (steps != 0) {
        _wheel_accum -= steps * NOTCH;
        verticalScrollBar()->setValue(verticalScrollBar()->value() - steps);
    }
    e->accept();
}

void RotationList::dragEnterEvent(QDragEnterEvent* e) {
    if (has_songs(e) || !outside_files(e, this).isEmpty()) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else if (e->source() == this) {
        QListWidget::dragEnterEvent(e);
    } else {
        e->ignore();
    }
}

void RotationList::dragMoveEvent(QDragMoveEvent* e) {
    if (has_songs(e) || !outside_files(e, this).isEmpty()) {
        // Hovering songs over a singer shows that singer's queue; empty space changes nothing.
        if (QListWidgetItem* item = itemAt(e->position().toPoint())) setCurrentItem(item);
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        QListWidget::dragMoveEvent(e);
    }
}

void RotationList::dropEvent(QDropEvent* e) {
    if (has_songs(e)) {
        const qint64 sid = sid_at(this, e->position());
        e->acceptProposedAction();
        Q_EMIT songs_dropped(sid, songs_from_mime(e->mimeData()));
        return;
    }
    if (const QStringList paths = outside_files(e, this); !paths.isEmpty()) {
        const qint64 sid = sid_at(this, e->position());
        e->setDropAction(Qt::CopyAction);
        e->accept();
        Q_EMIT files_dropped(sid, paths);
        return;
    }
    if (e->source() == this) {
        QListWidget::dropEvent(e);
        order_changed_later(this);
        return;
    }
    e->ignore();
}

QueueList::QueueList() {
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void QueueList::dragEnterEvent(QDragEnterEvent* e) {
    if (has_songs(e)) {
        e->acceptProposedAction();
    } else if (!outside_files(e, this).isEmpty()) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else if (e->source() == this) {
        QListWidget::dragEnterEvent(e);
    } else {
        e->ignore();
    }
}

void QueueList::dragMoveEvent(QDragMoveEvent* e) {
    if (has_songs(e)) {
        e->acceptProposedAction();
    } else if (!outside_files(e, this).isEmpty()) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        QListWidget::dragMoveEvent(e);
    }
}

void QueueList::dropEvent(QDropEvent* e) {
    if (has_songs(e)) {
        e->acceptProposedAction();
        Q_EMIT songs_dropped(songs_from_mime(e->mimeData()));
        return;
    }
    if (const QStringList paths = outside_files(e, this); !paths.isEmpty()) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
        Q_EMIT files_dropped(paths);
        return;
    }
    if (e->source() == this) {
        QListWidget::dropEvent(e);
        order_changed_later(this);
        return;
    }
    e->ignore();
}

}  // namespace velmora::ui

#include "moc_lists.cpp"

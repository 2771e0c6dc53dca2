// The rotation and queue lists. Drawing, drops and wheel stepping are filled in with the rotation
// and queue panel; until then the lists behave as plain list widgets.

#include "velmora/ui/main_window/lists.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QWheelEvent>

namespace velmora::ui {

RotationList::RotationList() = default;
void RotationList::wheelEvent(QWheelEvent* e) { QListWidget::wheelEvent(e); }
void RotationList::dragEnterEvent(QDragEnterEvent* e) { QListWidget::dragEnterEvent(e); }
void RotationList::dragMoveEvent(QDragMoveEvent* e) { QListWidget::dragMoveEvent(e); }
void RotationList::dropEvent(QDropEvent* e) { QListWidget::dropEvent(e); }

QueueList::QueueList() = default;
void QueueList::dragEnterEvent(QDragEnterEvent* e) { QListWidget::dragEnterEvent(e); }
void QueueList::dragMoveEvent(QDragMoveEvent* e) { QListWidget::dragMoveEvent(e); }
void QueueList::dropEvent(QDropEvent* e) { QListWidget::dropEvent(e); }

}  // namespace velmora::ui

#include "moc_lists.cpp"

#pragma once
// The rotation and queue lists of the host window: one row per singer (rotation) or queued
// song (queue), each row carrying its singer id or queue id as UserRole data; both take drops
// of library songs and files and report reorder drags.
//
// Main (GUI) thread only.

#include "velmora/ui/main_window/probe.h"
#include "velmora/ui/main_window/song_list.h"

#include <QListWidget>
#include <QStringList>

namespace velmora::ui {

// Tonight's rotation. Drops of library songs or song files name the singer row under the drop
// point (-1 below the last row); hovering songs make the row under them current; the wheel
// moves whole rows.
class RotationList : public QListWidget {
    Q_OBJECT
public:
    // A row's data in this role holds the pieces of its text (host_logic::rotation_row_data): a
    // row wider than the list is drawn shorter from them (host_logic::fit_rotation_row).
    static constexpr int PARTS_ROLE = Qt::UserRole + 1;

    RotationList();

Q_SIGNALS:
    // The singer id of the row dropped on, and the dropped song dictionaries.
    void songs_dropped(qint64 sid, const velmora::ui::SongList& songs);
    // The singer id of the row dropped on, and the dropped file paths.
    void files_dropped(qint64 sid, const QStringList& paths);
    // After the host reordered the rows by dragging.
    void order_changed();

protected:
    void wheelEvent(QWheelEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

public:
    // Wheel rotation received but not yet turned into whole rows (120 units a notch); kept for
    // the widget's life, so fine-grained wheels stay exact.
    int _wheel_accum = 0;
private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<RotationList>;
    // The text of the row as it is drawn now (shortened where the row is too wide).
    QString drawn_text(int row) const;
};

// The queue of the singer selected in the rotation; drops go to that singer, and the current row
// never moves while a drag hovers.
class QueueList : public QListWidget {
    Q_OBJECT
public:
    QueueList();

Q_SIGNALS:
    void songs_dropped(const velmora::ui::SongList& songs);
    void files_dropped(const QStringList& paths);
    void order_changed();

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
};

}  // namespace velmora::ui

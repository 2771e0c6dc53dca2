#pragma once
// The Background Music window's playlist: one row per song of the engine's playlist (its full
// path under ROLE). Drag to reorder; drop songs or folders (from the browser or the desktop)
// anywhere in it; Delete removes. The list only reports what the host did (`dropped`,
// `reordered`); the window hands that on to the engine. GUI thread only.
//
// It runs its own drag instead of the base list's internal move: a move inside the list
// reorders it, a drop anywhere else (a singer, a queue, a waveform lane) is a copy, and the song
// never leaves the playlist.

#include <QListWidget>
#include <QString>
#include <QStringList>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QMimeData;

namespace velmora::ui::bgm_window {

class Playlist : public QListWidget {
    Q_OBJECT
public:
    explicit Playlist(QWidget* parent = nullptr);

    // A drag of the list's own rows is under way.
    bool dragging = false;
    // The row to select after a removal; -1 (or a row that doesn't exist): none.
    int keep_row = -1;

private:
    // The drag comes from outside this list and carries URLs.
    bool _outside(const QDropEvent* e) const;
public:
    // Takes the selected rows out; with something removed, emits `reordered` at once and selects
    // the row now standing where the first removed one stood (or the new last row).
    void remove_selected();
    // Makes `keep_row` current, selected and focused when it is a row of the list.
    void reselect();
    // The rows' paths, top to bottom.
    QStringList paths() const;

Q_SIGNALS:
    // Local paths (files or folders, in the drag's order) dropped from outside, and the row
    // they go in before (the number of rows: at the end).
    void dropped(const QStringList& paths, int row);
    // The order or the set of rows changed inside the list.
    void reordered();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void startDrag(Qt::DropActions supported) override;
    // The base list's item data with the rows' files added as local-file URLs.
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
};

}  // namespace velmora::ui::bgm_window

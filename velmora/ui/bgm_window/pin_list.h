#pragma once
// The pinned folders over the folder tree: one row per pin (the window fills them from the
// "bgm_pins" option and keeps no copy here). Folders dropped from the tree or the file manager
// ask to be pinned at the row under the pointer; the list's own rows move by dragging and then
// say so. GUI thread only.

#include <QListWidget>
#include <QStringList>

class QDropEvent;

namespace velmora::ui::bgm_window {

class PinList : public QListWidget {
    Q_OBJECT
public:
    explicit PinList(QWidget* parent = nullptr);

    // The existing local folders a drag brings from outside this list, in the drag's order;
    // none for a drag of the list's own rows or one without URLs.
    QStringList dropped_folders(const QDropEvent* e) const;

Q_SIGNALS:
    // A dropped folder is to be pinned at `row` (the list's row count: at the end).
    void pinned(const QString& path, int row);
    // The host moved pins by dragging; sent once the move has completed.
    void reordered();

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
};

}  // namespace velmora::ui::bgm_window

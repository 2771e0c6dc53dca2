#pragma once
// The music browser's song table: one row per song (kind mark, title, artist, length), the
// song's full path on the Title item under ROLE. Sorts by a header click, never edits, starts
// drags that carry only the selected songs as local-file URLs, takes no drops.

#include <QStringList>
#include <QTableWidget>

class QMimeData;

namespace velmora::ui::bgm_window {

class SongTable : public QTableWidget {
    Q_OBJECT
public:
    explicit SongTable(QWidget* parent = nullptr);

    // The paths of the selected songs, each row once, in the order the rows are displayed.
    QStringList selected_paths() const;

protected:
    QMimeData* mimeData(const QList<QTableWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
};

}  // namespace velmora::ui::bgm_window

#pragma once
// The library table's model (search results, the source of song drags) and the song drag data
// that travels between the library table and the rotation and queue lists.
//
// Main (GUI) thread only.

#include "velmora/ui/main_window/main_window.h"

#include <QAbstractTableModel>

class QMimeData;

namespace velmora::ui {

// The drag-data type under which library songs travel.
inline const QString SONG_MIME = QStringLiteral("application/x-velmora-songs");

// True for a web address: text beginning "http://" or "https://", ignoring case and surrounding
// blanks (an old web song left in a queue, which can no longer play).
bool is_web_path(const QString& path);
// The song dictionary of one library row.
SongDict song_dict(const library::SongRow& r);
// The song dictionaries carried under SONG_MIME; empty when there are none.
SongList songs_from_mime(const QMimeData* md);
// The local files (not folders) a drag carries as file addresses; empty when it carries
// library songs.
QStringList _local_files(const QMimeData* md);

class LibraryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The six column titles, in order.
    static const QStringList& HEADERS();

    explicit LibraryModel(MainWindow* win);

    void set_rows(const QList<library::SongRow>& rows);
    const QList<library::SongRow>& rows() const { return _rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

private:
    MainWindow* _win;
    QList<library::SongRow> _rows;
};

}  // namespace velmora::ui

#pragma once
// The library table's model (search results, the source of song drags) and the table view that
// tells when a drag out of it is running.
//
// Main (GUI) thread only.

#include "velmora/base/json.h"
#include "velmora/library/columns.h"
#include "velmora/library/song_drags.h"
#include "velmora/library/song_rows.h"
#include "velmora/ui/main_window/song_list.h"

#include <QAbstractTableModel>
#include <QTableView>

namespace SQLite { class Database; }
namespace velmora::db { class ShowDB; }
namespace velmora::config { class Settings; }

namespace velmora::ui {

// True for a web address: text beginning "http://" or "https://", ignoring case and surrounding
// blanks (an old web song left in a queue, which can no longer play).
bool is_web_path(const QString& path);
using library::song_record;
// The song drag data (library/song_drags.h), under the names the window's code uses.
using library::SONG_MIME;
using library::songs_from_mime;
using library::_local_files;
using library::song_mime_data;

class LibraryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The column titles, in the order of library::LIBRARY_COLUMNS.
    static const QStringList& HEADERS();
    // The header section the table keeps hidden whatever a saved layout says: Category (the
    // searches still sort by it).
    static constexpr int HIDDEN_SECTION = int(library::index_of(library::LibraryColumn::CATEGORY));

    // `settings` and `theme` (the colours in use) say which lengths count as long and the
    // colour they show in; both outlive the model.
    LibraryModel(const config::Settings& settings, const json::Json& theme, QObject* parent = nullptr);

    // Where the paths a search left out (null) are read from, by id, when a row's path is first
    // needed: its tooltip, a drag, or the host acting on it. Without it they stay null.
    void read_paths_from(SQLite::Database& con) { _paths_from = &con; }
    // The same with the show database's own connection.
    void read_paths_from(const db::ShowDB& sdb);

    // Replaces every row (one model reset); the rows show in the order given.
    void set_rows(const QList<library::SongRow>& rows);
    // The rows as set (paths not read yet are null).
    const QList<library::SongRow>& rows() const { return _rows; }
    // The row at `row` (in range), its path read when it was left out.
    const library::SongRow& row_with_path(int row) const;
    // The rows at `rows` (those in range, in the order given), their paths read in one go.
    QList<library::SongRow> rows_with_paths(const QList<int>& rows) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

private:
    const config::Settings& _settings;
    const json::Json& _theme;
    SQLite::Database* _paths_from = nullptr;
    // Paths are read into the rows as they are first asked for.
    mutable QList<library::SongRow> _rows;
};

// The library table: a plain table view that says whether the host is dragging songs out of it.
class LibraryView : public QTableView {
    Q_OBJECT
public:
    LibraryView() = default;
    bool dragging() const { return state() == QAbstractItemView::DraggingState; }
};

}  // namespace velmora::ui

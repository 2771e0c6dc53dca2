// The library table's model.

#include "velmora/ui/main_window/show/library_model.h"

#include "velmora/base/json.h"
#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/config/settings.h"
#include "velmora/config/theme.h"
#include "velmora/db/showdb.h"
#include "velmora/library/search/search.h"
#include "velmora/ui/main_window/show/host_logic_library.h"
#include "velmora/ui/settings/format.h"
#include "velmora/ui/widgets/tooltip.h"

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QMimeData>

#include <algorithm>
#include <string>

namespace velmora::ui {

VELMORA_LOGGER(lcLibraryModel, "velmora.ui.main_window")

bool is_web_path(const QString& path) {
    if (path.isEmpty()) return false;
    // Works on a stripped, lower-case copy; the caller's path stays as it is.
    const QString p = text::strip(path).toLower();
    return p.startsWith(QLatin1String("http://")) || p.startsWith(QLatin1String("https://"));
}

namespace {
QString column_title(library::LibraryColumn c) {
    using library::LibraryColumn;
    // Count is the number of columns, not a column, so it falls out of the switch to the empty
    // string. Having no default branch lets a compiler point out a column added later without a
    // title.
    switch (c) {
        case LibraryColumn::ARTIST: return QStringLiteral("Artist");
        case LibraryColumn::TITLE: return QStringLiteral("Title");
        case LibraryColumn::DISCID: return QStringLiteral("DiscID");
        case LibraryColumn::CATEGORY: return QStringLiteral("Category");
        case LibraryColumn::DURATION: return QStringLiteral("Length");
        case LibraryColumn::EXT: return QStringLiteral("Type");
        case LibraryColumn::Count: break;
    }
    return QString();
}
}  // namespace

const QStringList& LibraryModel::HEADERS() {
    // Built on the first call and kept for the life of the program, which is what makes returning
    // a reference valid. The order comes from LIBRARY_COLUMNS, the same order the section numbers
    // follow.
    static const QStringList headers = [] {
        QStringList out;
        for (library::LibraryColumn c : library::LIBRARY_COLUMNS) out << column_title(c);
        return out;
    }();
    return headers;
}

LibraryModel::LibraryModel(const config::Settings& settings, const json::Json& theme, QObject* parent)
    : QAbstractTableModel(parent), _settings(settings), _theme(theme) {}

// The row must be in range. The call to rows_with_paths is made for its effect on _rows, and its
// returned copies are dropped. The reference points into _rows, so it must not be held across
// set_rows. If no path can be read, the row comes back with a null one.
const library::SongRow& LibraryModel::row_with_path(int row) const {
    if (_rows.at(row).path.isNull()) rows_with_paths({row});
    return _rows.at(row);
}

// The model keeps only a pointer to the connection, so the database must stay alive as long as
// paths may be asked for.
void LibraryModel::read_paths_from(const db::ShowDB& sdb) { read_paths_from(sdb.con()); }

// Works in three steps: collect the wanted rows that lack a path, read those paths in one call,
// then store them in _rows so that later asks need no read. Rows out of range are skipped, so the
// result can be shorter than the request.
QList<library::SongRow> LibraryModel::rows_with_paths(const QList<int>& rows) const {
    QList<int> in_range;
    QList<library::SongRow> missing;
    for (int row : rows)
        if (row >= 0 && row < _rows.size()) {
            in_range << row;
            // Null means not read yet; a path that is empty but not null is not asked for again.
            if (_rows.at(row).path.isNull()) missing << _rows.at(row);
        }
    if (!missing.isEmpty() && _paths_from) {
        try {
            library::read_song_paths(*_paths_from, missing);
            // Results are matched by song id, not by position, so a song asked for through several
            // rows gets its path in each of them.
            QHash<qint64, QString> path_of;
            for (const library::SongRow& r : missing)
                if (!r.path.isNull()) path_of.insert(r.id, r.path);
            for (int row : in_range)
                if (const auto it = path_of.constFind(_rows.at(row).id); it != path_of.constEnd()) _rows[row].path = *it;
        } catch (const std::exception& e) {
            // The rows keep no path: a later ask reads again.
            log::warning(lcLibraryModel(), QStringLiteral("Could not read the paths of library rows: %1").arg(e.what()));
        }
    }
    // Copied only now, after the paths were stored, so the result carries them. After a failed
    // read the rows are still returned, with null paths.
    QList<library::SongRow> out;
    out.reserve(in_range.size());
    for (int row : in_range) out << _rows.at(row);
    return out;
}

// The assignment has to stand between the two reset calls, because views drop their indexes and
// selection on a reset. Paths read for the old rows go with them unless the new rows bring their
// own.
void LibraryModel::set_rows(const QList<library::SongRow>& rows) {
    beginResetModel();
    _rows = rows;
    endResetModel();
}

// A table has no child rows, so a valid parent gets 0.
int LibraryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_rows.size()); }
int LibraryModel::columnCount(const QModelIndex&) const { return library::LIBRARY_COLUMN_COUNT; }

QVariant LibraryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < HEADERS().size())
        return HEADERS().at(section);
    return QVariant();
}

QVariant LibraryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size()) return QVariant();
    const library::SongRow& r = _rows.at(index.row());
    using library::LibraryColumn;
    // Gives nothing for a column number outside the table, which ends the call before any role is
    // looked at.
    const std::optional<LibraryColumn> c = library::column_at(index.column());
    if (!c) return QVariant();
    if (role == Qt::DisplayRole) {
        switch (*c) {
            case LibraryColumn::ARTIST: return r.artist;
            case LibraryColumn::TITLE: return r.title;
            case LibraryColumn::DISCID: return r.discid;
            case LibraryColumn::CATEGORY: return r.category;
            // A missing, zero or negative length shows as a blank cell.
            case LibraryColumn::DURATION: return (r.duration && *r.duration > 0) ? dialogs::fmt_time(r.duration) : QString();
            case LibraryColumn::EXT: return host_logic::type_text(r.ext);
            case LibraryColumn::Count: break;
        }
        return QVariant();
    }
    if (role == Qt::ForegroundRole && *c == LibraryColumn::DURATION) {
        if (!r.duration || *r.duration == 0) return QVariant();
        // The limit is read from the settings on each call, so a changed setting takes effect at
        // the next repaint. With a limit of 300, a song of 300 seconds stays plain and one of 301
        // is coloured.
        if (!(*r.duration > _settings.get(config::setting::LongSongSeconds))) return QVariant();
        return QBrush(QColor(config::theme_colour(_theme, "long_song")));
    }
    // The path is fetched only when a tooltip is wanted, which may read the database at that
    // moment; painting the table never triggers it.
    if (role == Qt::ToolTipRole) return plain_tooltip(row_with_path(index.row()).path);
    return QVariant();
}

Qt::ItemFlags LibraryModel::flags(const QModelIndex& index) const {
    const Qt::ItemFlags base = QAbstractTableModel::flags(index);
    return index.isValid() ? base | Qt::ItemIsDragEnabled : base;
}

QStringList LibraryModel::mimeTypes() const { return {SONG_MIME}; }

QMimeData* LibraryModel::mimeData(const QModelIndexList& indexes) const {
    QList<int> rows;
    for (const QModelIndex& i : indexes) rows << i.row();
    // A selection holds one index per cell, so a selected row turns up once per column. Sorting
    // puts equal numbers side by side, which unique needs: 4, 4, 2, 2 becomes 2, 4. It also makes
    // the songs travel in table order, whatever order they were clicked in.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    SongList songs;
    // Songs whose path could not be read are left out of the drag, so it can carry fewer songs
    // than rows selected, or none.
    for (const library::SongRow& r : rows_with_paths(rows))
        if (!r.path.isNull()) songs << song_record(r);
    return song_mime_data(songs);
}

}  // namespace velmora::ui

#include "moc_library_model.cpp"

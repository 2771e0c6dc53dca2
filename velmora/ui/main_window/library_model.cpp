// The library table's model and the song drag data. The table's cells and the drag data are
// filled in with the library panel; until then the model holds its rows and shows its headers.

#include "velmora/ui/main_window/library_model.h"

#include "velmora/base/text.h"

#include <QMimeData>

namespace velmora::ui {

bool is_web_path(const QString& path) {
    const QString p = text::strip(path).toLower();
    return p.startsWith(QLatin1String("http://")) || p.startsWith(QLatin1String("https://"));
}

SongDict song_dict(const library::SongRow&) { return json::Json::object(); }
SongList songs_from_mime(const QMimeData*) { return {}; }
QStringList _local_files(const QMimeData*) { return {}; }

const QStringList& LibraryModel::HEADERS() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList headers = {QStringLiteral("Artist"),   QStringLiteral("Title"),
                                        QStringLiteral("DiscID"),   QStringLiteral("Category"),
                                        QStringLiteral("Length"),   QStringLiteral("Type")};
    return headers;
}

LibraryModel::LibraryModel(MainWindow* win) : QAbstractTableModel(win), _win(win) {}

void LibraryModel::set_rows(const QList<library::SongRow>& rows) {
    // The rows may change only between these two calls: the reset makes attached views drop their
    // indexes, which would otherwise point into the old list.
    beginResetModel();
    _rows = rows;
    endResetModel();
}

// Qt asks for the children of a cell with a valid parent; a flat table must answer 0 there, and
// the row count only for the invalid root index.
int LibraryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_rows.size()); }
// Must stay equal to the number of titles in HEADERS(), or columns would lack a title or titles
// would never show.
int LibraryModel::columnCount(const QModelIndex&) const { return 6; }

QVariant LibraryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < HEADERS().size())
        return HEADERS().at(section);
    // Vertical headers, other roles and sections out of range end here; Qt's default labels rows
    // from 1, so section 0 shows as 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

QVariant LibraryModel::data(const QModelIndex&, int) const { return QVariant(); }

Qt::ItemFlags LibraryModel::flags(const QModelIndex& index) const {
    // Added to the base flags, not put in their place, so cells also stay enabled and selectable.
    return QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
}

QStringList LibraryModel::mimeTypes() const { return {SONG_MIME}; }

QMimeData* LibraryModel::mimeData(const QModelIndexList& indexes) const {
    (void)indexes;
    return nullptr;
}

}  // namespace velmora::ui

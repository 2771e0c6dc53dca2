#pragma once
// "Songs We Didn't Have": the wanted list, most asked first, with how often and how lately each
// song was asked for, who asked, and whether the library has it by now. From here the host logs
// a song by hand, hands one to the studio on the web or to the Song Maker, takes songs off the
// list and exports it as CSV.
//
// GUI thread; statements run on the show database's main connection. The library test runs on
// a "WantedCheck" thread (wanted_check.h) and fills the Status cells as its answers come in.

#include "velmora/songbook/hosts.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QTableWidget;

namespace SQLite {
class Database;
}

namespace velmora::config {
class Settings;
}

namespace velmora::db { class ShowDB; }

namespace velmora::ui::library_tools {

class WantedCheck;

// The studio's page on the maker's site.
inline const QString STUDIO_URL = songbook::STUDIO_URL;

// Writes the open rows, most asked first, as CSV to `path` (created or replaced): UTF-8 with a
// byte order mark, CR LF record ends, quoted fields where needed, and a leading apostrophe on
// values a spreadsheet would run as formulas. The file is replaced only once complete: on a
// failure (OSError, or a database error) an older file stays as it was.
void write_wanted_csv(SQLite::Database& con, const QString& path);

class WantedDialog : public QDialog {
    Q_OBJECT
public:
    // `win` is the host window: parent, target of status lines (when it is a StatusTarget) and
    // the window the Song Maker opens over; `con` its show database connection.
    WantedDialog(QWidget* win, SQLite::Database& con, config::Settings& settings);
    // The same over the show database's own connection.
    WantedDialog(QWidget* win, const db::ShowDB& sdb, config::Settings& settings);
    ~WantedDialog() override;

    static const QStringList& COLS();

    // Reads the open rows into the table and starts their library test.
    void reload();
    // The wanted ids of the selected rows, ascending, each once.
    QList<qint64> selected();
    void add_wanted();
private:
    void _studio();
    void _make_here();
    void _remove();
public:
    void export_list();

    QWidget* win = nullptr;
    SQLite::Database& con;
    config::Settings& settings;
    QTableWidget* table = nullptr;
    // The window's own status line: why the host's last change to the list failed (plain text);
    // empty while the last change went through.
    QLabel* status = nullptr;
    // How the make-a-song dialog opens (the Song Maker's open_make_dialog, set by whoever opens
    // this window; none: nothing opens); called from the event loop after this window's modal
    // run has ended.
    std::function<void(QWidget*, const QString&, const QString&, const QString&)> make_dialog;

private:
    void _checked(int gen, qint64 id, bool found);
    void _set_status(int row, bool found);

    int _gen = 0;
    QHash<qint64, int> _row_of;
    std::unique_ptr<WantedCheck> _check;
    bool _check_tried = false;
};

}  // namespace velmora::ui::library_tools

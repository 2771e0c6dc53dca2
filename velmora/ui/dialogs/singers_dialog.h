#pragma once
// Every singer ever saved: find by name, see how often and when they last sang, put regulars
// back into tonight's rotation, open a singer's song history, rename, delete with all their
// history. It never changes the rotation itself: it only sends singer ids. GUI thread only; it
// may read its rows on a worker over a connection of its own.

#include "velmora/db/records.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace velmora::db {
class ShowDB;
}

namespace velmora::ui::dialogs {

class SingersDialog : public QDialog {
    Q_OBJECT
public:
    // With `in_background` the window opens at once: the singers are read on the
    // "saved-singers" worker and their rows made a few per turn of the event loop (the search
    // works meanwhile); else they are read and made here.
    SingersDialog(db::ShowDB& sdb, QWidget* parent = nullptr, bool in_background = false);

    // Reads every saved singer from the database again and makes a row for each (the count and
    // date columns sized to them once), then shows those the search finds.
    void reload();
    // Shows the rows of the singers read last that the trimmed search text finds (as the
    // database's own search would: letters A-Z in either case, everything else as typed) and
    // hides the rest. A keystroke reads nothing from the database and makes no row: with a long
    // history either took longer than a keystroke may.
    void refresh();
    // The ids of the selected rows, each once, top to bottom.
    QList<qint64> selected() const;
    void add_singer();
private:
    void _hist();
public:
    void rename_singer();
    void delete_singer();

    db::ShowDB& sdb;
    QLineEdit* search = nullptr;
    QTableWidget* table = nullptr;
    // The window's own status line: why the host's last rename or delete failed (plain text).
    QLabel* status = nullptr;
    QList<qint64> ids;  // the singers shown, top to bottom
    int loads = 0;  // how many times every row was made
private:
    void _load_in_background();
    // Takes `rows` as the singers read last and makes their rows: all here, or a few per turn.
    void _show_rows(QList<db::SingerListRow> rows, bool in_steps);
    void _rows_in_steps(int reading);
    void _make_row(int r);
    void _rows_made();
    int _reading = 0;  // readings started: one overtaken by a later one is dropped
    int _made = 0;     // rows made of the reading shown
    QList<db::SingerListRow> _all;  // every saved singer, as read last: the singer of each table row
    // Each singer's name with A-Z in small letters, for the search.
    QStringList _folded;

Q_SIGNALS:
    void add_to_rotation(qint64 singer_id);
    void show_history(qint64 singer_id);
};

}  // namespace velmora::ui::dialogs

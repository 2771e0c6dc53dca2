#pragma once
// One saved singer's song history: a row per different song with when it was last sung, how
// often, and the key and tempo of the last time; search as you type, text size, and songs sent
// back to be queued on that singer. GUI thread only; reads through the main thread's ShowDB.
//
//   history_dialog.cpp  construction (data, widgets, first order, size, text size)
//   history_table.cpp   behaviour (SortItem, filter, text size, column widths, keys, adding)

#include "velmora/db/song_records.h"
#include "velmora/ui/dialogs/history_logic.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QTableWidgetItem>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace velmora::config {
class Settings;
}
namespace velmora::db {
class ShowDB;
}
namespace velmora::ui {
class OneRowWheel;
}

namespace velmora::ui::dialogs {

// A table cell that sorts by a real value (numbers as numbers, texts by code point, pairs
// element by element) instead of its displayed text.
class SortItem : public QTableWidgetItem {
public:
    SortItem(const QString& text, SortKey key);
    bool operator<(const QTableWidgetItem& other) const override;
    const SortKey& sort_key() const { return _key; }

private:
    SortKey _key;
};

class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    // Builds the whole dialog for the singer (not shown). Database errors reach the caller. With
    // settings the text size is read from and stored in them.
    HistoryDialog(db::ShowDB& sdb, qint64 singer_id, QWidget* parent = nullptr, config::Settings* settings = nullptr);

    db::ShowDB& sdb;
    const qint64 singer_id;
    QLineEdit* search = nullptr;
    QLabel* match_label = nullptr;
    QTableWidget* table = nullptr;
    QList<db::HistorySong> rows;   // newest singing first, as the database gave them
private:
    QStringList _haystack;         // search text of each entry of rows
    OneRowWheel* _wheel = nullptr;
public:
    config::Settings* _settings = nullptr;  // the host's settings, else none
    int _font_px = DEFAULT_FONT_PX;
    bool _fitted_on_show = false;

    // The index into rows of a table row (the table may be sorted or filtered).
    int data_index(int table_row) const;
private:
    // Shows the rows holding every typed word, selects the top one and counts them.
    void _filter(const QString& text);
    // Applies a text size (kept to 12..36) and refits the columns; stores it when `save`.
    void _set_font(int px, bool save = true);
public:
    void fit_columns();
    // Sends each selected song (a missing file looked up in the library) and closes when at
    // least one went.
    void add_selected();

    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // One song to queue on the singer: path, artist, title and disc id.
    void add_requested(qint64 singer_id, const velmora::db::SongRecord& song);

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace velmora::ui::dialogs

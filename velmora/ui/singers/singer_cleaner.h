#pragma once
// The Singer Cleaner window: four pages of clean-up candidates among the saved singers
// (look-alike names to merge, sign-ups who never sang, names to capitalise, singers not seen for
// months), each with a tick column and one action, and one backup of the show before the first
// change. Nobody in tonight's rotation or with songs waiting is listed. GUI thread only; it reads
// and writes the show through the main thread's connection.
//
// singer_cleaner.cpp          frame, pages and ticks
// singer_cleaner_lists.cpp    filling the lists, keep boxes, page switching
// singer_cleaner_actions.cpp  merge, remove, fix capitals, the backup first

#include "velmora/singer_clean/names.h"
#include "velmora/singer_clean/snapshot.h"
#include "velmora/ui/singers/cleaner_texts.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QTableWidgetItem;

namespace SQLite { class Database; }

namespace velmora::config { class Settings; }
namespace velmora::db { class ShowDB; }
namespace velmora::ui { struct HostServices; }

namespace velmora::ui::singers {

// What the four lists are made of: one read of the saved singers and the candidates found in it.
struct CleanerLists {
    singer_clean::Snapshot snap;
    QList<singer_clean::LookalikeGroup> groups;
    QList<singer_clean::SingerRow> unsung;
    QList<std::pair<singer_clean::SingerRow, QString>> caps;
    QList<singer_clean::SingerRow> old;
};
// Reads the saved singers over `con` and finds the candidates (`months` for the old ones); any
// thread that owns `con` may call it.
CleanerLists read_cleaner_lists(SQLite::Database& con, int months);

// A read-only cell; with `check` also a tick box, ticked or not.
QTableWidgetItem* _item(const QString& text, std::optional<bool> check = std::nullopt);

class SingerCleanerDialog : public QDialog {
    Q_OBJECT
public:
    // Opened by the host window: its show, its settings, and its redraw of the lists.
    explicit SingerCleanerDialog(const HostServices& host);
    // What the window uses of its host: the show, the settings handed to the backup, and the
    // host's redraw after each change.
    SingerCleanerDialog(db::ShowDB& sdb, config::Settings& settings, std::function<void()> redraw,
                        QWidget* parent = nullptr);

private:
    QTableWidget* _table(const QStringList& headers);
    void _page(const QString& note, QTableWidget* table, const QList<QPushButton*>& buttons, QLayout* extra = nullptr);
    void _build_pages();
public:
    void _show(int i);
    void _tick(QTableWidget* table, bool on);
    // Reads the lists again and redraws them (after a change, or other months chosen).
    void refresh();
    // The first reading, on the "singer-cleaner" worker over a connection of its own: the window
    // opens at once and the lists follow (a refresh meanwhile wins over it).
    void _load_in_background();
private:
    // Draws the lists; `in_steps`: the keep boxes a few per turn of the event loop.
    void _fill(const CleanerLists& lists, bool in_steps);
    void _keep_boxes_in_steps(int reading);
    // Makes row r's keep box and its "Merge into it" cell.
    void _keep_box(int r);
    void _others(int r);
    // Counts the readings started, so that a background reading overtaken by a later one is
    // dropped.
    int _reading = 0;
public:
    QList<int> _checked_rows(QTableWidget* table) const;
private:
    bool _backup_first();
public:
    void _done(const QString& msg);
    void _do_merge();
private:
    void _do_remove(QTableWidget* table, const QString& who);
    void _do_caps();

public:
    db::ShowDB& sdb;
    config::Settings& settings;
    std::function<void()> redraw;
    SQLite::Database& con;
    bool backed_up = false;
    int refreshes = 0;  // how many times the lists were read and drawn whole

    QHBoxLayout* tabs = nullptr;
    QList<QPushButton*> tab_btns;
    QStackedWidget* pages = nullptr;
    QLabel* status = nullptr;

    QTableWidget* t_dupes = nullptr;
    QTableWidget* t_unsung = nullptr;
    QTableWidget* t_caps = nullptr;
    QTableWidget* t_old = nullptr;
    QPushButton* b_merge = nullptr;
    QPushButton* b_unsung = nullptr;
    QPushButton* b_caps = nullptr;
    QPushButton* b_old = nullptr;
    QSpinBox* months = nullptr;

    QList<singer_clean::LookalikeGroup> groups;
    QList<QComboBox*> keep_boxes;
    QList<singer_clean::SingerRow> unsung;
    QList<std::pair<singer_clean::SingerRow, QString>> caps;
    QList<singer_clean::SingerRow> old;

private:
    // After a data call failed part-way: the lists and the host window show the database as it
    // is now, the error is logged, and the cleaner's own status line says what went wrong.
    void _after_failure(const std::exception_ptr& e);
};

}  // namespace velmora::ui::singers

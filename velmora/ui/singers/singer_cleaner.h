#pragma once
// The Singer Cleaner window: four pages of clean-up candidates among the saved singers
// (look-alike names to merge, sign-ups who never sang, names to capitalise, singers not seen for
// months), each with a tick column and one action, and one backup of the show before the first
// change, written on the host's backup worker while the window waits. Nobody in tonight's
// rotation or with songs waiting is listed. GUI thread only; it writes the show through the main
// thread's connection and reads its lists on a worker over a connection of its own.
//
// singer_cleaner.cpp          frame, pages and ticks
// singer_cleaner_lists.cpp    filling the lists, keep boxes, page switching
// singer_cleaner_actions.cpp  merge, remove, fix capitals, the backup first

#include "velmora/singer_clean/names.h"
#include "velmora/singer_clean/snapshot.h"
#include "velmora/ui/singers/cleaner_texts.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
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
    // The host's backup before the first change, as HostServices::backup.
    using BackupFirst = std::function<bool(const QString& reason, std::function<void(std::exception_ptr)> done)>;

    // Opened by the host window: its show, its backups, and its redraw of the lists.
    explicit SingerCleanerDialog(const HostServices& host);
    // What the window uses of its host: the show, the backup made before the first change, and
    // the host's redraw after each change.
    SingerCleanerDialog(db::ShowDB& sdb, std::function<void()> redraw, BackupFirst backup, QWidget* parent = nullptr);

    // While the backup before a change is written the window stays open.
    void done(int r) override;
    // Takes the closed window apart a few pieces per turn of the event loop (its keep boxes, then
    // its lists), deletes it, then calls `after`: a window of a venue's size destroyed in one go
    // stalls the host window. The window must have been made with new.
    void dismantle(std::function<void()> after);
    // True while the backup before a change is written.
    bool saving() const { return _saving; }

private:
    // A page's table; `name` is what a screen reader calls it.
    QTableWidget* _table(const QStringList& headers, const QString& name);
    void _page(const QString& note, QTableWidget* table, const QList<QPushButton*>& buttons, QLayout* extra = nullptr);
    void _build_pages();
public:
    void show_at(int i);
    void tick(QTableWidget* table, bool on);
    // Reads the lists again here and redraws them at once (the fallback of a reading that
    // failed on the worker).
    void refresh();
    // Reads the lists on the "singer-cleaner" worker over a connection of its own and draws them
    // when they come (when the window opens, after a change, with other months chosen); the
    // actions wait meanwhile. The status line says `message` (empty: the reading, then the
    // counts). A later reading wins over one under way.
    void load_in_background(const QString& message = QString());
private:
    // Draws the lists; `in_steps`: the keep boxes a few per turn of the event loop. The status
    // line says `message`, or the counts when it is empty.
    void _fill(const CleanerLists& lists, bool in_steps, const QString& message = QString());
    // The action buttons usable unless a backup or a reading is under way (Merge also waits for
    // the last keep box).
    void _enable_actions();
    void _keep_boxes_in_steps(int reading);
    // Deletes the old keep boxes a few per turn, then draws `lists`.
    void _drop_then_fill(int reading, const std::shared_ptr<const CleanerLists>& lists, const QString& message);
    void _dismantle_step();
    std::function<void()> _after_dismantle;
    static constexpr int DROP_STEP = 40;
    // The rows of a list taken away per turn when the window is taken apart.
    static constexpr int ROWS_STEP = 250;
    // The keep boxes deleted a few per turn before the lists are drawn again and when the
    // window is taken apart (guarded: a box may go with its row meanwhile).
    QList<QPointer<QComboBox>> _doomed;
    // Makes row r's keep box and its "Merge into it" cell.
    void _keep_box(int r);
    void _others(int r);
    // Counts the readings started, so that a background reading overtaken by a later one is
    // dropped.
    int _reading = 0;
    bool _loading = false;
    bool _saving = false;
public:
    QList<int> checked_rows(QTableWidget* table) const;
private:
    // Runs `change` once the backup before the first change is written (at once after it):
    // the backup on the host's worker, the window waiting meanwhile. A failed backup leaves it to
    // the host; one refused because another backup is being written says so in the window's own
    // line, and nothing changes.
    void _after_backup(std::function<void()> change);
    void _backup_answered(const std::exception_ptr& e, const QString& status_before,
                          const std::function<void()>& change);
public:
    void finish(const QString& msg);
    void do_merge();
private:
    void _do_remove(QTableWidget* table, const QString& who);
    void _do_caps();

public:
    db::ShowDB& sdb;
    std::function<void()> redraw;
    BackupFirst backup;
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

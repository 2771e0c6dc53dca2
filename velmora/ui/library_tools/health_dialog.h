#pragma once
// The "Library Health Check" window. Made once by the host window and kept for the whole run:
// closing it only hides it, and a check that is running goes on and fills the hidden window.
// The groups found are listed on the left, the chosen group's files in a table on the right;
// from there the host opens a file's folder, saves a group as CSV or checks again.
//
// GUI thread. Each check runs on a "health-check" thread (health_worker.h) with a connection of
// its own; its texts and result come back queued. The window owns that thread: destroying the
// window stops a running check and waits for its thread, so no check outlives the window.
//
// Files: health_dialog.cpp (building, starting a check, "Show in folder"), health_results.cpp
// (the result in the list and the table), health_export.cpp (the CSV export), health_hover.cpp
// (the hover preview), health_move_run.cpp (moving files out, one file at a time on a
// "health-move" thread).

#include "velmora/ui/host_services.h"
#include "velmora/ui/library_tools/health_groups.h"

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QString>
#include <QTimer>

#include <exception>
#include <memory>
#include <thread>

class QListWidget;
class QPushButton;
class QTableWidget;

namespace velmora::ui {

namespace library_tools {

namespace detail {

class HealthWorker;

// The small floating picture beside the mouse pointer that shows a file's hover preview.
// A top-level tool-tip window of its own that never takes the focus.
class PreviewPop : public QLabel {
    Q_OBJECT
public:
    PreviewPop();
    // Shows `img`, or `text` when there is no usable picture, next to the mouse pointer.
    void show_at(const QImage& img, const QString& text);
};

// Hands finished preview pictures from the "health-preview" threads to the GUI thread. It lives
// on the GUI thread; the threads hold it too, so a thread that ends after its window is gone
// emits into a relay nobody listens to any more.
class PreviewRelay : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void ready(const QString& path, const QImage& img);
};

}  // namespace detail

// Writes `records` to `path` (created or replaced) as UTF-8 CSV with a byte-order mark under
// the header "Artist", "Title", "File": CR LF after every row, quoted fields where needed, and a
// leading apostrophe on values a spreadsheet would run as formulas. The file is replaced only
// once complete: on a failure (OSError) an older file stays as it was.
void write_health_csv(const QList<HealthRecord>& records, const QString& path);

class HealthDialog : public QDialog {
    Q_OBJECT
public:
    // Over the host's window (its parent); `ffmpeg` is the host's ffmpeg, empty when it found
    // none. Starts the first check; shows nothing.
    HealthDialog(const HostServices& host, const QString& ffmpeg);
    ~HealthDialog() override;
    HealthDialog(const HealthDialog&) = delete;
    HealthDialog& operator=(const HealthDialog&) = delete;

    // Empties the list and the table and starts a check, unless one is running.
    void start();
    // A check's result: stored in `res`, then shown.
    void show_result(const HealthResult& res);
private:
    // Shows group `i` of HEALTH_GROUPS (nothing for a row outside it).
    void _show_group(int i);
public:
    void hover_cell(int row, int _col);
    void hover_fire();
private:
    // A preview picture (null: none) for `path`: cached, and shown when that file is under the mouse.
    void _got_preview(const QString& path, const QImage& img);
    void _show_preview(const QString& path);
public:
    bool eventFilter(QObject* obj, QEvent* ev) override;
private:
    // The file path of the table's current row, or "".
    QString _current_path() const;
public:
    // Opens the current row's folder in the system's file browser.
    void reveal();
    // Saves the current group, every record in the check's order, as CSV where the host says.
    void export_list();
    // "Move to a folder...": asks where, then moves the files one by one on a worker while the
    // progress window shows; move_finished once the report is answered.
    void move_out();

    HostServices host;
private:
    QString _ffmpeg;
public:
    HealthResult res;
    QLabel* lbl = nullptr;
    QListWidget* groups = nullptr;
    QLabel* desc = nullptr;
    QTableWidget* table = nullptr;
    QWidget* _viewport = nullptr;
    detail::PreviewPop* _pop = nullptr;  // no parent: deleted with the window
    QHash<QString, QImage> _previews;    // a null picture: nothing to show for that file
    QString _hover_path;
    QTimer* _hover_timer = nullptr;
    // Preview runs under way, by path: at most MAX_PREVIEW_RUNS, never two for one path.
    QSet<QString> _in_flight;
    static constexpr int MAX_PREVIEW_RUNS = 2;
private:
    std::shared_ptr<detail::PreviewRelay> _relay;
    // Starts a preview run for `path` when it has none and a run is free; true when one runs.
    bool _start_preview(const QString& path);
public:
    QPushButton* b_move = nullptr;
    // The latest check's worker (none before the first start) and whether a check runs.
    std::shared_ptr<detail::HealthWorker> worker;
    bool _running = false;

Q_SIGNALS:
    void preview_ready(const QString& path, const QImage& img);
    // A move run has ended: the results redrawn without what moved, the report answered.
    void move_finished();

protected:
    void hideEvent(QHideEvent* e) override;

private:
    // The show database file the check reads: the host window's.
    QString _db_file() const;
    // Waits for the thread of the latest check (which has ended or been told to stop).
    void _join();

    // The move run's steps (health_move_run.cpp): the next file, a file's outcome, the end.
    struct MoveRun;
    void _move_next(const std::shared_ptr<MoveRun>& run);
    void _moved_one(const std::shared_ptr<MoveRun>& run, const QString& path, const QString& dest,
                    std::exception_ptr error);
    void _move_end(const std::shared_ptr<MoveRun>& run);
    bool _moving = false;  // a move run is under way

    std::thread _thread;
};

}  // namespace library_tools
}  // namespace velmora::ui

#pragma once
// The Song Maker jobs window: every job of this run, newest first, with its singer, status and
// start time; makes another song and puts a finished one into a singer's queue. Made once per
// host window (open_jobs) and follows the jobs while hidden. Main thread only.

#include <QDialog>
#include <QString>

#include <memory>

class QPushButton;
class QTableWidget;

namespace velmora::song_maker { class Job; class SongMaker; }

namespace velmora::ui::song_maker {

class MakerWindowHost;

// The "Started" cell: the local clock time as "9:05 PM" (no leading zero, English AM/PM).
QString started_text(double started);
// The "Status" cell: a mark for the state, then the status text.
QString status_cell(const QString& state, const QString& text);
// A typed singer name with its blanks folded to single spaces and trimmed.
QString tidy_name(const QString& name);

class JobsDialog : public QDialog {
    Q_OBJECT
public:
    // `win`: the host window, also the parent; `maker` its job owner; `host` what "Make a new
    // song..." opens the make-a-song dialog for (none: the button does nothing).
    JobsDialog(QWidget* win, velmora::song_maker::SongMaker& maker, MakerWindowHost* host = nullptr);

    // Rebuilds the table from the job list.
    void refresh();
    // The top-most selected row's job, else the only job, else null.
    std::shared_ptr<velmora::song_maker::Job> selected_job() const;
    // Asks for whom and hands the selected finished song to SongMaker::queue_for.
    void add_to_singer();

    QWidget* win;
    velmora::song_maker::SongMaker& maker;
    MakerWindowHost* host;
    QTableWidget* table;
    QPushButton* btn_queue;
};

}  // namespace velmora::ui::song_maker

/*
 * Lists the maker's jobs in a table and lets the host start another song or queue a finished one.
 * Row r stands for the r-th job of the maker's list read backwards, so filling the table and
 * resolving a selection both go through the same reversed copy. The maker's progress and finished
 * signals rebuild the rows. The SongMaker and the dialog are each made on first use and kept in a
 * slot that the host window hands out by reference, so later calls find the same objects.
 */
#include "velmora/ui/song_maker/jobs_window.h"
#include "velmora/ui/song_maker/banner.h"

#include "velmora/base/threads.h"
#include "velmora/song_maker/jobs.h"
#include "velmora/ui/song_maker/maker_windows.h"
#include "velmora/ui/song_maker/song_maker.h"
#include "velmora/ui/widgets/tooltip.h"
#include "velmora/ui/guard.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora::ui::song_maker {

namespace {

// Copies the shared pointers, so a job in the result outlives its removal from the maker's list
// while the caller works with it. Jobs stored as A, B, C come back as C, B, A.
QList<std::shared_ptr<velmora::song_maker::Job>> newest_first(const velmora::song_maker::SongMaker& maker) {
    QList<std::shared_ptr<velmora::song_maker::Job>> out(maker.jobs.rbegin(), maker.jobs.rend());
    return out;
}

void inform(QWidget* parent, const QString& text) {
    plain_box(parent, QMessageBox::Information, QStringLiteral("Song Maker"), text);
}

}  // namespace

QString started_text(double started) {
    const QTime t = QDateTime::fromMSecsSinceEpoch(qint64(started * 1000.0)).time();
    // Hours 0 and 12 both leave remainder 0 and have to read 12: 00:05 gives "12:05 AM", 12:05
    // gives "12:05 PM", and 21:05 gives "9:05 PM".
    const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(h12)
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString status_cell(const QString& state, const QString& text) {
    if (state == QLatin1String("ready")) return QStringLiteral("✔ ") + text;
    if (state == QLatin1String("failed")) return QStringLiteral("⚠ ") + text;
    // Any state other than the two above gets the waiting mark, so a new state shows as in
    // progress until it has a case of its own.
    return QStringLiteral("⏳ ") + text;
}

QString tidy_name(const QString& name) { return name.simplified(); }

JobsDialog::JobsDialog(QWidget* w, velmora::song_maker::SongMaker& m, MakerWindowHost* h)
    : QDialog(w), win(w), maker(m), host(h) {
    setWindowTitle(QStringLiteral("Song Maker (beta)"));
    auto* lay = new QVBoxLayout(this);
    table = new QTableWidget(0, 4, this);
    table->setHorizontalHeaderLabels({QStringLiteral("Song"), QStringLiteral("For"), QStringLiteral("Status"),
                                      QStringLiteral("Started")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the next control (the arrows move between the rows).
    table->setTabKeyNavigation(false);
    table->setAccessibleName(QStringLiteral("Songs being made"));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    table->setColumnWidth(0, 280);
    lay->addWidget(table);

    auto* row = new QHBoxLayout;
    auto* make = new QPushButton(QStringLiteral("🎵 Make a new song..."), this);
    window_guard().connect(make, &QPushButton::clicked, this, "JobsDialog", [this](bool) {
                if (host) open_make_dialog(*host, win);
            });
    row->addWidget(make);
    btn_queue = new QPushButton(QStringLiteral("➕ Add to a singer's queue..."), this);
    btn_queue->setToolTip(QStringLiteral("Put the selected finished song in a singer's queue"));
    window_guard().connect(btn_queue, &QPushButton::clicked, this, "add_to_singer", [this](bool) { add_to_singer(); });
    row->addWidget(btn_queue);
    row->addStretch(1);
    auto* close_btn = new QPushButton(QStringLiteral("Close"), this);
    window_guard().connect(close_btn, &QPushButton::clicked, this, "close", &QDialog::close);
    row->addWidget(close_btn);
    lay->addLayout(row);

    // Both signals pass an int that is ignored here, because each of them rebuilds the whole
    // table.
    window_guard().connect(&maker, &velmora::song_maker::SongMaker::progress, this, "refresh",
                           [this](int) { refresh(); });
    window_guard().connect(&maker, &velmora::song_maker::SongMaker::finished, this, "refresh",
                           [this](int) { refresh(); });
    resize(760, 300);
    refresh();
}

void JobsDialog::refresh() {
    const auto jobs = newest_first(maker);
    // Shrinking the count deletes the surplus rows with their items, and setItem deletes the item
    // it replaces. The table thus owns everything created in this loop.
    table->setRowCount(int(jobs.size()));
    for (int r = 0; r < jobs.size(); ++r) {
        const auto& j = jobs[r];
        table->setItem(r, 0, new QTableWidgetItem(j->label()));
        table->setItem(r, 1, new QTableWidgetItem(j->singer()));
        table->setItem(r, 2, new QTableWidgetItem(status_cell(j->state(), j->text())));
        table->setItem(r, 3, new QTableWidgetItem(started_text(j->started)));
    }
}

std::shared_ptr<velmora::song_maker::Job> JobsDialog::selected_job() const {
    // The selection holds one index per cell, in no order to rely on, so the smallest row is
    // searched for; -1 stands for no selection.
    int top = -1;
    for (const QModelIndex& i : table->selectionModel()->selectedIndexes())
        if (top < 0 || i.row() < top) top = i.row();
    const auto jobs = newest_first(maker);
    if (top >= 0 && top < jobs.size()) return jobs[top];
    // Without a usable row a lone job is taken as the one meant. With none or several the result
    // is null, and add_to_singer asks for a choice.
    return jobs.size() == 1 ? jobs[0] : nullptr;
}

void JobsDialog::add_to_singer() {
    // The shared pointer keeps the job alive while the question below is open, whatever happens to
    // the maker's list meanwhile.
    const auto job = selected_job();
    if (!job) {
        inform(this, QStringLiteral("Pick a song in the list first."));
        return;
    }
    const QString state = job->state();
    if (state == QLatin1String("failed")) {
        inform(this, QStringLiteral("Making that song failed - make it again from Songs We Didn't Have."));
        return;
    }
    if (state != QLatin1String("ready")) {
        inform(this, QStringLiteral("That song isn't finished yet. It'll be ready to add soon."));
        return;
    }
    QStringList names;
    try {
        // The names are only suggestions, so a failure here leaves the list empty and the question
        // is still asked.
        names = maker.host.singer_names_tonight();
    } catch (...) {
        names.clear();
    }
    QString suggested = job->singer();
    if (suggested.isEmpty()) suggested = maker.requested_by(*job);
    // With Ann and Bo in the list, a suggested Cy makes it Cy, Ann, Bo with entry 0 preselected,
    // while a suggested Bo leaves the list alone and preselects entry 1.
    if (!suggested.isEmpty() && !names.contains(suggested)) names.prepend(suggested);
    const int current = suggested.isEmpty() ? 0 : std::max(0, int(names.indexOf(suggested)));
    const std::optional<QString> answer =
        plain_get_item(this, QStringLiteral("Add to a singer's queue"),
                       QStringLiteral("Who is '") + job->label() + QStringLiteral("' for?"), names, current, true);
    const QString name = answer ? tidy_name(*answer) : QString();
    // A cancelled question and an answer of nothing but blanks both arrive as an empty name and
    // queue nothing.
    if (!name.isEmpty()) maker.queue_for(job->id, name);
}

velmora::song_maker::SongMaker& get_maker(MakerWindowHost& win) {
    // A reference to the host's own pointer: assigning it below fills the slot for the next call.
    velmora::song_maker::SongMaker*& maker = win.maker_slot();
    if (!maker) {
        QWidget* window = win.services().window;
        maker = new velmora::song_maker::SongMaker(win.maker_host(), window);
        maker->make_banner = make_banner;
        // The callback holds win by reference, so it looks at the window first: once that is
        // deleted this pointer reads null and win is not touched.
        QPointer<QWidget> alive(window);
        maker->open_details = [&win, alive] {
            if (alive) open_jobs(win, alive);
        };
    }
    return *maker;
}

// Only the first call's `host` becomes the dialog's parent; later calls reuse the dialog and bring
// it to the front.
void open_jobs(MakerWindowHost& win, QWidget* host) {
    JobsDialog*& jobs = win.jobs_slot();
    if (!jobs) jobs = new JobsDialog(host, get_maker(win), &win);
    jobs->refresh();
    jobs->show();
    jobs->raise();
}

}  // namespace velmora::ui::song_maker

#include "moc_jobs_window.cpp"

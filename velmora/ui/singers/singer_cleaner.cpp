// The Singer Cleaner's frame: intro, page buttons, the four pages with their notes, tables and
// buttons, the months box, the status line and Close; ticking and reading the tick column.

#include "velmora/ui/singers/singer_cleaner.h"

#include "velmora/base/threads.h"
#include "velmora/db/showdb.h"
#include "velmora/ui/host_services.h"
#include "velmora/ui/widgets/number_box.h"
#include "velmora/ui/guard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace velmora::ui::singers {

namespace {

const char* const INTRO =
    "Tidy your saved singers: merge names saved twice, remove sign-ups who never sang, fix capitals, and clear "
    "out singers you haven't seen in a long time. Nobody in tonight's rotation is touched, and a backup is made "
    "before the first change (Show > Backups > Restore From Backup brings everything back).";

const char* const NOTE_DUPES =
    "The same singer saved more than once. Merging moves their song history, saved keys and notes onto the name "
    "you keep. Exact look-alikes are ticked; likely typos are not - tick them only if you know it's the same "
    "person.";
const char* const NOTE_UNSUNG =
    "Saved singers with no songs at all - usually sign-ups who left before their turn. Anyone added in the last "
    "day is left alone.";
const char* const NOTE_CAPS =
    "Names with a word that starts with a small letter. Capitals you typed inside a word (McDonald, DJ, LaToya) "
    "are kept.";
const char* const NOTE_OLD =
    "Singers whose last song was a long time ago. Removing them also removes their song history and saved keys, "
    "so nothing is ticked until you choose. Singers with no dates on their history (some imports) are never "
    "listed.";

QPushButton* push(const char* text) { return new QPushButton(QString::fromUtf8(text)); }

}  // namespace

// The optional has three outcomes: no value gives a plain cell without a box, false an empty box,
// true a ticked one.
QTableWidgetItem* _item(const QString& text, std::optional<bool> check) {
    auto* it = new QTableWidgetItem(text);
    // Qt's default flags make every item tickable; only a cell given a tick state may be.
    it->setFlags(it->flags() & ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
    if (check) {
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(*check ? Qt::Checked : Qt::Unchecked);
    }
    return it;
}

SingerCleanerDialog::SingerCleanerDialog(const HostServices& host)
    : SingerCleanerDialog(host.sdb, host.refresh, host.backup, host.window) {}

// The show and its connection are kept as references, so both must outlive the window.
SingerCleanerDialog::SingerCleanerDialog(db::ShowDB& sdb_, std::function<void()> redraw_, BackupFirst backup_,
                                         QWidget* parent)
    : QDialog(parent), sdb(sdb_), redraw(std::move(redraw_)), backup(std::move(backup_)), con(sdb_.con()) {
    setWindowTitle(QStringLiteral("Singer Cleaner"));
    resize(880, 600);
    auto* lay = new QVBoxLayout(this);
    auto* intro = new QLabel(QString::fromUtf8(INTRO));
    intro->setWordWrap(true);
    intro->setTextFormat(Qt::PlainText);
    lay->addWidget(intro);

    tabs = new QHBoxLayout;
    // The loop index is captured by value and becomes the page number, so the labels must stay in
    // the order in which _build_pages adds the pages.
    for (int i = 0; i < TAB_LABELS().size(); ++i) {
        auto* b = new QPushButton(TAB_LABELS()[i]);
        b->setCheckable(true);
        b->setStyleSheet(QStringLiteral("QPushButton { font-weight: 700; padding: 6px 14px; }"));
        window_guard().connect(b, &QPushButton::clicked, this, "show_at", [this, i](bool) { show_at(i); });
        tabs->addWidget(b);
        tab_btns.append(b);
    }
    tabs->addStretch();
    lay->addLayout(tabs);

    pages = new QStackedWidget;
    lay->addWidget(pages, 1);
    // Needs the page stack made just above, because _page adds each finished page to it.
    _build_pages();

    auto* bottom = new QHBoxLayout;
    status = new QLabel;
    status->setWordWrap(true);
    // The line can carry error text, which plain format shows literally instead of reading it as
    // markup.
    status->setTextFormat(Qt::PlainText);
    bottom->addWidget(status, 1);
    auto* close = push("Close");
    window_guard().connect(close, &QPushButton::clicked, this, "accept", &QDialog::accept);
    bottom->addWidget(close);
    lay->addLayout(bottom);

    // Comes after the pages and the status line are built, since a reading reports in that line
    // and fills those tables.
    load_in_background();
    show_at(0);
}

// Prepares the window for piecemeal deletion and queues the first step; the deleting itself is
// done in _dismantle_step. Hiding comes first so that nobody sees the lists shrink.
void SingerCleanerDialog::dismantle(std::function<void()> after) {
    hide();
    ++_reading;  // a reading under way is dropped
    groups.clear();
    // A hidden list neither draws nor measures its rows again as they go: a column sized to its
    // contents would measure every row left at each step.
    for (QTableWidget* table : {t_dupes, t_unsung, t_caps, t_old}) {
        table->setUpdatesEnabled(false);
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    }
    // The exchange leaves keep_boxes empty at once, so no later code can reach a box that is
    // waiting for deletion. Cutting the boxes' connections to this window keeps their signals from
    // calling it while they go.
    for (QComboBox* box : std::exchange(keep_boxes, {})) {
        box->disconnect(this);
        _doomed << box;
    }
    _after_dismantle = std::move(after);
    window_guard().later(0, this, "_dismantle_step", [this] { _dismantle_step(); });
}

// Each turn queues the next one, so events of the host window are handled in between. With 90 keep
// boxes and one list of 600 rows, three turns delete 40, 40 and 10 boxes, three more bring the
// rows to 350, 100 and 0, and a last turn deletes the window.
void SingerCleanerDialog::_dismantle_step() {
    // One piece per turn: a few keep boxes, else some of one list's rows, else the window itself.
    if (!_doomed.isEmpty()) {
        // A box that has already gone leaves a null pointer here; deleting null does nothing,
        // though it still counts towards the step.
        for (int i = 0; i < DROP_STEP && !_doomed.isEmpty(); ++i) delete _doomed.takeLast().data();
    } else if (QTableWidget* t = [&]() -> QTableWidget* {
                   // Picks the first list that still has rows, so the tables are emptied one after
                   // another in page order.
                   for (QTableWidget* table : {t_dupes, t_unsung, t_caps, t_old})
                       if (table->rowCount() > 0) return table;
                   return nullptr;
               }()) {
        t->setRowCount(std::max(0, t->rowCount() - ROWS_STEP));
    } else {
        // The callback is tied to the parent, or to the application when there is none, because
        // this window is about to be deleted and could not carry it.
        QObject* context = parentWidget() ? static_cast<QObject*>(parentWidget()) : qApp;
        if (_after_dismantle) window_guard().later(0, context, "_dismantle_step", _after_dismantle);
        deleteLater();
        // Ends the chain: no further step may be queued once deletion has been requested.
        return;
    }
    window_guard().later(0, this, "_dismantle_step", [this] { _dismantle_step(); });
}

// Starts without rows. Columns follow their contents, which means measuring rows again whenever
// they change; dismantle switches that off before it removes any.
QTableWidget* SingerCleanerDialog::_table(const QStringList& headers, const QString& name) {
    auto* t = new QTableWidget(0, int(headers.size()));
    t->setAccessibleName(name);
    t->setHorizontalHeaderLabels(headers);
    // Tab goes on to the next control (the arrows move between the rows).
    t->setTabKeyNavigation(false);
    t->verticalHeader()->setVisible(false);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// Stacks the optional extra row, the note, the table and the buttons. The widgets arrive without a
// parent and are owned by the page through its layouts, and the page by the stack. Its index in
// the stack is simply the order of the calls, so pages must be added in label order.
void SingerCleanerDialog::_page(const QString& note, QTableWidget* table, const QList<QPushButton*>& buttons,
                                QLayout* extra) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 6, 0, 0);
    if (extra) v->addLayout(extra);
    auto* label = new QLabel(note);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #9a9aa6;"));
    v->addWidget(label);
    v->addWidget(table, 1);
    auto* row = new QHBoxLayout;
    for (QPushButton* b : buttons) row->addWidget(b);
    row->addStretch();
    v->addLayout(row);
    pages->addWidget(w);
}

// Builds the four pages in the order of TAB_LABELS. Within each, the table must be made before its
// buttons, because the tick buttons copy the table pointer at the moment they are created; a
// button made earlier would hold null.
void SingerCleanerDialog::_build_pages() {
    auto ticker = [this](const char* text, QTableWidget* table, bool on) {
        QPushButton* b = push(text);
        window_guard().connect(b, &QPushButton::clicked, this, "tick", [this, table, on](bool) { tick(table, on); });
        return b;
    };
    // Returns the button so that the caller can keep it as a member: the action buttons are
    // switched off during a backup or a reading, while the tick buttons need no such handle.
    auto action = [this](const char* text, std::function<void()> run) {
        QPushButton* b = push(text);
        window_guard().connect(b, &QPushButton::clicked, this, "run", [run = std::move(run)](bool) { run(); });
        return b;
    };

    t_dupes = _table({QStringLiteral("Merge"), QStringLiteral("Keep this name"), QStringLiteral("Merge into it"),
                      QStringLiteral("Why")},
                     TAB_LABELS()[0]);
    b_merge = action("Merge ticked", [this] { do_merge(); });
    _page(QString::fromUtf8(NOTE_DUPES), t_dupes,
          {ticker("Tick all", t_dupes, true), ticker("Untick all", t_dupes, false), b_merge});

    t_unsung = _table({QStringLiteral("Remove"), QStringLiteral("Name"), QStringLiteral("Added")}, TAB_LABELS()[1]);
    b_unsung = action("Remove ticked", [this] { _do_remove(t_unsung, QStringLiteral("who never sang")); });
    _page(QString::fromUtf8(NOTE_UNSUNG), t_unsung, {ticker("Untick all", t_unsung, false), b_unsung});

    t_caps = _table({QStringLiteral("Fix"), QStringLiteral("Now"), QStringLiteral("Will be")}, TAB_LABELS()[2]);
    b_caps = action("Fix ticked", [this] { _do_caps(); });
    _page(QString::fromUtf8(NOTE_CAPS), t_caps, {ticker("Untick all", t_caps, false), b_caps});

    t_old = _table({QStringLiteral("Remove"), QStringLiteral("Name"), QStringLiteral("Songs sung"),
                    QStringLiteral("Last sang")},
                   TAB_LABELS()[3]);
    b_old = action("Remove ticked", [this] { _do_remove(t_old, QStringLiteral("you haven't seen in a while")); });
    auto* row = new QHBoxLayout;
    auto* months_cap = new QLabel(QStringLiteral("Not seen in more than"));
    row->addWidget(months_cap);
    months = new WholeBox;
    months_cap->setBuddy(months);
    months->setRange(1, 60);
    // Range and value are set before the signal is connected below, so restoring the stored number
    // does not start a reading of its own.
    months->setValue(months_start(sdb.get_state(QStringLiteral("cleaner_months"), QStringLiteral("10"))));
    months->setSuffix(QStringLiteral(" months"));
    // Every change of the number starts a new reading; when several follow quickly, the latest one
    // wins.
    window_guard().connect(months, &QSpinBox::valueChanged, this, "load_in_background",
                           [this](int) { load_in_background(); });
    row->addWidget(months);
    row->addStretch();
    _page(QString::fromUtf8(NOTE_OLD), t_old,
          {ticker("Tick all", t_old, true), ticker("Untick all", t_old, false), b_old}, row);
}

// Only column 0 carries ticks; a row whose first cell has no item yet is passed over.
void SingerCleanerDialog::tick(QTableWidget* table, bool on) {
    for (int r = 0; r < table->rowCount(); ++r)
        if (QTableWidgetItem* it = table->item(r, 0)) it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Returns row numbers in ascending order. The actions use them directly as indexes into groups,
// keep_boxes, unsung, caps and old, so table rows must stay in the same order as those lists;
// sorting a table on its own would make an action hit the wrong singers.
QList<int> SingerCleanerDialog::checked_rows(QTableWidget* table) const {
    QList<int> rows;
    for (int r = 0; r < table->rowCount(); ++r)
        if (const QTableWidgetItem* it = table->item(r, 0); it && it->checkState() == Qt::Checked) rows.append(r);
    return rows;
}

}  // namespace velmora::ui::singers

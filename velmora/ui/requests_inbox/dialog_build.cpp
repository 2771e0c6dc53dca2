// The Requests Inbox window: its controls, timers and worker, and what happens when it shows.

#include "velmora/ui/requests_inbox/requests_dialog.h"

#include "velmora/base/threads.h"
#include "velmora/db/showdb.h"
#include "velmora/library/manager.h"
#include "velmora/ui/song_maker/song_maker.h"
#include "velmora/ui/guard.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora::ui::requests_inbox {

namespace {
constexpr int RECHECK_MS = 1500;
}  // namespace

// The positions are used as numbers elsewhere: columns 0 to 3 have their widths in COL_WIDTHS and
// are fitted by _fit_columns, and 4, the note, takes what is left. Reordering the titles means
// changing those too.
const QStringList RequestsDialog::COLS = {QStringLiteral("Time"), QStringLiteral("Singer"),
                                          QStringLiteral("They asked for"),
                                          QStringLiteral("Best match in your library"), QStringLiteral("Note")};

// con is taken from host, and host from main, so the class must declare host before con: members
// are initialised in the order of declaration, whatever the order written here.
RequestsDialog::RequestsDialog(RequestsHost* main)
    : QDialog(main->services().window),
      win(main),
      host(main->services()),
      con(host.sdb.con()) {
    setWindowTitle(QStringLiteral("Requests Inbox"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto* lay = new QVBoxLayout(this);

    // Status line with the sheet's two buttons.
    auto* top = new QHBoxLayout;
    lbl = new QLabel(this);
    lbl->setWordWrap(true);
    lbl->setTextFormat(Qt::RichText);
    top->addWidget(lbl, 1);
    auto* btn_check = new QPushButton(QStringLiteral("Check now"), this);
    auto* btn_form = new QPushButton(QStringLiteral("Form link..."), this);
    // Buttons in a QDialog are auto-default, so one that has the focus would take Enter. Switching
    // that off here and on the other buttons keeps Enter for Add to queue.
    btn_check->setAutoDefault(false);
    btn_form->setAutoDefault(false);
    top->addWidget(btn_check);
    top->addWidget(btn_form);
    lay->addLayout(top);
    window_guard().connect(btn_check, &QPushButton::clicked, this, "poll_requests",
                           [this](auto&&...) { win->poll_requests(); });
    window_guard().connect(btn_form, &QPushButton::clicked, this, "setup_requests",
                           [this](auto&&...) { win->setup_requests(); });

    // The waiting requests.
    table = new QTableWidget(0, int(COLS.size()), this);
    table->setHorizontalHeaderLabels(COLS);
    // Tab goes on to the next control (the arrows move between the rows).
    table->setTabKeyNavigation(false);
    table->setAccessibleName(QStringLiteral("Waiting requests"));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // With editing off, a double click is free to mean Add to queue.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < 4; ++c) table->setColumnWidth(c, COL_WIDTHS[c]);
    lay->addWidget(table, 1);
    window_guard().connect(table, &QTableWidget::itemSelectionChanged, this, "_on_select",
                           [this] { _on_select(); });
    // The actions on requests, from the table, the buttons and the Delete key, all go through
    // _change; a new one should do the same. The generic lambda drops the row and column the
    // signal carries.
    window_guard().connect(table, &QTableWidget::cellDoubleClicked, this, "RequestsDialog",
                           [this](auto&&...) { _change([this] { add_selected(); }); });

    // Singer and song of the selected request.
    auto* who = new QHBoxLayout;
    auto* name_cap = new QLabel(QStringLiteral("Singer:"), this);
    who->addWidget(name_cap);
    ed_name = new QLineEdit(this);
    name_cap->setBuddy(ed_name);
    ed_name->setMaximumWidth(180);
    who->addWidget(ed_name);
    lbl_phone = new QLabel(this);
    lbl_phone->setObjectName(QStringLiteral("muted"));
    lbl_phone->setTextFormat(Qt::PlainText);
    who->addWidget(lbl_phone);
    chk_link = new QCheckBox(QStringLiteral("Send their songs to this phone"), this);
    chk_link->setToolTip(QStringLiteral(
        "Tick only if you're sure this phone belongs to the singer named here. Their song history (songs and how "
        "many times sung) then shows on their phone, and their next requests arrive with their name filled in."));
    // Starts hidden, and add_selected() ignores the tick while it is, so no phone is matched
    // through a box the host cannot see.
    chk_link->hide();
    who->addWidget(chk_link);
    btn_unlink = new QPushButton(QStringLiteral("Unmatch phone"), this);
    btn_unlink->setAutoDefault(false);
    btn_unlink->setToolTip(QStringLiteral("This phone was matched to the wrong singer? Unmatch it: their songs "
                                          "disappear from that phone, and its next request comes in as a new phone."));
    btn_unlink->hide();
    who->addWidget(btn_unlink);
    window_guard().connect(btn_unlink, &QPushButton::clicked, this, "RequestsDialog",
                           [this](auto&&...) { _change([this] { unlink_selected(); }); });
    auto* song_cap = new QLabel(QStringLiteral("Song:"), this);
    who->addWidget(song_cap);
    cb_song = new QComboBox(this);
    song_cap->setBuddy(cb_song);
    cb_song->setMinimumWidth(380);
    who->addWidget(cb_song, 1);
    lay->addLayout(who);

    // The duet line: our own markup around escaped names; its links carry indexes into
    // _duet_names, so a click hands back the plain name whatever it holds.
    lbl_duet = new QLabel(this);
    lbl_duet->setTextFormat(Qt::RichText);
    lbl_duet->setWordWrap(true);
    // Qt must not open the links itself: their targets are indexes and mean something only to
    // _duet_link().
    lbl_duet->setOpenExternalLinks(false);
    lbl_duet->setStyleSheet(QStringLiteral("color:%1").arg(QLatin1String(NOTE_COLOUR)));
    lbl_duet->hide();
    lay->addWidget(lbl_duet);
    window_guard().connect(lbl_duet, &QLabel::linkActivated, this, "_duet_link",
                           [this](const QString& target) { _duet_link(target); });

    // What to do with it.
    auto* acts = new QHBoxLayout;
    btn_add = new QPushButton(QStringLiteral("\u2714 Add to queue"), this);
    btn_add->setDefault(true);
    btn_add->setToolTip(QStringLiteral("Adds the singer to the rotation (if they're new) and queues the song (Enter)"));
    acts->addWidget(btn_add);
    window_guard().connect(btn_add, &QPushButton::clicked, this, "RequestsDialog",
                           [this](auto&&...) { _change([this] { add_selected(); }); });
    auto* btn_search = new QPushButton(QStringLiteral("\U0001F50D Search the library"), this);
    btn_search->setToolTip(
        QStringLiteral("Put what they typed in the main search box so you can pick the song yourself"));
    acts->addWidget(btn_search);
    window_guard().connect(btn_search, &QPushButton::clicked, this, "RequestsDialog",
                           [this](auto&&...) { _change([this] { search_selected(); }); });
    // The doubled ampersand shows as a single one; alone it would mark a shortcut letter.
    btn_make = new QPushButton(QStringLiteral("\U0001F3B5 Buy && make it (beta)"), this);
    btn_make->setToolTip(
        QStringLiteral("We don't have it: buy it, paste the lyrics, and Velmora makes it and queues it for them"));
    acts->addWidget(btn_make);
    window_guard().connect(btn_make, &QPushButton::clicked, this, "RequestsDialog",
                           [this](auto&&...) { _change([this] { make_selected(); }); });
    // Needs btn_make to exist, and runs again each time the window is shown, since the setting
    // behind it may have changed.
    _sync_make_button();
    auto* btn_wanted = new QPushButton(QStringLiteral("\U0001F4DD We don't have it"), this);
    btn_wanted->setToolTip(QStringLiteral("Log it in Songs We Didn't Have and clear it from the inbox"));
    acts->addWidget(btn_wanted);
    window_guard().connect(btn_wanted, &QPushButton::clicked, this, "RequestsDialog",
                           [this](auto&&...) { _change([this] { wanted_selected(); }); });
    auto* btn_dismiss = new QPushButton(QStringLiteral("Dismiss"), this);
    acts->addWidget(btn_dismiss);
    window_guard().connect(btn_dismiss, &QPushButton::clicked, this, "RequestsDialog",
                           [this](auto&&...) { _change([this] { close_selected(QStringLiteral("dismissed")); }); });
    acts->addStretch(1);
    auto* btn_all = new QPushButton(QStringLiteral("Dismiss all"), this);
    acts->addWidget(btn_all);
    window_guard().connect(btn_all, &QPushButton::clicked, this, "RequestsDialog",
                           [this](auto&&...) { _change([this] { dismiss_all(); }); });
    for (QPushButton* b : {btn_search, btn_make, btn_wanted, btn_dismiss, btn_all}) b->setAutoDefault(false);
    lay->addLayout(acts);

    // Does the same as the Dismiss button. While a text field has the focus, Qt gives it the
    // Delete key first, so correcting a name does not dismiss the request.
    auto* del = new QShortcut(QKeySequence(QKeySequence::Delete), this);
    window_guard().connect(del, &QShortcut::activated, this, "RequestsDialog",
                           [this] { _change([this] { close_selected(QStringLiteral("dismissed")); }); });

    // Larger with larger text, never larger than the screen it opens on.
    ensurePolished();
    // A font of 12 points gives 1.2 and one of 9 stays at 1.0. A font sized in pixels reports -1
    // points and also ends at 1.0. The font is final only after the polishing above.
    const double grow = std::max(1.0, font().pointSizeF() / 10.0);
    const QScreen* scr = host.window ? host.window->screen() : screen();
    const QSize room = scr ? scr->availableGeometry().size() - QSize(SCREEN_MARGIN, SCREEN_MARGIN) : QSize(START_W, START_H);
    // Width and height are limited separately, so a low, wide screen cuts the height and leaves
    // the width.
    resize((QSize(START_W, START_H) * grow).boundedTo(room));

    // Saved singers offered while typing a name: read once, matched anywhere in any case.
    auto* completer = new QCompleter(host.sdb.singer_names(), this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    ed_name->setCompleter(completer);

    _start_matcher();

    _recheck = new QTimer(this);
    // Each start() begins the wait anew, so a burst of library changes leads to one recheck: with
    // changes at 0 and 1000 ms it runs at 2500 ms.
    _recheck->setSingleShot(true);
    _recheck->setInterval(RECHECK_MS);
    window_guard().connect(_recheck, &QTimer::timeout, this, "library_changed",
                           [this](auto&&...) { library_changed(); });
    // Emitted on the library's worker: queued to this window, so the timer starts here.
    if (host.library) window_guard().connect(host.library, &library::LibraryManager::changed, this, "RequestsDialog",
                                             [this] { _recheck->start(); });

    // Comes last, when the controls and the matcher are in place.
    refresh_in_steps();
}

RequestsDialog::~RequestsDialog() = default;

// Takes the excess first from columns 2 and 3, then from 1, then from 0. With wanted 70, 150, 300,
// 300, least 50, 60, 100, 100 and room 400, the excess is 420: columns 2 and 3 give 200 each,
// column 1 gives the last 20, and the result is 70, 130, 100, 100. If every column is at its
// least, the sum may still exceed the room.
QList<int> fit_column_widths(QList<int> wanted, const QList<int>& least, int room) {
    int over = -room;
    for (int w : wanted) over += w;
    for (const QList<int>& group : {QList<int>{2, 3}, QList<int>{1}, QList<int>{0}}) {
        // The group's columns give way evenly, each down to its least.
        while (over > 0) {
            QList<int> can;
            for (int c : group)
                if (c < wanted.size() && wanted[c] > least.value(c)) can << c;
            // The group has nothing more to give, so the next one is asked; without this the loop
            // would never end.
            if (can.isEmpty()) break;
            // At least 1, or an excess smaller than the number of columns would round to 0 and the
            // loop would stand still. A column that reaches its least early leaves a rest, which
            // the next pass splits among the others.
            const int share = std::max(1, over / int(can.size()));
            for (int c : can) {
                // The limit by over keeps the last columns from giving more than is needed: for an
                // excess of 1 and two columns, the first gives 1 and the second 0.
                const int take = std::min({share, wanted[c] - least.value(c), over});
                wanted[c] -= take;
                over -= take;
            }
        }
    }
    return wanted;
}

// Starts from the standard widths grown with the text and has fit_column_widths() narrow them to
// the table's room. It depends on the table's real size, so showEvent() puts it off until the
// window has one.
void RequestsDialog::_fit_columns() {
    const double pt = font().pointSizeF();
    if (pt == _fitted_pt) return;  // the host's own column widths stay while the text size does
    _fitted_pt = pt;
    const double grow = std::max(1.0, pt / 10.0);
    QHeaderView* head = table->horizontalHeader();
    // QTableView makes sizeHintForColumn() protected, while it is public in QAbstractItemView, so
    // the call goes through the base type.
    const QAbstractItemView* view = table;  // where the contents' width is asked for
    QList<int> wanted, least;
    for (int c = 0; c < 4; ++c) {
        const int title = head->sectionSizeHint(c);
        // Never below the title's width, which is also the column's least, so the fitting always
        // starts at or above its lower limit.
        int w = std::max(int(COL_WIDTHS[c] * grow), title);
        if (c < 2) w = std::max(w, view->sizeHintForColumn(c));  // the time and the name read whole
        wanted << w;
        least << title;
    }
    // The Note column keeps at least the room of its title (a stretched last column never gets
    // narrower than the default width), and a scroll bar may come.
    const int note = std::max(head->sectionSizeHint(4), head->defaultSectionSize());
    // maximumViewportSize() is the room as if no scroll bars were showing, so the bar's width is
    // taken off here. Otherwise a list growing past the window's height would push the columns out
    // of view.
    const int room = table->maximumViewportSize().width() - table->verticalScrollBar()->sizeHint().width() - note;
    const QList<int> widths = fit_column_widths(wanted, least, room);
    for (int c = 0; c < 4; ++c) table->setColumnWidth(c, widths[c]);
}

void RequestsDialog::_sync_make_button() { btn_make->setVisible(song_maker::available(host.settings)); }

// Catches up on what went on while the window was away: the make button's setting, a matcher that
// has ended and a list marked stale.
void RequestsDialog::showEvent(QShowEvent* e) {
    threads::run_guarded([this] {
        _sync_make_button();
        if (_matcher && _matcher->dead()) {
            _start_matcher();
            // Forces the refresh below, so the new matcher gets the requests the dead one may have
            // left without an answer.
            _stale = true;
        }
        if (_stale) refresh_in_steps();
        // Once the window has its size.
        window_guard().later(0, this, "_fit_columns", [this] { _fit_columns(); });
    });
    // Outside the guarded block, so the dialog's own handling of the event does not hang on how
    // the catching up went.
    QDialog::showEvent(e);
}

}  // namespace velmora::ui::requests_inbox

#include "moc_requests_dialog.cpp"

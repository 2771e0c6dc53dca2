/*
 * Lists the rows of the `wanted` table that aren't done and runs the actions on them. reload() is
 * the hub: it rereads the rows, fills the table with "Not yet", raises `_gen` and posts the list
 * to a WantedCheck, whose answers return through _checked() and alter only the Status column. The
 * cells carry the row's database id, and selected() gathers those ids for the buttons. Adding and
 * removing change the database first and then call reload().
 */
#include "velmora/ui/library_tools/wanted_dialog.h"

#include "velmora/backup/history_csv.h"
#include "velmora/base/errors.h"
#include "velmora/platform/files/cache_files.h"
#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"
#include "velmora/songbook/wanted.h"
#include "velmora/ui/application.h"
#include "velmora/ui/failed_change.h"
#include "velmora/ui/library_tools/add_wanted_dialog.h"
#include "velmora/ui/library_tools/wanted_check.h"
#include "velmora/ui/song_maker/song_maker.h"
#include "velmora/ui/guard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSaveFile>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

#include <sqlite3.h>

#include <set>

namespace velmora::ui::library_tools {

namespace {

VELMORA_LOGGER(lcWantedList, "velmora.ui.library_tools")

const QString IN_LIBRARY = QStringLiteral("\u2713 In library");
const QString NOT_YET = QStringLiteral("Not yet");
const QColor IN_LIBRARY_COLOR(QStringLiteral("#4caf50"));

// The file of the connection's main database; empty for one kept in memory.
QString database_file(SQLite::Database& con) {
    // SQLite gives null or an empty string when there is no file behind the database. Both end up
    // as an empty QString, which makes reload() search on its own connection.
    const char* f = sqlite3_db_filename(con.getHandle(), "main");
    return f ? QString::fromUtf8(f) : QString();
}

// `s` without blanks and hyphens at either end.
QString strip_blank_dash(const QString& s) {
    // Hyphens inside the text stay. With no artist, " - Title" becomes "Title"; when nothing but
    // blanks and hyphens is left, the result is empty.
    qsizetype a = 0, b = s.size();
    auto edge = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('-'); };
    while (a < b && edge(s[a])) ++a;
    while (b > a && edge(s[b - 1])) --b;
    return s.mid(a, b - a);
}

// Text from the database goes through here; the fixed headings and the count need no quoting.
QByteArray field(const QString& v) { return backup::csv_field(v.toUtf8(), true); }

}  // namespace

// The order is relied on elsewhere: reload() fills its cells in it and centres column 2, and
// _set_status() writes to column 5.
const QStringList& WantedDialog::COLS() {
    static const QStringList cols{QStringLiteral("Artist"),     QStringLiteral("Title"),    QStringLiteral("Asked"),
                                  QStringLiteral("Last asked"), QStringLiteral("Asked by"), QStringLiteral("Status")};
    return cols;
}

// The whole text is built in memory before the file is opened, so a database error leaves the
// target untouched.
void write_wanted_csv(SQLite::Database& con, const QString& path) {
    // The UTF-8 byte-order mark lets spreadsheet programs recognise the encoding.
    QByteArray out("\xEF\xBB\xBF", 3);
    auto record = [&out](const QList<QByteArray>& fields) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i) out += ',';
            out += fields[i];
        }
        out += "\r\n";
    };
    record({"Artist", "Title", "Times asked", "First asked", "Last asked", "Asked by"});
    db::guarded([&] {
        SQLite::Statement q(con,
                            "SELECT artist, title, asked, first_at, last_at, singers FROM wanted WHERE done=0 "
                            "ORDER BY asked DESC");
        while (q.executeStep()) {
            // The fields must follow the order of the headings above.
            record({field(db::text(q.getColumn(0))), field(db::text(q.getColumn(1))),
                    QByteArray::number(q.getColumn(2).getInt64()), field(db::text(q.getColumn(3))),
                    field(db::text(q.getColumn(4))), field(db::text(q.getColumn(5)))});
        }
    });
    // QSaveFile writes to a temporary file, so a failed open or write leaves an existing file at
    // `path` as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !platform::commit_save_file(file))
        throw OSError(QStringLiteral("Couldn't write %1: %2").arg(path, file.errorString()));
}

WantedDialog::WantedDialog(QWidget* win_, const db::ShowDB& sdb, config::Settings& settings_)
    : WantedDialog(win_, sdb.con(), settings_) {}

WantedDialog::WantedDialog(QWidget* win_, SQLite::Database& con_, config::Settings& settings_)
    : QDialog(win_), win(win_), con(con_), settings(settings_) {
    // Comes first because reload(), at the end of this constructor, reads the table.
    songbook::ensure_wanted_table(con);
    setWindowTitle(QStringLiteral("Songs We Didn't Have"));
    resize(860, 520);
    auto* lay = new QVBoxLayout(this);

    auto* note = new QLabel(QStringLiteral(
        "Songs people asked for that weren't in your library, most-wanted first. Make the ones worth having in "
        "Velmora Studio, drop them in a library folder, and they're marked \u2713 In library automatically."));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setObjectName(QStringLiteral("muted"));
    lay->addWidget(note);

    table = new QTableWidget(0, int(COLS().size()));
    table->setHorizontalHeaderLabels(COLS());
    // Tab goes on to the next control (the arrows move between the rows).
    table->setTabKeyNavigation(false);
    table->setAccessibleName(QStringLiteral("Songs we didn't have"));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setStretchLastSection(true);
    // Five widths for six columns: the last one, Status, stretches over what is left.
    const int widths[] = {190, 220, 60, 120, 150};
    // Never narrower than the column's title at the sheet's text size.
    table->horizontalHeader()->ensurePolished();
    for (int c = 0; c < 5; ++c)
        table->setColumnWidth(c, std::max(widths[c], table->horizontalHeader()->sectionSizeHint(c)));
    lay->addWidget(table, 1);

    status = new QLabel(this);
    status->setTextFormat(Qt::PlainText);
    status->setWordWrap(true);
    lay->addWidget(status);

    auto button = [this](const QString& text, void (WantedDialog::*fn)(), const QString& tip = QString()) {
        auto* b = new QPushButton(text);
        // Buttons in a QDialog are auto-default otherwise, and Enter would press one of them.
        b->setAutoDefault(false);
        if (!tip.isEmpty()) b->setToolTip(tip);
        window_guard().connect(b, &QPushButton::clicked, this, "WantedDialog",
                               [this, fn] { threads::run_guarded([this, fn] { (this->*fn)(); }); });
        return b;
    };
    QPushButton* add = button(QStringLiteral("+ Add..."), &WantedDialog::add_wanted);
    QPushButton* studio =
        button(QStringLiteral("\U0001F3A4 Make it in Velmora Studio \u2197"), &WantedDialog::_studio,
               QStringLiteral("Opens Velmora Studio to turn the song into a karaoke track (the artist and title are "
                              "copied so you can paste them)"));
    // The doubled ampersand shows as a single one; one alone would mark a shortcut key.
    QPushButton* make = button(QStringLiteral("\U0001F3B5 Buy && make it here (beta)..."), &WantedDialog::_make_here,
                               QStringLiteral("Buy the song, paste the lyrics, and Velmora makes it and adds it to "
                                              "your library"));
    QPushButton* remove = button(QStringLiteral("Remove from list"), &WantedDialog::_remove);
    QPushButton* exp = button(QStringLiteral("Export..."), &WantedDialog::export_list);

    // The buttons have no parent until a layout takes them in, so the make button has to be
    // deleted by hand when it isn't offered.
    QList<QPushButton*> shown{add};
    if (song_maker::available(settings))
        shown << make;
    else
        make->deleteLater();
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setAutoDefault(false);
    window_guard().connect(close, &QPushButton::clicked, this, "accept", &QDialog::accept);
    shown << studio << remove << exp << close;
    // One row where the screen has room for it, else as many as it takes (on a laptop at a large
    // text size one row was wider than the screen and Close stood past its edge); Close stays last,
    // on the right.
    ensurePolished();
    const QScreen* scr = win_ ? win_->screen() : screen();
    // Without a screen to measure, the limit is so large that everything stays in one row.
    const int room = scr ? scr->availableGeometry().width() - 60 : std::numeric_limits<int>::max();
    auto* row = new QHBoxLayout;
    lay->addLayout(row);
    int used = 0;
    for (QPushButton* b : shown) {
        const int w = b->sizeHint().width() + std::max(0, row->spacing());
        // With room for 900, 850 used and a button of 120, the sum 970 starts a new row. The test
        // for `used` keeps a button wider than the room from leaving an empty row before it.
        if (used > 0 && used + w > room) {
            row = new QHBoxLayout;
            lay->addLayout(row);
            used = 0;
        }
        // The stretch goes in just before Close and pushes it to the right, also when Close has a
        // row to itself.
        if (b == close) row->addStretch();
        row->addWidget(b);
        used += w;
    }

    reload();
}

// Defined here, where WantedCheck is a complete type, as deleting `_check` requires.
WantedDialog::~WantedDialog() = default;

void WantedDialog::reload() {
    struct Row {
        qint64 id;
        QString artist, title, last_at, singers;
        qint64 asked;
    };
    QList<Row> rows;
    db::guarded([&] {
        SQLite::Statement q(con,
                            "SELECT id, artist, title, asked, last_at, singers FROM wanted WHERE done=0 "
                            "ORDER BY asked DESC, last_at DESC");
        while (q.executeStep())
            rows.push_back({q.getColumn(0).getInt64(), db::text(q.getColumn(1)), db::text(q.getColumn(2)),
                            db::text(q.getColumn(4)), db::text(q.getColumn(5)), q.getColumn(3).getInt64()});
    });

    // Raised even when the new list is empty, so that late answers to the previous list no longer
    // match.
    ++_gen;
    _row_of.clear();
    table->setRowCount(int(rows.size()));
    QList<WantedLookup> lookups;
    for (int i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        // Every row starts as "Not yet", so a mark from before the reload is gone until the new
        // answer arrives.
        const QString cells[] = {r.artist, r.title, QString::number(r.asked), r.last_at, r.singers, NOT_YET};
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // The id is put on each cell, so a selection can be traced to its row from whichever
            // cell is looked at.
            item->setData(Qt::UserRole, r.id);
            if (c == 2) item->setTextAlignment(Qt::AlignCenter);
            // The table owns the item and deletes the one that stood there before.
            table->setItem(i, c, item);
        }
        // Answers name an id, not a row. The map holds as long as the rows keep the order they
        // were filled in.
        _row_of.insert(r.id, i);
        lookups.push_back({r.id, r.artist + QLatin1Char(' ') + r.title});
    }

    // No checker is created for an empty list.
    if (lookups.isEmpty()) return;
    const QString file = database_file(con);
    if (file.isEmpty()) {
        // A database without a file cannot be opened twice: test here.
        for (const auto& [id, text] : lookups) _set_status(_row_of.value(id), in_library(con, text));
        return;
    }
    if (!_check && !_check_tried) {
        // Set before the attempt, so a checker that couldn't be made isn't tried again at each
        // reload. The rows then stay at "Not yet".
        _check_tried = true;
        try {
            _check = std::make_unique<WantedCheck>(file);
            window_guard().connect(_check.get(), &WantedCheck::checked, this, "_checked",
                                   [this](int gen, qint64 id, bool found) { _checked(gen, id, found); });
        } catch (...) {
            threads::excepthook(std::current_exception());
        }
    }
    // The checker is connected before the first post, so no answer can come too early. Later
    // reloads use the same one.
    if (_check) _check->post(_gen, lookups);
}

void WantedDialog::_checked(int gen, qint64 id, bool found) {
    // The same id may be in the new list too, so the generation is what tells a stale answer from
    // a current one.
    if (gen != _gen) return;
    auto it = _row_of.constFind(id);
    if (it != _row_of.constEnd()) _set_status(*it, found);
}

void WantedDialog::_set_status(int row, bool found) {
    QTableWidgetItem* item = table->item(row, 5);
    if (!item) return;
    item->setText(found ? IN_LIBRARY : NOT_YET);
    // The colour is set only for a match. Otherwise an empty variant removes it, and the text goes
    // back to the view's normal colour.
    if (found)
        item->setForeground(IN_LIBRARY_COLOR);
    else
        item->setData(Qt::ForegroundRole, QVariant());
}

QList<qint64> WantedDialog::selected() {
    // Selecting a row yields one item per cell, so the set reduces them to one id. It also sorts:
    // the first id returned is the lowest selected, not the topmost row on screen.
    std::set<qint64> ids;
    for (QTableWidgetItem* item : table->selectedItems()) {
        bool ok = false;
        const qint64 id = item->data(Qt::UserRole).toLongLong(&ok);
        if (ok) ids.insert(id);
    }
    return QList<qint64>(ids.begin(), ids.end());
}

void WantedDialog::add_wanted() {
    AddWantedDialog dlg(this);
    if (dlg.exec() != QDialog::Accepted) return;
    // The dialog is closed by now but still in scope, so its fields can be read.
    run_change(status, lcWantedList(),
               [&] { songbook::add_wanted(con, dlg.artist->text(), dlg.title->text(), dlg.singer->text().trimmed()); });
    reload();
}

void WantedDialog::_studio() {
    const QList<qint64> ids = selected();
    // Without a selection the clipboard is left alone and only the page is opened.
    if (!ids.isEmpty()) {
        QString artist, title;
        db::guarded([&] {
            SQLite::Statement q(con, "SELECT artist, title FROM wanted WHERE id=?");
            db::bind_all(q, ids.first());
            if (q.executeStep()) {
                artist = db::text(q.getColumn(0));
                title = db::text(q.getColumn(1));
            }
        });
        // If the row is no longer there, both names are empty and so is the copied text.
        QApplication::clipboard()->setText(strip_blank_dash(artist + QStringLiteral(" - ") + title));
        // The cast gives null both when there is no host window and when the host takes no status
        // messages.
        if (auto* target = dynamic_cast<StatusTarget*>(win))
            target->status(QStringLiteral("Copied the song name. Paste it into Velmora Studio."));
    }
    QDesktopServices::openUrl(QUrl(STUDIO_URL));
}

void WantedDialog::_make_here() {
    const QList<qint64> ids = selected();
    QString artist, title, singer;
    if (!ids.isEmpty()) {
        QString singers;
        db::guarded([&] {
            SQLite::Statement q(con, "SELECT artist, title, singers FROM wanted WHERE id=?");
            db::bind_all(q, ids.first());
            if (q.executeStep()) {
                artist = db::text(q.getColumn(0));
                title = db::text(q.getColumn(1));
                singers = db::text(q.getColumn(2));
            }
        });
        QStringList names;
        // The names are stored joined by ", ". From "A, B" the last one, "B", is handed on as the
        // singer; an empty column leaves the singer empty.
        for (const QString& n : singers.split(QStringLiteral(", ")))
            if (!n.isEmpty()) names << n;
        if (!names.isEmpty()) singer = names.last();
    }
    // By this point all that the next dialog needs is in local variables.
    accept();
    // The make-a-song dialog opens from the event loop, once this window's modal run is over,
    // over the host window rather than this closed one.
    QPointer<QWidget> host(win);
    // The call needs a context object even when there is no host window; the application then
    // serves as one.
    QObject* context = win ? static_cast<QObject*>(win) : static_cast<QObject*>(qApp);
    // Everything is captured by value and `this` is left out, since this dialog may be gone when
    // the call runs. `host` turns null if the window is destroyed first.
    window_guard().later(0, context, "_make_here", [host, fn = make_dialog, artist, title, singer] {
                           if (fn) fn(host.data(), artist, title, singer);
                       });
}

void WantedDialog::_remove() {
    const QList<qint64> ids = selected();
    if (ids.isEmpty()) return;
    run_change(status, lcWantedList(), [&] {
        // One transaction for the whole selection, so a failure midway doesn't leave only part of
        // it removed.
        db::Transaction tx(con);
        // The row stays in the table; done=1 only hides it from the list and from the export.
        for (qint64 id : ids) db::exec(con, "UPDATE wanted SET done=1 WHERE id=?", id);
        tx.commit();
    });
    reload();
}

void WantedDialog::export_list() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export list"),
                                                      QStringLiteral("songs-we-didnt-have.csv"),
                                                      QStringLiteral("CSV (*.csv)"), nullptr,
                                                      QFileDialog::DontUseNativeDialog);
    // The path is empty when the file dialog was cancelled.
    if (path.isEmpty()) return;
    // Writes every row that isn't done, whatever is selected, reading them afresh from the
    // database.
    write_wanted_csv(con, path);
}

}  // namespace velmora::ui::library_tools

#include "moc_wanted_dialog.cpp"

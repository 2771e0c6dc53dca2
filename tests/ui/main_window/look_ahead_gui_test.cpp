// The host window's look-ahead over a real show database: the NEXT UP label, tonight's singer
// names, the next-song file check on real files (announced once, a tick during a check, a web
// address), the Requests button and the intake's not-connected and download-error records, a
// key from a request note, the inbox reused, and the link dialog refusing a link.

#include "tests/support/probes.h"
#include "tests/support/host_window.h"
#include "tests/support/https_server.h"
#include "tests/support/modal.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/config/settings.h"
#include "velmora/db/showdb.h"
#include "velmora/requests/sheet_fetch.h"
#include "velmora/requests/tables.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/show/audience_texts.h"
#include "velmora/ui/main_window/show/host_logic_look_ahead.h"
#include "velmora/ui/main_window/show/next_song_check.h"
#include "velmora/ui/main_window/show/queue_control.h"
#include "velmora/ui/main_window/admin/sheet_requests.h"
#include "velmora/ui/requests_inbox/link_dialog.h"
#include "velmora/ui/requests_inbox/requests_dialog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <mutex>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::MainWindow;

namespace {

// Collects the log texts written while it lives.
class LogLines {
public:
    // The sink holds this object's address and runs for whatever is logged from now on, so a test
    // has to create LogLines before the step whose log lines it wants to count.
    LogLines() {
        _id = log::add_sink([this](const log::Record& r) {
            // Held here and in count(), so a record written on another thread can't change the
            // list while it is being searched.
            std::lock_guard lock(_mu);
            _lines << r.text;
        });
    }
    // Must happen before the members go: a sink left registered would write into a destroyed list.
    ~LogLines() { log::remove_sink(_id); }
    // Counts records, not occurrences: a record that holds the part twice still adds one. The
    // match is case-sensitive and may sit anywhere in the text.
    int count(const QString& part) {
        std::lock_guard lock(_mu);
        int n = 0;
        for (const QString& l : _lines) n += l.contains(part) ? 1 : 0;
        return n;
    }

private:
    // Handle from add_sink, kept because remove_sink needs it.
    int _id = 0;
    std::mutex _mu;
    QStringList _lines;
};

// Writes size bytes of 'x', so the result is no real media file and stands for a song by its path
// and size alone. A failed open marks the test as failed but still returns the path, because
// EXPECT_TRUE does not stop the function.
QString write_file(const QString& path, qsizetype size) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
    return path;
}

// The path is taken as given, without a look at the disk, so a test can queue a song that does not
// exist. The default length of 200 s can be replaced, for instance by 301 for the long-song mark.
db::SongRecord song(const QString& path, const QString& title, std::optional<double> d = 200.0) {
    db::SongRecord s;
    s.path = path;
    s.artist = QStringLiteral("Band");
    s.title = title;
    s.duration = d;
    return s;
}

}  // namespace

TEST(LookAheadWindow, NextUpLabelAndTonightsNames) {
    test::HostWindow host;
    MainWindow& w = host.window();
    test::probe(w).audience_texts().refresh_next_up();
    EXPECT_EQ(test::probe(w).widgets().next_up.lbl_next->text(), QStringLiteral("<b>NEXT UP</b><br><br>No singers in the rotation yet."));
    // As rich text the label would read a raw & or < as markup, which is why the names below must
    // arrive escaped.
    EXPECT_EQ(test::probe(w).widgets().next_up.lbl_next->textFormat(), Qt::RichText);
    EXPECT_TRUE(w.singer_names_tonight().isEmpty());

    const qint64 a = *host.show().add_singer(QStringLiteral("Sam & Co"));
    // Name and title carry the characters that need escaping. 301 s is 5 min 1 s, enough to bring
    // the long-song mark. The file does not exist, and the label gets its text from the queue row
    // all the same.
    host.show().add_song(a, song(QStringLiteral("/nowhere/a.mp3"), QStringLiteral("<Jolene>"), 301.0));
    test::probe(w).audience_texts().refresh_next_up();
    EXPECT_TRUE(test::probe(w).widgets().next_up.lbl_next->text().contains(QStringLiteral("Sam &amp; Co")));
    EXPECT_TRUE(test::probe(w).widgets().next_up.lbl_next->text().contains(QStringLiteral("&lt;Jolene&gt;")));
    EXPECT_TRUE(test::probe(w).widgets().next_up.lbl_next->text().contains(QStringLiteral("Long song!")));
    // The length stays available as a plain number next to the label's text, exactly as it was
    // queued.
    EXPECT_EQ(test::probe(w).next_song_check().next_duration(), 301.0);

    // Display names in rotation order, singers on a break included.
    host.show().add_singer(QStringLiteral("Al"));
    // Al has no song queued and is listed all the same. The names come back as typed: the & that
    // was escaped for the label is plain here.
    EXPECT_EQ(w.singer_names_tonight(), (QStringList{QStringLiteral("Sam & Co"), QStringLiteral("Al")}));
}

TEST(LookAheadWindow, NextSongCheckRecordsOnceAndClearsForAWebAddress) {
    test::HostWindow host(QByteArray(R"({"skip_silent_start": false})"));
    MainWindow& w = host.window();
    LogLines logs;
    // 1023 bytes is one short of 1 KiB and gets the "empty or broken" text below, although the
    // file exists and can be read. The 4096-byte files in the following tests pass.
    const QString small = write_file(QDir(host.folder()).filePath(QStringLiteral("small.mp3")), 1023);
    const qint64 sid = *host.show().add_singer(QStringLiteral("Ann"));
    const qint64 qid = host.show().add_song(sid, song(small, QStringLiteral("Tiny")));

    test::probe(w).next_song_check().check_next_song();
    // The flag is up as soon as the call returns, while the result comes later. That makes the
    // flag usable further down as proof that a call started no check.
    EXPECT_TRUE(test::probe(test::probe(w).next_song_check()).next_checking());
    test::probe(w).next_song_check().check_next_song();  // a tick during a check does nothing
    // Waits for both the end of the check and a stored problem, so the lines below can read the
    // optional without testing it again.
    ASSERT_TRUE(test::wait_until([&] { return !test::probe(test::probe(w).next_song_check()).next_checking() && test::probe(w).next_song_check().next_problem().has_value(); }));
    const QString broken =
        QStringLiteral("The song file for the next singer is empty or broken - pick another version");
    // The problem is stored with the id of its queue row, which ties it to this one entry and not
    // just to whichever song is next.
    EXPECT_EQ(*test::probe(w).next_song_check().next_problem(), std::pair(qid, broken));
    EXPECT_TRUE(test::probe(w).widgets().next_up.lbl_next->text().contains(broken));
    // The status bar names the singer and the song, while the label shows the problem text under a
    // singer it already names.
    EXPECT_EQ(w.statusBar()->currentMessage(),
              QStringLiteral("\u26A0 Next up: Ann's song 'Tiny' - ") + broken);
    // The same row and path are not checked again.
    test::probe(w).next_song_check().check_next_song();
    // A started check would have raised the flag inside the call, as the first one did. Down at
    // this point means the call returned without starting anything.
    EXPECT_FALSE(test::probe(test::probe(w).next_song_check()).next_checking());
    // Three calls have been made by now: the first, the one during the check and the repeat. One
    // log line shows that neither of the others announced the song again.
    EXPECT_EQ(logs.count(QStringLiteral("Next song check: Ann's 'Tiny'")), 1);

    // A web address is never checked and clears the shown problem.
    host.db().con().exec(QStringLiteral("UPDATE queue SET path='https://example.invalid/x' WHERE id=%1")
                             .arg(qid)
                             .toStdString());
    // The row id is unchanged and the path is new, so this is not the "already checked" case from
    // above. The problem is gone when the call returns, which is why no wait follows.
    test::probe(w).next_song_check().check_next_song();
    EXPECT_FALSE(test::probe(test::probe(w).next_song_check()).next_checking());
    EXPECT_FALSE(test::probe(w).next_song_check().next_problem().has_value());
    EXPECT_FALSE(test::probe(w).widgets().next_up.lbl_next->text().contains(broken));
}

TEST(LookAheadWindow, NextSongCheckMissingFileIsNotFound) {
    test::HostWindow host(QByteArray(R"({"skip_silent_start": false})"));
    MainWindow& w = host.window();
    const qint64 sid = *host.show().add_singer(QStringLiteral("Bo"));
    // The path lies in the host's own temporary folder and no file is written there, so the check
    // meets a missing file and not a missing folder.
    const qint64 qid = host.show().add_song(sid, song(QDir(host.folder()).filePath("gone.mp3"), QStringLiteral("Gone")));
    test::probe(w).next_song_check().check_next_song();
    ASSERT_TRUE(test::wait_until([&] { return !test::probe(test::probe(w).next_song_check()).next_checking() && test::probe(w).next_song_check().next_problem().has_value(); }));
    // A missing file has its own text, different from the "empty or broken" one that a file of
    // 1023 bytes gets.
    EXPECT_EQ(*test::probe(w).next_song_check().next_problem(), std::pair(qid, QString::fromLatin1(ui::host_logic::NOT_FOUND_PROBLEM)));

    // A good file that replaces it is a new key: checked again and the problem goes.
    const QString good = write_file(QDir(host.folder()).filePath(QStringLiteral("good.mp3")), 4096);
    // The key is the pair of row id and path. The id stays and the path changes, so the pair
    // differs from the one that was checked and the next call starts a new check.
    host.db().con().exec(QStringLiteral("UPDATE queue SET path='%1' WHERE id=%2").arg(good).arg(qid).toStdString());
    test::probe(w).next_song_check().check_next_song();
    // This waits for the flag alone, because a good file leaves no problem to wait for. That would
    // also be true if no check had started, so the key compared below is what shows that the good
    // file was the one checked.
    ASSERT_TRUE(test::wait_until([&] { return !test::probe(test::probe(w).next_song_check()).next_checking(); }));
    EXPECT_FALSE(test::probe(w).next_song_check().next_problem().has_value());
    EXPECT_EQ(test::probe(test::probe(w).next_song_check()).next_checked(), (ui::NextCheckKey{qid, good}));
}

// The next singer's song is on a library folder that goes away (a stick pulled) after its check
// passed: the watcher's report alone brings the NEXT UP warning, with no Next pressed and no
// tick of the 8 s check.
TEST(LookAheadWindow, AQueuedSongWhoseFolderGoesAwayIsWarnedAboutAtOnce) {
    test::HostWindow host(QByteArray(R"({"skip_silent_start": false})"));
    MainWindow& w = host.window();
    const QString stick = QDir(host.folder()).filePath(QStringLiteral("Stick"));
    ASSERT_TRUE(QDir().mkpath(stick));
    const QString path = write_file(stick + QStringLiteral("/Band - Here.mp3"), 4096);
    // The folder list has to be in the settings before the watchers restart, and the folder has to
    // exist by then, so that the new watch covers it.
    host.settings().set("library_folders", json::Json::array({stick.toStdString()}));
    host.library().restart_watchers();
    const qint64 sid = *host.show().add_singer(QStringLiteral("Cy"));
    const qint64 qid = host.show().add_song(sid, song(path, QStringLiteral("Here")));
    test::probe(w).next_song_check().check_next_song();
    // The checked key marks the end of a check for this exact row and path. Waiting for it makes
    // sure that the first check has passed before the folder is removed.
    ASSERT_TRUE(test::wait_until([&] { return test::probe(test::probe(w).next_song_check()).next_checked() == ui::NextCheckKey{qid, path}; }));
    // With no problem at this point, the one awaited below can only stem from the folder's
    // removal.
    ASSERT_FALSE(test::probe(w).next_song_check().next_problem().has_value());

    // Row and path stay the same, a pair that check_next_song by itself would skip as already
    // checked. The warning therefore depends on the watcher's report getting past that rule.
    ASSERT_TRUE(QDir(stick).removeRecursively());
    ASSERT_TRUE(test::wait_until([&] { return test::probe(w).next_song_check().next_problem().has_value(); }));
    EXPECT_EQ(*test::probe(w).next_song_check().next_problem(), std::pair(qid, QString::fromLatin1(ui::host_logic::NOT_FOUND_PROBLEM)));
    EXPECT_TRUE(test::probe(w).widgets().next_up.lbl_next->text().contains(QString::fromLatin1(ui::host_logic::NOT_FOUND_PROBLEM)));
}

TEST(LookAheadWindow, RequestsButtonAndIntakeRecords) {
    // A form address is set but no requests_url, which is the not-connected state: requests could
    // be sent in, but there is no sheet to read them from.
    test::HostWindow host(QByteArray(R"({"songbook_form_url": "https://forms.example.invalid/f"})"));
    MainWindow& w = host.window();
    LogLines logs;
    w.update_requests_badge();
    EXPECT_EQ(test::probe(w).widgets().requests.btn_requests->text(), QStringLiteral("\u26A0 Requests"));
    EXPECT_FALSE(test::probe(w).widgets().requests.btn_requests->toolTip().isEmpty());

    // The not-connected warning is recorded and shown once.
    w.poll_requests();
    EXPECT_EQ(test::probe(w).sheet_requests().request_links().sheet_error, QString::fromLatin1(ui::host_logic::FORM_NOT_CONNECTED));
    EXPECT_EQ(w.statusBar()->currentMessage(),
              QStringLiteral("\u26A0 ") + QString::fromLatin1(ui::host_logic::FORM_NOT_CONNECTED));
    // Emptied so that a second showing of the same warning could be told from the first one still
    // standing there.
    w.statusBar()->clearMessage();
    w.poll_requests();
    EXPECT_TRUE(w.statusBar()->currentMessage().isEmpty());

    // Download errors: cut at 120 characters, the same one logged once.
    host.settings().set("requests_url", "http://127.0.0.1:9/sheets.velmoraforms.invalid/spreadsheets/d/x/pubhtml");
    // Derived from the stored link, so the results handed in below belong to the link that is in
    // the settings now. They are passed straight to the handler, without a download.
    const QString url = requests::csv_url(json::to_qstring(host.settings().get("requests_url")));
    const QString long_err(130, QLatin1Char('e'));
    test::probe(w).sheet_requests().on_requests_fetched(QString(), long_err, url);
    test::probe(w).sheet_requests().on_requests_fetched(QString(), long_err, url);
    // 130 characters are cut to the first 117 plus three dots, which makes 120.
    EXPECT_EQ(test::probe(w).sheet_requests().request_links().sheet_error, QString(117, QLatin1Char('e')) + QStringLiteral("..."));
    // The log keeps the full 130 characters, so the search uses the uncut text. Two identical
    // results give one line.
    EXPECT_EQ(logs.count(QStringLiteral("requests fetch failed: ") + long_err), 1);
    const QString err119(119, QLatin1Char('f'));
    test::probe(w).sheet_requests().on_requests_fetched(QString(), err119, url);
    // 119 characters fit the limit and are stored whole, without dots.
    EXPECT_EQ(test::probe(w).sheet_requests().request_links().sheet_error, err119);
    // An error is on record, yet the button has lost its warning sign: the sign stands for a
    // missing link, not for a failed download.
    EXPECT_EQ(test::probe(w).widgets().requests.btn_requests->text(), QStringLiteral("\U0001F4E5 Requests"));
    EXPECT_TRUE(test::probe(w).widgets().requests.btn_requests->styleSheet().isEmpty());

    // Waiting requests show as a count on red.
    requests::pending(host.db().con());  // makes the request tables
    // Written past the intake, so the window does not hear of the rows until requests_updated is
    // called.
    host.db().con().exec("INSERT INTO form_requests (ts, raw, name, query, note, status, got_at) VALUES "
                         "('t1','r1','Sam','wagon wheel','', 'new', 0), ('t2','r2','Al','jolene','','new',0)");
    test::probe(w).sheet_requests().requests_updated();
    EXPECT_EQ(test::probe(w).widgets().requests.btn_requests->text(), QStringLiteral("\U0001F4E5 Requests (2)"));
    EXPECT_FALSE(test::probe(w).widgets().requests.btn_requests->styleSheet().isEmpty());

    // The inbox opens once and is reused; a visible inbox lists what arrived since.
    test::probe(w).sheet_requests().open_requests();
    using ui::requests_inbox::RequestsDialog;
    // The inbox is found as a child of the main window, so the same search further down can show
    // whether a second one was made.
    RequestsDialog* first = w.findChild<RequestsDialog*>();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->table->rowCount(), 2);
    test::probe(w).sheet_requests().open_requests();
    // Comparing the whole list covers two things at once: there is one dialog, and it is the same
    // object as before.
    EXPECT_EQ(w.findChildren<RequestsDialog*>(), QList<RequestsDialog*>{first});
    host.db().con().exec("INSERT INTO form_requests (ts, raw, name, query, note, status, got_at) VALUES "
                         "('t3','r3','Bo','crown','', 'new', 0)");
    // The open table does not follow the database by itself. The third row appears once
    // requests_updated has run.
    EXPECT_EQ(first->table->rowCount(), 2);
    test::probe(w).sheet_requests().requests_updated();
    EXPECT_EQ(first->table->rowCount(), 3);
}

TEST(LookAheadWindow, KeyFromNoteAndRefusedLink) {
    test::HostWindow host;
    MainWindow& w = host.window();
    const qint64 sid = *host.show().add_singer(QStringLiteral("Cy"));
    // Clears whatever adding the singer may have shown, so the empty check below speaks for the
    // key call alone.
    w.statusBar()->clearMessage();
    test::probe(w).queue_control().apply_key_to_last(sid, -2);  // empty queue: nothing
    EXPECT_TRUE(w.statusBar()->currentMessage().isEmpty()) << w.statusBar()->currentMessage().toStdString();
    host.show().add_song(sid, song(QStringLiteral("/x/1.mp3"), QStringLiteral("One")));
    const qint64 last = host.show().add_song(sid, song(QStringLiteral("/x/2.mp3"), QStringLiteral("Two")));
    test::probe(w).queue_control().apply_key_to_last(sid, -2);
    EXPECT_EQ(host.db().queue(sid).back().id, last);
    // The key goes to the row at the end of the singer's queue, here the second song. The first
    // keeps 0, so a note meant for the newest request does not alter songs queued earlier.
    EXPECT_EQ(host.db().queue(sid).back().key, -2);
    EXPECT_EQ(host.db().queue(sid).front().key, 0);
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Key set to -2 for Cy's song (from their note)"));

    // A link that is not a sheet is refused; the inbox stays closed and nothing is stored.
    test::answer_modal<ui::LinkDialog>([](ui::LinkDialog* d) {
        d->edit->setText(QStringLiteral("  https://example.invalid/not-a-sheet  "));
        test::answer_modal<QMessageBox>([](QMessageBox* box) { box->accept(); });
        d->accept();
    });
    test::probe(w).sheet_requests().open_requests();
    EXPECT_EQ(w.findChild<ui::requests_inbox::RequestsDialog*>(), nullptr);
    EXPECT_TRUE(json::to_qstring(host.settings().get("requests_url", "")).isEmpty());
    // Cancelled: nothing changes either.
    test::answer_modal<ui::LinkDialog>([](ui::LinkDialog* d) { d->reject(); });
    // False means that no link was set up. Disconnecting returns false as well, as the last test
    // shows, so the result alone does not tell the two apart.
    EXPECT_FALSE(w.setup_requests());
}

namespace {

// Ages are counted back from the current local time because the first connect judges rows by the
// clock; fixed times would soon all be too old. For example, 300 minutes gives -18000 s, five
// hours ago. Month, day and hour have no leading zero.
QString stamp(int minutes_ago) {
    return QDateTime::currentDateTime().addSecs(-60LL * minutes_ago).toString(QStringLiteral("M/d/yyyy H:mm:ss"));
}

}  // namespace

TEST(LookAheadWindow, SheetIntakeAgainstALocalServer) {
    test::HttpsServer server(false, true);
    ASSERT_TRUE(server.ok());
    const QString head = QStringLiteral("Timestamp,Your name and song,Anything else?\r\n");
    // The first row is 5 hours old and the second 30 minutes, one on each side of the 3-hour
    // limit. Each row ends in an empty note. The string grows later, as a sheet does when new
    // answers are added at its end.
    QString rows = QStringLiteral("%1,Old - Wagon Wheel,\r\n%2,Sam - Jolene,\r\n").arg(stamp(5 * 60), stamp(30));
    // Replaces the reply for the fetches that follow, so each step sets the sheet's content first
    // and polls afterwards. The type can be changed to pass off a web page as the answer.
    const auto serve = [&](const QString& body, const QByteArray& type = "text/csv; charset=utf-8") {
        test::Reply reply = test::Reply::with(200, body.toUtf8());
        reply.content_type = type;
        server.set_fallback(reply);
    };
    serve(head + rows);

    test::HostWindow host;
    MainWindow& w = host.window();
    // The link leads to the local server and carries the sheet's address as its path.
    host.settings().set("requests_url",
                        (server.url() + QStringLiteral("/sheets.velmoraforms.invalid/spreadsheets/d/e/K/pubhtml")).toStdString());
    // The number of sheet rows already dealt with, with -1 while nothing has been counted. Rows
    // that were too old to store count as well.
    const auto seen = [&] { return host.settings().get("requests_rows_seen", -1).get<int>(); };

    // A first connect takes only the rows of the last 3 hours.
    w.poll_requests();
    // Both rows are counted though one is stored, so the old one does not come up again at the
    // next poll. The flag is waited for too, since matching has to be over before the stored
    // requests are looked at.
    ASSERT_TRUE(test::wait_until([&] { return seen() == 2 && !test::probe(test::probe(w).sheet_requests()).req_matching(); }));
    ASSERT_EQ(requests::pending(host.db().con()).size(), 1);
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("\U0001F4E5 1 new request: Sam - Jolene"));
    EXPECT_GT(test::probe(w).sheet_requests().request_links().sheet_last_ok, 0.0);
    EXPECT_EQ(test::probe(w).widgets().requests.btn_requests->text(), QStringLiteral("\U0001F4E5 Requests (1)"));

    // Later polls take only the new rows.
    rows += QStringLiteral("%1,Al - Wagon Wheel,\r\n%2,Bo - Jolene,\r\n").arg(stamp(2), stamp(1));
    // The count of 2 says where to go on: rows three and four are new, the first two are passed
    // over. This relies on new rows being added at the end.
    serve(head + rows);
    w.poll_requests();
    ASSERT_TRUE(test::wait_until([&] { return seen() == 4 && !test::probe(test::probe(w).sheet_requests()).req_matching(); }));
    // One from the first connect plus two from this poll.
    EXPECT_EQ(requests::pending(host.db().con()).size(), 3);
    // The message starts with Bo, the last row of the sheet, so the newest request is named first.
    EXPECT_TRUE(w.statusBar()->currentMessage().startsWith(QStringLiteral("\U0001F4E5 2 new requests: Bo - ")));

    // A web page instead of the sheet is recorded, not stored, and the count stays.
    serve(QStringLiteral("<html><body>Sign in</body></html>"), "text/html");
    w.poll_requests();
    // The count does not move for a bad answer, so the recorded error is the sign that the poll
    // has finished.
    ASSERT_TRUE(test::wait_until([&] { return !test::probe(w).sheet_requests().request_links().sheet_error.isEmpty(); }));
    EXPECT_TRUE(
        test::probe(w).sheet_requests().request_links().sheet_error.startsWith(QStringLiteral("That link isn't a published sheet.")));
    EXPECT_EQ(seen(), 4);

    // A batch whose starting count no longer matches (the link changed meanwhile) is dropped.
    test::probe(test::probe(w).sheet_requests()).set_req_matching(true);
    // Neither 9 nor 1 is the stored count of 4, so this batch does not fit the sheet's present
    // state. The flag must still come down, though nothing is stored.
    test::probe(w).sheet_requests().on_requests_prepared(QVariant(), 9, 1, QString());
    EXPECT_FALSE(test::probe(test::probe(w).sheet_requests()).req_matching());
    EXPECT_EQ(seen(), 4);

    // A shrunk sheet moves the count down and stores nothing.
    serve(head + QStringLiteral("%1,Cy - Jolene,\r\n").arg(stamp(1)));
    w.poll_requests();
    ASSERT_TRUE(test::wait_until([&] { return seen() == 1 && !test::probe(test::probe(w).sheet_requests()).req_matching(); }));
    EXPECT_EQ(requests::pending(host.db().con()).size(), 3);
    // A readable sheet clears the error left by the web page, even though this poll stored
    // nothing.
    EXPECT_TRUE(test::probe(w).sheet_requests().request_links().sheet_error.isEmpty());
}

TEST(LookAheadWindow, LinkSetupConnectsKeepsTheCountForTheSameLinkAndDisconnects) {
    test::HttpsServer server(false, true);
    ASSERT_TRUE(server.ok());
    // A heading without answers, so a finished first poll gives a count of 0, which can be told
    // from the -1 of a new link.
    test::Reply reply = test::Reply::with(200, QByteArray("Timestamp,Your name and song\r\n"));
    reply.content_type = "text/csv";
    server.set_fallback(reply);
    test::HostWindow host(QByteArray(R"({"songbook_form_url": "https://forms.example.invalid/f"})"));
    MainWindow& w = host.window();
    const QString link = server.url() + QStringLiteral("/spreadsheets/d/e/K/pubhtml");
    // Types a link and confirms it. The answer is set up first because setup_requests does not
    // return while the dialog is open; its result is passed on, true for a link that was taken.
    const auto enter = [&](const QString& text) {
        test::answer_modal<ui::LinkDialog>([text](ui::LinkDialog* d) {
            d->edit->setText(text);
            d->accept();
        });
        return w.setup_requests();
    };

    // An old error is planted so that it can be seen whether connecting clears it.
    test::probe(test::probe(w).sheet_requests()).set_requests_error(QStringLiteral("old"));
    EXPECT_TRUE(enter(QStringLiteral("  ") + link + QStringLiteral(" ")));
    EXPECT_EQ(json::to_qstring(host.settings().get("requests_url", "")), link);
    // Read before the test waits for anything: a new link starts at -1, and the first finished
    // poll turns that into 0.
    EXPECT_EQ(host.settings().get("requests_rows_seen", 0).get<int>(), -1);
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Connected - checking your Google Form for requests..."));
    EXPECT_TRUE(server.wait_for_requests(1));
    EXPECT_EQ(test::probe(w).widgets().requests.btn_requests->text(), QStringLiteral("\U0001F4E5 Requests"));

    // The same link again keeps the count and clears the state (once the first poll is stored).
    ASSERT_TRUE(test::wait_until([&] { return host.settings().get("requests_rows_seen", -1).get<int>() == 0; }));
    // The served sheet has no rows and could not give 5, so finding 5 afterwards means the count
    // was kept and not worked out again.
    host.settings().set("requests_rows_seen", 5);
    test::probe(test::probe(w).sheet_requests()).set_requests_error(QStringLiteral("old"));
    EXPECT_TRUE(enter(link));
    // Checked straight after the call, because a finished poll of the empty sheet would move 5
    // down, as the shrunk sheet does in the test above.
    EXPECT_EQ(host.settings().get("requests_rows_seen", 0).get<int>(), 5);
    EXPECT_TRUE(test::probe(w).sheet_requests().request_links().sheet_error.isEmpty());

    // Disconnect: link emptied, count reset, no poll, the not-connected look.
    ASSERT_TRUE(test::wait_until([&] { return !test::probe(test::probe(w).sheet_requests()).req_matching(); }));
    test::answer_modal<ui::LinkDialog>([](ui::LinkDialog* d) { d->btn_off->click(); });
    EXPECT_FALSE(w.setup_requests());
    EXPECT_TRUE(json::to_qstring(host.settings().get("requests_url", "")).isEmpty());
    // Back to -1 and not 0, so a link entered later is treated as a first connect again.
    EXPECT_EQ(host.settings().get("requests_rows_seen", 0).get<int>(), -1);
    // The form address is still set while the link is gone, the same state in which the button
    // test above starts.
    EXPECT_EQ(test::probe(w).widgets().requests.btn_requests->text(), QStringLiteral("\u26A0 Requests"));
}
}  // namespace VELMORA_UNITY_ID

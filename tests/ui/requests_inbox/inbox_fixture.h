/*
 * Builds a host window and show database for each test and leaves the inbox closed until open() is
 * called, so rows stored before that are there when it loads. Helpers that read the table or the
 * panel go through dlg and need open() first, and so does listen(), which hooks the dialog's
 * worker. Library searches are answered later through the event loop, so a test waits on settled()
 * before it reads matches.
 */
#pragma once
// The Requests Inbox over the host window as start-up makes it: a real show database with a
// few library songs, requests stored as the intake stores them, and helpers to read the list.

#include "velmora/ui/requests_inbox/requests_dialog.h"

#include "tests/support/host_window.h"
#include "tests/support/show_db.h"
#include "tests/support/songs.h"
#include "tests/support/wait.h"
#include "velmora/db/song_records.h"
#include "velmora/db/sql.h"
#include "velmora/requests/tables.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/main_window.h"

#include <QBrush>
#include <QHash>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace inbox_test {

using namespace velmora;
using ui::requests_inbox::RequestsDialog;

// With a sheet link in the settings the inbox starts out connected, not asking for a form.
constexpr const char* SHEET = R"({"requests_url": "https://docs.google.com/spreadsheets/d/e/X/pubhtml"})";

class Inbox : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<test::HostWindow>(QByteArray(SHEET));
        requests::ensure_table(con());
        test::insert_songs(con(), {
            {"Ironvale", "Fade To Black", "SC8123-05", "", "/k/fade.cdg", 200.0},
            {"Juno Reed", "Crown", "", "", "/k/crown.cdg", 180.0},
            {"Nora Wells", "Wagon Wheel", "", "", "/k/wagon.cdg", 240.0},
        });
    }
    // The dialog goes first because it was created with the host's window as its parent and must
    // not outlive it.
    void TearDown() override {
        dlg.reset();
        host.reset();
    }
    SQLite::Database& con() { return host->db().con(); }
    ui::MainWindow& win() { return host->window(); }

    // The stamp is stored as given, so a test may pass a plain label such as "t1" where the time
    // doesn't matter. Every request starts as 'new', the state that counts as waiting.
    qint64 add_request(const QString& ts, const QString& name, const QString& query, const QString& note = QString(),
                       const QString& phone = QString(), std::optional<qint64> phone_sid = std::nullopt) {
        db::exec(con(),
                 "INSERT INTO form_requests (ts, raw, name, query, note, status, got_at, phone, phone_sid) "
                 "VALUES (?, ?, ?, ?, ?, 'new', 0, ?, ?)",
                 ts, name + QStringLiteral(" - ") + query, name, query, note, phone, phone_sid);
        // Read at once on the same connection: another insert in between would change the id
        // returned.
        return con().getLastInsertRowid();
    }
    // Creates the dialog without showing it; tests that need real focus or shortcuts call show()
    // themselves.
    RequestsDialog& open() {
        dlg = std::make_unique<RequestsDialog>(&win());
        return *dlg;
    }
    // Counts the worker's answers per request from now on.
    void listen() {
        // The first answer for an id creates its entry at 0 and makes it 1, so an id missing from
        // the hash was not answered.
        QObject::connect(dlg->_matcher.get(), &requests::MatchWorker::done, &sink,
                         [this](int rid, const QList<requests::Match>&) { ++answers[rid]; });
    }
    // Every search answered (each answer redraws its own row).
    bool settled() {
        // Gives false when the wait runs out, so callers wrap it in an assertion.
        return test::wait_until([this] { return dlg->_looking.isEmpty(); });
    }
    // Real time passing, only as a pace between steps inside a delay the test must stay within.
    void idle(int ms) { QTest::qWait(ms); }
    QString cell(int row, int col) const {
        const QTableWidgetItem* it = dlg->table->item(row, col);
        return it ? it->text() : QStringLiteral("<none>");
    }
    // A null string means the cell has no colour of its own; otherwise the form is "#rrggbb" in
    // lower case.
    QString colour(int row, int col) const {
        const QTableWidgetItem* it = dlg->table->item(row, col);
        if (!it || it->foreground().style() == Qt::NoBrush) return QString();
        return it->foreground().color().name();
    }
    // The request id sits in the user data of column 0, so a row is found whatever its texts say;
    // -1 when the request is not listed.
    int row_of(qint64 rid) const {
        for (int r = 0; r < dlg->table->rowCount(); ++r)
            if (dlg->table->item(r, 0)->data(Qt::UserRole).toLongLong() == rid) return r;
        return -1;
    }
    qint64 singer(const QString& name) { return *host->show().add_singer(name); }
    // Singer 7 with n = 2 gets /q/7-0.cdg and /q/7-1.cdg, so different singers do not share a path
    // and set off the already-queued question.
    void queue(qint64 sid, int n) {
        for (int i = 0; i < n; ++i)
            host->show().add_song(sid, db::SongRecord{QStringLiteral("/q/%1-%2.cdg").arg(sid).arg(i),
                                                      QStringLiteral("A"), QStringLiteral("T%1").arg(i), {}, 100.0});
    }

    std::unique_ptr<test::HostWindow> host;
    std::unique_ptr<RequestsDialog> dlg;
    // Receiver for the connection made in listen(); a second listen() on the same dialog would
    // count each answer twice.
    QObject sink;
    QHash<int, int> answers;
};


}  // namespace inbox_test

using inbox_test::Inbox;

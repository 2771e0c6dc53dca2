// The sign-up sheet's requests on their own, over a real settings file, a real show database, a
// sheet served on 127.0.0.1 and a plain button, with no host window: the not-connected warning
// once, a read matched on its worker and stored with its status line and count, and a sheet that
// arrives for the link before the current one left alone.

#include "tests/support/probes.h"
#include "tests/support/host_context.h"
#include "tests/support/https_server.h"
#include "tests/support/profile.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/requests/sheet_fetch.h"
#include "velmora/requests/tables.h"
#include "velmora/ui/main_window/show/host_logic_look_ahead.h"
#include "velmora/ui/main_window/admin/phone_requests_host.h"
#include "velmora/ui/main_window/admin/sheet_requests.h"
#include "velmora/ui/status_target.h"

#include <QDateTime>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::SheetRequests;

namespace {

// The status bar the Phone Requests dialog would report to (it is not opened here).
struct StatusLines : ui::StatusTarget {
    QStringList lines;
    void status(const QString& text) override { lines << text; }
};

QString stamp(int minutes_ago) {
    return QDateTime::currentDateTime().addSecs(-60LL * minutes_ago).toString(QStringLiteral("M/d/yyyy H:mm:ss"));
}

}  // namespace

TEST(SheetRequests, ReadStoredAndCountedOverTheirHostAlone) {
    test::HttpsServer server(false, true);
    ASSERT_TRUE(server.ok());
    const QString head = QStringLiteral("Timestamp,Your name and song,Anything else?\r\n");
    test::Reply reply = test::Reply::with(
        200, (head + QStringLiteral("%1,Old - Wagon Wheel,\r\n%2,Sam - Jolene,\r\n").arg(stamp(5 * 60), stamp(30)))
                 .toUtf8());
    reply.content_type = "text/csv; charset=utf-8";
    server.set_fallback(reply);

    const QString dir = test::make_temp_dir(QStringLiteral("sheet-requests"));
    test::write_file(dir + QStringLiteral("/settings.json"),
                     R"({"songbook_form_url": "https://forms.example.invalid/f"})");
    config::Settings settings(dir + QStringLiteral("/settings.json"));
    db::init_db(dir + QStringLiteral("/velmorahost.db"));
    db::ShowDB sdb(dir + QStringLiteral("/velmorahost.db"));

    test::ContextParts parts({.settings = &settings, .sdb = &sdb});
    QPushButton* button = new QPushButton(&parts.window);
    const ui::RequestWidgets widgets{.btn_requests = button};
    QStringList& said = parts.said;
    int names_asked = 0;
    // The phone requests, whose client never starts here.
    StatusLines phone_status;
    ui::PhoneRequestsHost phone(ui::PhoneRequestsHost::Host{.ctx = parts.ctx(), .status_target = phone_status});
    SheetRequests sheet(
        SheetRequests::Host{
            .ctx = parts.ctx(),
            .ui = widgets,
            .phone = phone,
            .singer_names =
                [&] {
                    ++names_asked;
                    return QStringList{QStringLiteral("Sam")};
                },
            .make_inbox = {},  // the inbox is not opened here
        },
        nullptr);
    const auto seen = [&] { return settings.get("requests_rows_seen", -1).get<int>(); };

    // A form without a connected sheet: the warning is recorded and said once.
    const QString warning = QString::fromLatin1(ui::host_logic::FORM_NOT_CONNECTED);
    sheet.poll_requests();
    sheet.poll_requests();
    EXPECT_EQ(said, QStringList{QStringLiteral("\u26A0 ") + warning});
    EXPECT_EQ(sheet.request_links().sheet_error, warning);
    EXPECT_FALSE(sheet.request_links().phone_on);  // the phone client never started
    EXPECT_EQ(button->text(), QStringLiteral("\u26A0 Requests"));

    // Connected: the read is matched with tonight's names on the worker and stored here; a first
    // connect takes only the rows of the last 3 hours.
    const QString link = server.url() + QStringLiteral("/sheets.velmoraforms.invalid/spreadsheets/d/e/K/pubhtml");
    settings.set("requests_url", link.toStdString());
    said.clear();
    QSignalSpy prepared(&sheet, &SheetRequests::req_prepared);
    sheet.poll_requests();
    ASSERT_TRUE(prepared.wait(30000));
    EXPECT_FALSE(test::probe(sheet).req_matching());
    EXPECT_EQ(names_asked, 1);
    EXPECT_EQ(seen(), 2);
    ASSERT_EQ(requests::pending(sdb.con()).size(), 1);
    EXPECT_EQ(said, QStringList{QStringLiteral("\U0001F4E5 1 new request: Sam - Jolene")});
    EXPECT_GT(sheet.request_links().sheet_last_ok, 0.0);
    EXPECT_TRUE(sheet.request_links().sheet_error.isEmpty());
    EXPECT_EQ(button->text(), QStringLiteral("\U0001F4E5 Requests (1)"));

    // A sheet read from the link before the current one is not the new sheet's first read:
    // nothing is matched, stored, recorded or said.
    const QString old_url = requests::csv_url(link);
    settings.set("requests_url", QString(link).replace(QStringLiteral("/e/K/"), QStringLiteral("/e/L/")).toStdString());
    said.clear();
    const double last_ok = sheet.request_links().sheet_last_ok;
    sheet.on_requests_fetched(head + QStringLiteral("%1,Al - Crown,\r\n").arg(stamp(1)), QString(), old_url);
    sheet.on_requests_fetched(QString(), QStringLiteral("timed out"), old_url);
    EXPECT_FALSE(test::probe(sheet).req_matching());
    EXPECT_EQ(names_asked, 1);
    EXPECT_EQ(requests::pending(sdb.con()).size(), 1);
    EXPECT_EQ(seen(), 2);
    EXPECT_EQ(sheet.request_links().sheet_last_ok, last_ok);
    EXPECT_TRUE(sheet.request_links().sheet_error.isEmpty());
    EXPECT_TRUE(said.isEmpty());
}

}  // namespace VELMORA_UNITY_ID

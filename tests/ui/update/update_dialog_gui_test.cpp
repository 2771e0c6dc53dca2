/*
 * Drives the update dialog through its own buttons and keys, then reads the outcome from its
 * widgets, its exec() result, result_action and path. Download tests serve bytes from a local
 * HTTPS server and describe them in a feed built by the helpers, so a test decides whether the two
 * agree. Since exec() blocks, steps that must happen during it are queued first, with a zero timer
 * or with when(), and run from the dialog's event loop. Other tests click directly and wait for
 * the install button to be enabled again. File checks look in the updater's real download folder,
 * both for the finished name and for the .part file used meanwhile.
 */
#include "velmora/ui/update/update_dialog.h"

#include "velmora/config/paths.h"
#include "velmora/update/download.h"
#include "velmora/update/feed.h"
#include "velmora/platform/packages/release.h"
#include "tests/support/deb_package.h"
#include "tests/support/https_server.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::json::Json;
using velmora::ui::dialogs::UpdateDialog;

namespace {

QString sha(const QByteArray& b) {
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

// A fixed pattern, so runs are repeatable: it starts 7, 138, 13. As 131 is odd, each run of 256
// bytes holds every byte value once. The largest size asked for here, 2097152 bytes, keeps i * 131
// near 275 million, well inside an int.
QByteArray installer_bytes(int n) {
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i) b[i] = static_cast<char>((i * 131 + 7) & 0xff);
    return b;
}

// The checksum and size come from `body`, not from what the server will send, so a test can queue
// a different reply and have the feed still describe the right file. The checksum is written in
// upper case though sha() gives lower case, so a download that passes also shows that upper-case
// digits are accepted. Null notes leave the key out altogether, which is not the same feed as one
// with an empty list.
Json feed_for(const test::HttpsServer& server, const QString& name, const QByteArray& body, Json notes = nullptr) {
    Json feed = {{"version", "2.0"}, {"released", "2026-12-01"}};
    if (!notes.is_null()) feed["notes"] = notes;
    feed[update::FEED_ENTRY] = {{"url", (server.url() + QStringLiteral("/dl/") + name).toStdString()},
                       {"sha256", sha(body).toUpper().toStdString()},
                       {"size", body.size()}};
    if (!config::IS_WINDOWS) feed[update::FEED_ENTRY]["signature"] = "-----BEGIN PGP SIGNATURE-----\n\n-----END PGP SIGNATURE-----\n";
    return feed;
}

QString in_folder(const QString& name) { return QDir(update::update_download_dir()).filePath(name); }

// This system's download: the installer's extension, or the package's.
const QString EXT = config::IS_WINDOWS ? QStringLiteral(".exe") : QStringLiteral(".deb");

// Runs `action` once `cond` holds, checking from the event loop (also inside exec()).
void when(QObject* ctx, std::function<bool()> cond, std::function<void()> action) {
    // The timer belongs to `ctx`: if that object is destroyed before `cond` holds, the timer goes
    // with it and `action` does not run.
    auto* t = new QTimer(ctx);
    t->setInterval(5);
    QObject::connect(t, &QTimer::timeout, ctx, [t, cond = std::move(cond), action = std::move(action)] {
        if (!cond()) return;
        // Stopped before the action, which may click a button or run for a while, so it runs once
        // only. The timer is freed later rather than deleted here because the lambda now running,
        // with its captured `action`, is owned by the timer's connection.
        t->stop();
        t->deleteLater();
        action();
    });
    t->start();
}

// This system's download of version 2.0 with `payload` in it: the installer's bytes, or the
// program's package of this release made by dpkg-deb (its fields are checked before it is
// handed back).
QByteArray update_file(const QByteArray& payload, const QString& package = QStringLiteral("velmora-host")) {
    if (config::IS_WINDOWS) return payload;
    const QString deb = test::make_deb(test::make_temp_dir(QStringLiteral("deb")) + QStringLiteral("/u.deb"), package,
                                       platform::package_version(QStringLiteral("2.0")), test::native_architecture(), payload);
    QFile f(deb);
    if (deb.isEmpty() || !f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

// The bar counts in thousandths while a download's size is known. Asking for a value above 0 as
// well means that some bytes have already arrived.
bool downloading(const UpdateDialog& d) { return d.bar->maximum() == 1000 && d.bar->value() > 0; }

}  // namespace

TEST(UpdateDialog, OfferTexts) {
    {
        UpdateDialog d(Json{{"version", "2.0"}, {"windows", {{"url", "https://x.invalid/a.exe"}}}}, QStringLiteral("1.5.90"));
        EXPECT_EQ(d.windowTitle(), "Update available");
        EXPECT_EQ(d.findChild<QScrollArea*>(), nullptr);
        // Relies on the heading being the first label the dialog creates; a label added before it
        // would break this check and the one on the escaped version below.
        EXPECT_EQ(d.findChildren<QLabel*>().front()->text(),
                  "<h3>Velmora Host 2.0 is available</h3>You have version 1.5.90.");
        EXPECT_TRUE(d.btn_install->isDefault());
        // The dialog isn't shown in this test, so isVisible() would be false for all its children.
        // isHidden() still tells which of them were hidden on their own.
        EXPECT_TRUE(d.bar->isHidden());
        EXPECT_EQ(d.msg->textFormat(), Qt::PlainText);
        EXPECT_EQ(d.minimumWidth(), 520);
        EXPECT_EQ(d.maximumWidth(), 760);
    }
    {
        UpdateDialog d(Json{{"version", "2.0"}, {"notes", Json::array()}}, QStringLiteral("1.5"));
        EXPECT_EQ(d.findChild<QScrollArea*>(), nullptr);
    }
    {
        Json notes = Json::array({"<img src=x> & <b>bold</b>"});
        // Fifteen notes in all, the one with markup and "note 2" to "note 15". The list stops at
        // twelve, so "note 12" is the last one in and "note 13" must be absent.
        for (int i = 2; i <= 15; ++i) notes.push_back("note " + std::to_string(i));
        UpdateDialog d(Json{{"version", "<2.0>"}, {"notes", notes}}, QStringLiteral("1.5"));
        auto* area = d.findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->maximumHeight(), 260);
        auto* label = qobject_cast<QLabel*>(area->widget());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().count(QStringLiteral("<li>")), 12);
        EXPECT_TRUE(label->text().contains("<li>&lt;img src=x&gt; &amp; &lt;b&gt;bold&lt;/b&gt;</li>"));
        EXPECT_FALSE(label->text().contains("note 13"));
        EXPECT_TRUE(d.findChildren<QLabel*>().front()->text().contains("Velmora Host &lt;2.0&gt; is available"));
    }
}

// A copy that does not run from its package is offered no install, only where the new version is:
// a link to the feed's address for this system, escaped so that it stays one link, or to the
// maker's site when the feed names no https address.
TEST(UpdateDialog, ACopyNotFromItsPackageIsToldWhereTheNewVersionIs) {
    const QString intro = QStringLiteral("This copy of Velmora Host was not installed from its package, so it can't "
                                         "install the update itself. Get the new version here:<br>");
    const QString site = config::SITE_URL;
    struct Case {
        Json record;
        QString link;
    };
    // In the first case the quote and angle brackets would end the href early if left raw. The
    // same escaped text is expected both as the address and as the words of the link. A null
    // record stands for a feed without an entry for this system.
    const Case cases[] = {
        {Json{{"url", "https://h/dl/v.deb?a=1&b=\"><b>x"}}, QStringLiteral("https://h/dl/v.deb?a=1&amp;b=&quot;&gt;&lt;b&gt;x")},
        {Json{{"url", "http://h/v.deb"}}, site},
        {Json(), site},
    };
    for (const Case& c : cases) {
        Json feed{{"version", "2.0"}};
        if (!c.record.is_null()) feed[update::FEED_ENTRY] = c.record;
        UpdateDialog d(feed, QStringLiteral("1.5"), nullptr, false);
        EXPECT_TRUE(d.btn_install->isHidden());
        EXPECT_TRUE(d.btn_later->isDefault());
        EXPECT_FALSE(d.where->isHidden());
        EXPECT_EQ(d.where->text(), intro + "<a href=\"" + c.link + "\">" + c.link + "</a>");
        for (QLabel* l : d.findChildren<QLabel*>()) {
            if (l->text().startsWith(QStringLiteral("Your singers"))) {
                EXPECT_TRUE(l->isHidden());
            }
        }
    }
    // A copy that installs shows its button and not the link.
    UpdateDialog d(Json{{"version", "2.0"}}, QStringLiteral("1.5"));
    EXPECT_FALSE(d.btn_install->isHidden());
    EXPECT_TRUE(d.where->isHidden());
}

// Return takes the default button of an offer without notes too (Install Now, or Remind Me Later
// for a copy that does not install), never the first button, Skip This Version.
TEST(UpdateDialog, ReturnTakesTheDefaultButton) {
    for (const bool installs : {true, false}) {
        SCOPED_TRACE(installs ? "installs" : "does not install");
        // The address is plain http, so the install ends with a message and no server is needed;
        // that message is the proof that Return started it.
        UpdateDialog d(Json{{"version", "2.0"}, {update::FEED_ENTRY, {{"url", "http://127.0.0.1:9/a"}}}}, QStringLiteral("1.5"),
                       nullptr, installs);
        d.show();
        d.activateWindow();
        // The key is sent to the widget with the focus, and there is none until the window system
        // has made the dialog active.
        ASSERT_TRUE(test::wait_until([&] { return QApplication::activeWindow() == &d && QApplication::focusWidget(); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (installs) {
            // Both conditions are needed: before the key press the button is enabled too, but the
            // message is still empty.
            ASSERT_TRUE(test::wait_until([&] { return d.btn_install->isEnabled() && !d.msg->text().isEmpty(); }, 10000));
            EXPECT_EQ(d.msg->text(), "Download address must start with https://") << "the install was not started";
            EXPECT_TRUE(d.isVisible());
        } else {
            EXPECT_FALSE(d.isVisible());
            EXPECT_EQ(d.result(), QDialog::Rejected);
        }
        // Holds in both rounds: an install that failed leaves the action as it was, the same as
        // putting the offer off.
        EXPECT_EQ(d.result_action, "later");
    }
}

TEST(UpdateDialog, SkipLaterAndEscapeInTheOffer) {
    struct Case {
        const char* what;
        std::function<void(UpdateDialog&)> act;
        int result;
        const char* action;
    };
    const Case cases[] = {
        {"skip", [](UpdateDialog& d) { d.btn_skip->click(); }, QDialog::Accepted, "skip"},
        {"later", [](UpdateDialog& d) { d.btn_later->click(); }, QDialog::Rejected, "later"},
        {"escape",
         [](UpdateDialog& d) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&d, &esc);
         },
         QDialog::Rejected, "later"},
        {"close button", [](UpdateDialog& d) { d.close(); }, QDialog::Rejected, "later"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateDialog d(Json{{"version", "2.0"}}, QStringLiteral("1.5"));
        // exec() doesn't return until the dialog is closed, so the act is queued first and runs as
        // soon as exec() starts its event loop.
        QTimer::singleShot(0, &d, [&] { c.act(d); });
        EXPECT_EQ(d.exec(), c.result);
        EXPECT_EQ(d.result_action, c.action);
        EXPECT_FALSE(d.path.has_value());
    }
}

TEST(UpdateDialog, DownloadIsVerifiedAndABadOneCanBeRetried) {
    test::HttpsServer server;
    ASSERT_TRUE(server.ok());
    const QByteArray body = update_file(installer_bytes(700 * 1024));
    ASSERT_FALSE(body.isEmpty());
    QByteArray damaged = body;
    // One byte changes and the length stays the same, so a check of the size would pass and only
    // the checksum can catch it. XOR with a value other than zero is sure to change the byte.
    damaged[body.size() - 1000] = static_cast<char>(damaged[body.size() - 1000] ^ 0x55);
    // Replies are used in the order they are pushed: the damaged one answers the first try, the
    // good one the retry.
    server.push(test::Reply::with(200, damaged));
    server.push(test::Reply::with(200, body));
    // The query is there to be dropped: the saved file is expected below under the plain name.
    const Json feed = feed_for(server, QStringLiteral("VelmoraHost-2.0") + EXT + QStringLiteral("?sig=abc"), body);

    UpdateDialog d(feed, QStringLiteral("1.5"));
    QTimer::singleShot(0, &d, [&] { d.btn_install->click(); });
    QStringList seen_msgs;
    bool disabled_while_busy = false;
    when(&d, [&] { return !d.btn_install->isEnabled(); },
         [&] { disabled_while_busy = !d.btn_skip->isEnabled() && d.btn_later->text() == "Cancel"; });
    // The first try fails its check: back to the offer with the message; try again.
    when(&d, [&] { return d.btn_install->isEnabled() && !d.msg->text().isEmpty(); },
         [&] {
             seen_msgs << d.msg->text();
             EXPECT_TRUE(d.bar->isHidden());
             EXPECT_TRUE(d.btn_skip->isEnabled());
             EXPECT_EQ(d.btn_later->text(), "Remind Me Later");
             d.btn_install->click();
         });
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    EXPECT_TRUE(disabled_while_busy);
    EXPECT_EQ(seen_msgs, QStringList({"The downloaded update didn't pass its safety check (it may be damaged). Nothing "
                                      "was installed - please try again."}));
    EXPECT_EQ(d.result_action, "installed");
    ASSERT_TRUE(d.path.has_value());
    EXPECT_EQ(*d.path, in_folder(QStringLiteral("VelmoraHost-2.0") + EXT));
    QFile f(*d.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), body);
    // The .part name replaces the extension instead of following it. It must be gone after a good
    // download as well as after a failed one.
    EXPECT_FALSE(QFile::exists(in_folder(QStringLiteral("VelmoraHost-2.0.part"))));
    EXPECT_EQ(d.msg->text(), "Download checked and ready. Installing...");
    const auto got = server.received();
    // Exactly two requests: one for each click on the install button, with no retry made by the
    // dialog itself.
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[1].headers.value("user-agent"), update::USER_AGENT().toUtf8());
}

// Off Windows, a download that passes its checksum but is not the program's package is refused
// with the sentence that says so, before anything asks for a password, and does not stay.
TEST(UpdateDialog, APackageOfAnotherProgramIsRefused) {
    if (config::IS_WINDOWS) GTEST_SKIP() << "the installer is not a package";
    test::HttpsServer server;
    ASSERT_TRUE(server.ok());
    // The feed is made from this same body, so the size and checksum agree and only the package's
    // name is left to refuse it.
    const QByteArray body = update_file("x", QStringLiteral("some-other-package"));
    ASSERT_FALSE(body.isEmpty());
    server.push(test::Reply::with(200, body));
    UpdateDialog d(feed_for(server, QStringLiteral("velmora-host_2.0.deb"), body), QStringLiteral("1.5"));
    d.btn_install->click();
    // The button is enabled before the click too, so this wait means something only because the
    // click disables it before returning.
    ASSERT_TRUE(test::wait_until([&] { return d.btn_install->isEnabled(); }, 30000));
    EXPECT_EQ(d.msg->text(), "The update wasn't installed: the downloaded file is the package of another program "
                             "(some-other-package).");
    EXPECT_EQ(d.result_action, "later");
    EXPECT_FALSE(d.path.has_value());
    EXPECT_FALSE(QFile::exists(in_folder(QStringLiteral("velmora-host_2.0.deb"))));
}

TEST(UpdateDialog, AFailureShowsItsMessage) {
    UpdateDialog d(Json{{"version", "2.0"}, {"windows", {{"url", "http://127.0.0.1:9/a.exe"}, {"sha256", "ab"}}}},
                   QStringLiteral("1.5"));
    d.btn_install->click();
    ASSERT_TRUE(test::wait_until([&] { return d.btn_install->isEnabled(); }, 10000));
    EXPECT_EQ(d.msg->text(), "Download address must start with https://");
    EXPECT_EQ(d.result_action, "later");
}

TEST(UpdateDialog, CancelEscapeAndDestroyStopASlowDownload) {
    test::HttpsServer server;
    ASSERT_TRUE(server.ok());
    // Eight chunks of 262144 bytes. After the first one the bar stands at 1000 * 262144 / 2097152
    // = 125, the value checked below. The bytes need not be a real package, since none of these
    // downloads gets to its end.
    const QByteArray body = installer_bytes(8 * 262144);
    // A fallback rather than a queued reply, because each of the three rounds asks for the file
    // once.
    server.set_fallback(test::Reply::slow(body, 262144, 400));
    const std::pair<const char*, int> ways[] = {{"cancel", 0}, {"escape", 1}, {"destroyed", 2}};
    for (auto [what, way] : ways) {
        SCOPED_TRACE(what);
        // Each round has its own file name, so a .part file left by one can't be taken for the
        // next one's.
        const QString name = QStringLiteral("slow-%1").arg(way) + EXT;
        const QString part = in_folder(QStringLiteral("slow-%1.part").arg(way));
        // On the heap because the last round destroys the dialog in the middle of its download;
        // the other two delete it themselves.
        auto* d = new UpdateDialog(feed_for(server, name, body), QStringLiteral("1.5"));
        QTimer::singleShot(0, d, [d] { d->btn_install->click(); });
        bool part_seen = false;
        when(d, [d] { return downloading(*d); }, [&, d] {
            // Looked up before the cancel, since the file is removed soon after it.
            part_seen = QFile::exists(part);
            EXPECT_EQ(d->bar->value(), 125);  // one chunk of eight
            if (way == 0) {
                d->btn_later->click();
            } else if (way == 1) {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(d, &esc);
            } else {
                // deleteLater, since this code runs from a timer that is the dialog's child;
                // deleting the dialog here would destroy the lambda while it runs.
                d->deleteLater();  // destroyed while its worker is between two reads
            }
        });
        if (way < 2) {
            EXPECT_EQ(d->exec(), QDialog::Rejected);
            EXPECT_EQ(d->result_action, "later");
            // exec() returns as soon as the dialog is rejected, while the worker may still be in a
            // read. The flag is what tells the worker to stop, so the message is waited for before
            // the dialog is deleted.
            EXPECT_TRUE(d->_cancel->load());
            // The worker stops before its next read and reports a cancel, not a file.
            ASSERT_TRUE(test::wait_until([&] { return d->msg->text() == "Download cancelled."; }, 10000));
            EXPECT_FALSE(d->path.has_value());
            EXPECT_EQ(d->btn_later->text(), "Remind Me Later");
            delete d;
        } else {
            // From here on the dialog may already be gone, so only `part_seen` and the files are
            // looked at, not `d`.
            ASSERT_TRUE(test::wait_until([&] { return part_seen; }, 20000));
        }
        EXPECT_TRUE(part_seen);
        // The worker removes the file in its own time, after a cancel or after the dialog's end,
        // hence a wait and not a single check.
        ASSERT_TRUE(test::wait_until([&] { return !QFile::exists(part); }, 10000));
        EXPECT_FALSE(QFile::exists(in_folder(name)));
    }
}

// The name is the last part of the address without its query. Percent signs are dropped and not
// decoded, so "a%2F..%2Fb.deb" becomes "a2F..2Fb.deb" and no slash can appear; a leading dash goes
// too. An empty name or ".." gives the default name. The system's extension is added unless the
// name already ends in it in either case, so "SETUP.EXE" stays as it is on Windows.
TEST(UpdateDialog, DownloadFileNames) {
    struct Case {
        const char* url;
        // Both systems' answers are listed, but a run compares only the one for the system it was
        // built for.
        const char* windows;
        const char* linux;
    };
    const Case cases[] = {
        {"https://h/dl/VelmoraHost-Setup-2.0.exe?x=1", "VelmoraHost-Setup-2.0.exe", "VelmoraHost-Setup-2.0.exe.deb"},
        {"https://h/dl/velmora-host_2.0_amd64.deb?x=1", "velmora-host_2.0_amd64.deb.exe", "velmora-host_2.0_amd64.deb"},
        {"https://h/dl/", "VelmoraHost-Setup.exe", "velmora-host.deb"},
        {"https://h/dl/setup", "setup.exe", "setup.deb"},
        {"https://h/dl/SETUP.EXE", "SETUP.EXE", "SETUP.EXE.deb"},
        {"https://h/dl/..", "VelmoraHost-Setup.exe", "velmora-host.deb"},
        {"https://h/dl/-rf%20x.exe", "rf20x.exe", "rf20x.exe.deb"},
        {"https://h/dl/a%2F..%2Fb.deb", "a2F..2Fb.deb.exe", "a2F..2Fb.deb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(update::installer_file_name(QString::fromUtf8(c.url)), config::IS_WINDOWS ? c.windows : c.linux) << c.url;
}
}  // namespace VELMORA_UNITY_ID

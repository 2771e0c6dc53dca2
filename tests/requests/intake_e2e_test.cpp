// The real program under a private X server with the sign-up sheet served on 127.0.0.1: the
// recent rows of a one-box sheet become waiting requests, and the rows-seen count is saved.

#include "tests/support/https_server.h"
#include "tests/support/profile.h"
#include "tests/support/songs.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "velmora/base/json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <signal.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// Times are counted back from now, so the rows keep their age whenever the test runs. addSecs also
// carries the date: ten minutes before 0:05 falls on the day before. The form is month first,
// without leading zeros, in local time.
QString stamp(int minutes_ago) {
    return QDateTime::currentDateTime().addSecs(-60LL * minutes_ago).toString(QStringLiteral("M/d/yyyy H:mm:ss"));
}

// Holds one saved request as text, so that a whole list can be compared with a single ==.
struct Stored {
    QString raw, name, query, note, status;
    bool operator==(const Stored&) const = default;
};

// The test framework finds this function by its argument type and uses it to print readable rows
// when a comparison fails.
void PrintTo(const Stored& s, std::ostream* os) {
    *os << "{" << s.raw.toStdString() << " | " << s.name.toStdString() << " | " << s.query.toStdString() << " | "
        << s.note.toStdString() << " | " << s.status.toStdString() << "}";
}

// Called again and again while the program runs. Opening read-only means the poll cannot create
// the file before the program does, and an error returns what was read so far, so the next poll
// simply tries again.
QList<Stored> stored(const QString& db_file) {
    QList<Stored> out;
    try {
        SQLite::Database con(db_file.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement st(con, "SELECT raw, name, query, note, status FROM form_requests ORDER BY id");
        const auto t = [&st](int i) { return QString::fromStdString(st.getColumn(i).getString()); };
        while (st.executeStep()) out << Stored{t(0), t(1), t(2), t(3), t(4)};
    } catch (const std::exception&) {
        // No table yet.
    }
    return out;
}

}  // namespace

TEST(SignupIntake, RecentRowsOfTheSheetBecomeWaitingRequests) {
    test::Xvfb xvfb(QStringLiteral("1920x1080x24"));
    // A machine without a working Xvfb skips the test instead of failing it.
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    test::HttpsServer server(false, true);
    ASSERT_TRUE(server.ok());
    // Four rows, aged 300, 60, 30 and 10 minutes. The first is too old to become a request but
    // still counts as seen, which is why the test expects 3 requests and a count of 4. Name and
    // song share one box and come in either order.
    const QByteArray sheet = QStringLiteral(
                                 "Timestamp,Your name and song,Anything else?\r\n"
                                 "%1,Old - Wagon Wheel,\r\n"
                                 "%2,Josh - Porchlight Waltz karaoke,\r\n"
                                 "%3,Wagon Wheel - Sam -2,thanks\r\n"
                                 "%4,Porchlight Waltz - my name is Billy.,\r\n")
                                 .arg(stamp(5 * 60), stamp(60), stamp(30), stamp(10))
                                 .toUtf8();
    test::Reply reply = test::Reply::with(200, sheet);
    reply.content_type = "text/csv; charset=utf-8";
    server.set_fallback(reply);

    const QString profile = test::child_profile(test::make_temp_dir(QStringLiteral("profile")));
    const QString runtime = test::make_temp_dir(QStringLiteral("run"));
    // The runtime folder must be open to its owner alone; Qt complains about XDG_RUNTIME_DIR
    // otherwise.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString data = profile + QStringLiteral("/VelmoraHost");
    QDir().mkpath(data);
    const QString db_file = data + QStringLiteral("/velmorahost.db");
    const QString settings_file = data + QStringLiteral("/settings.json");
    {
        // The block closes this connection before the program opens the same file.
        auto con = test::make_song_db(db_file);
        test::insert_songs(*con, {test::Song{"Juno Reed", "Wagon Wheel", {}, {}, "/k/Juno Reed - Wagon Wheel.cdg", 200.0},
                                  test::Song{"Amber Ridge", "Porchlight Waltz", {}, {}, "/k/Amber Ridge - Porchlight Waltz.cdg", 200.0}});
    }
    json::Json settings = json::Json::object();
    // The address saved is that of the published page; the check on the received path further down
    // expects the program to ask for the CSV form instead.
    settings["requests_url"] = (server.url() + QStringLiteral("/spreadsheets/d/e/KEY/pubhtml")).toStdString();
    test::write_file(settings_file, QByteArray::fromStdString(json::dumps_indent(settings, 2)));

    QProcess host;
    // Starts from the current environment so that library and program paths still work, then
    // replaces what would lead to the user's own profile and screen.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("DISPLAY"), xvfb.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("VELMORA_NET_LOOPBACK_ONLY"), QStringLiteral("1"));
    host.setProcessEnvironment(env);
    // The program's output goes straight to the test's own, so no pipe has to be emptied while it
    // runs.
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    host.start(QStringLiteral(VELMORA_BINARY_DIR "/velmorahost"), {});
    ASSERT_TRUE(host.waitForStarted(10000));

    // The raw text is kept as typed, while the word karaoke, "my name is" and the final full stop
    // are left out of the parsed fields. The -2 moves from the box into the note, after what the
    // singer wrote there: "thanks (-2)".
    const QList<Stored> expected = {
        {"Josh - Porchlight Waltz karaoke", "Josh", "Porchlight Waltz", "", "new"},
        {"Wagon Wheel - Sam -2", "Sam", "Wagon Wheel", "thanks (-2)", "new"},
        {"Porchlight Waltz - my name is Billy.", "Billy", "Porchlight Waltz", "", "new"},
    };
    const auto saved_count = [&] {
        try {
            return json::loads(test::read_text(settings_file).toUtf8()).value("requests_rows_seen", json::Json());
        } catch (const std::exception&) {
            // The settings file may be unreadable at the moment of a poll. A null value differs
            // from 4, so the wait goes on.
            return json::Json();
        }
    };
    // Rows and count live in two files, so both have to be waited for. The result is checked after
    // the program has ended, when its log can be shown with the failure.
    const bool done = test::wait_until([&] { return stored(db_file).size() == 3 && saved_count() == json::Json(4); }, 60000);
    EXPECT_TRUE(server.received().size() >= 1);
    if (!server.received().isEmpty()) {
        EXPECT_EQ(server.received().front().path, "/spreadsheets/d/e/KEY/pub?output=csv");
        EXPECT_EQ(server.received().front().headers.value("user-agent"), "VelmoraHost");
    }
    // An optional screenshot, taken while the window is still up.
    if (qEnvironmentVariableIsSet("VELMORA_TEST_SHOT")) {
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-display"), xvfb.display(), QStringLiteral("-window"),
                                                     QStringLiteral("root"), qEnvironmentVariable("VELMORA_TEST_SHOT")});
    }
    ::kill(pid_t(host.processId()), SIGTERM);
    // SIGTERM gives the program 20 seconds to end by itself; after that it is killed so that the
    // test cannot hang.
    if (!host.waitForFinished(20000)) {
        host.kill();
        host.waitForFinished(3000);
    }
    ASSERT_TRUE(done) << test::read_text(data + QStringLiteral("/logs/velmorahost.log")).toStdString();
    // Both are read again after the exit, so they must also survive the shutdown.
    EXPECT_EQ(stored(db_file), expected);
    EXPECT_EQ(saved_count(), json::Json(4));
    // The log line gives the number of new requests and names the last of them.
    EXPECT_TRUE(test::read_text(data + QStringLiteral("/logs/velmorahost.log"))
                    .contains(QStringLiteral(" 3 new requests: Billy - Porchlight Waltz")));
}
}  // namespace VELMORA_UNITY_ID

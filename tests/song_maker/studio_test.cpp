/*
 * Checks the studio client against real connections on this computer. Most tests queue replies on
 * a local server, call a Studio pointed at its address, then compare the recorded requests with
 * values written out by hand. Replies go out in the order they were pushed, so each push has to
 * come before the call it answers. Failures are compared by their text through error_of, or by
 * exception type where the kind of error matters. The last test replaces the server with a forked
 * Listener, which can run under another account and reports only how many bytes reached it.
 */
#include "tests/support/https_server.h"
#include "tests/support/other_account.h"
#include "tests/support/profile.h"
#include "tests/song_maker/error_of.h"
#include "velmora/song_maker/studio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::song_maker;

namespace {

QString error_of(const std::function<void()>& f) { return test::studio_error_of(f); }

QString dead_url() {
    // A port that was just in use and is closed now refuses connections.
    QString url;
    {
        // The inner scope ends the server before the address is returned, so the caller gets a
        // port that nothing listens on.
        test::HttpsServer s(false, true);
        url = s.url();
    }
    return url;
}

}  // namespace

// ---- the offline studio ---------------------------------------------------------------------

TEST(LocalStudio, BaseIsCleanedAndPlainHttpMustStayOnThisComputer) {
    // Every trailing slash goes, not just one, so that a path such as /api/me can be appended
    // directly. An empty address falls back to DEFAULT_STUDIO.
    EXPECT_EQ(Studio(QStringLiteral("http://127.0.0.1:8765///")).base, QStringLiteral("http://127.0.0.1:8765"));
    EXPECT_EQ(Studio(QString()).base, DEFAULT_STUDIO);
    EXPECT_EQ(Studio(QStringLiteral("http://localhost:9/")).base, QStringLiteral("http://localhost:9"));
    // The error text has to name the setting, studio_url, so that the host can tell which value to
    // change.
    EXPECT_TRUE(error_of([] { Studio(QStringLiteral("http://studio.example.test")); }).contains("studio_url"));
    EXPECT_FALSE(Studio(QString()).cloud());
}

TEST(LocalStudio, CreateSendsTheMultipartBodyByteForByte) {
    test::HttpsServer server(false, true);
    ASSERT_TRUE(server.ok());
    const QString dir = test::make_temp_dir();
    // The length is given because the content starts with a zero byte, which would otherwise end
    // the string at once. The quotes and line break in the file name would break the
    // Content-Disposition header if they were sent as they are.
    const QString song = test::write_file(dir + "/Say \"Hi\"\nnow.mp3", QByteArray("\x00\x01song\r\n", 8));
    server.push(test::Reply::with(200, R"({"id": "p-1"})"));
    // This id is a number where the first reply has a string. create() must return both as text,
    // so 42 becomes "42".
    server.push(test::Reply::with(200, R"({"id": 42})"));
    Studio studio(server.url());
    EXPECT_EQ(studio.create(song, QStringLiteral("Tëst"), QStringLiteral("abc"), false), QStringLiteral("p-1"));
    EXPECT_EQ(studio.create(song, QStringLiteral("T"), QStringLiteral("abc"), true), QStringLiteral("42"));

    const auto got = server.received();
    ASSERT_EQ(got.size(), 2);
    QStringList boundaries;
    for (int i = 0; i < 2; ++i) {
        const test::Received& r = got[i];
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, "/api/projects");
        EXPECT_EQ(r.headers.value("user-agent"), "VelmoraHost-SongMaker");
        const QByteArray type = r.headers.value("content-type");
        // The boundary is the fixed prefix ----vlm and 32 hex digits. It is random, so it is
        // captured from the header and used to build the expected body.
        auto m = QRegularExpression("^multipart/form-data; boundary=(----vlm[0-9a-f]{32})$").match(QString::fromLatin1(type));
        ASSERT_TRUE(m.hasMatch()) << type.constData();
        const QByteArray b = m.captured(1).toLatin1();
        boundaries << m.captured(1);
        // The second request was made with the last argument true. It then sends empty lyrics
        // although "abc" was passed in, and the transcribe field reads "true".
        const bool tr = i == 1;
        auto field = [&](const char* name, const QByteArray& value) {
            return "--" + b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
        };
        // The order of the parts is fixed: the five text fields first, the song last, then the
        // closing boundary with two extra dashes. In the file name the quotes and the line break
        // are simply dropped, which turns Say "Hi", line break, now.mp3 into Say Hinow.mp3.
        const QByteArray want = field("title", tr ? "T" : QStringLiteral("Tëst").toUtf8()) +
                                field("lyrics", tr ? "" : "abc") + field("language", "en") +
                                field("transcribe", tr ? "true" : "false") + field("split_backing", "0") + "--" + b +
                                "\r\nContent-Disposition: form-data; name=\"song\"; filename=\"Say Hinow.mp3\"\r\n"
                                "Content-Type: application/octet-stream\r\n\r\n" +
                                QByteArray("\x00\x01song\r\n", 8) + "\r\n--" + b + "--\r\n";
        EXPECT_EQ(r.body, want);
    }
    // Each request draws a new boundary.
    EXPECT_NE(boundaries[0], boundaries[1]);
}

TEST(LocalStudio, JsonExchangesAndRenderBody) {
    test::HttpsServer server(false, true);
    ASSERT_TRUE(server.ok());
    // Five replies for the five calls below, in the same order. An empty body and a literal null
    // must both read as a null value, and an empty 200 is enough for alive().
    server.push(test::Reply::with(200, ""));
    server.push(test::Reply::with(200, "null"));
    server.push(test::Reply::with(200, R"({"status": "ready", "n": 1})"));
    server.push(test::Reply::with(200, "{}"));
    server.push(test::Reply::with(200, ""));
    Studio studio(server.url());
    EXPECT_TRUE(studio.json("GET", "/api/me").is_null());
    EXPECT_TRUE(studio.json("POST", "/api/x", json::Json::object()).is_null());
    EXPECT_EQ(studio.project(QStringLiteral("a b"))["status"], "ready");
    studio.render(QStringLiteral("p1"));
    EXPECT_TRUE(studio.alive());

    const auto got = server.received();
    ASSERT_EQ(got.size(), 5);
    // A GET without a body must not claim a content type; the POST with an empty object sends the
    // two bytes {} as application/json.
    EXPECT_FALSE(got[0].headers.contains("content-type"));
    EXPECT_TRUE(got[0].body.isEmpty());
    EXPECT_EQ(got[1].body, "{}");
    EXPECT_EQ(got[1].headers.value("content-type"), "application/json");
    // The blank in the id "a b" is percent-encoded, so the id stays a single path segment.
    EXPECT_EQ(got[2].path, "/api/projects/a%20b");
    EXPECT_EQ(got[3].path, "/api/projects/p1/render");
    EXPECT_EQ(got[3].body, R"({"mode": "karaoke", "aspect": "16:9"})");
    // The 37 bytes include the blanks after the colons and the comma, so a more compact way of
    // writing the JSON would fail here.
    EXPECT_EQ(got[3].body.size(), 37);
    EXPECT_EQ(got[4].path, "/api/me");
}

TEST(LocalStudio, ProjectIdsThatWouldLeaveTheirSegmentAreRefused) {
    // Nothing answers at this address, so the ValueError has to come from the check of the id
    // itself. Besides a slash and "..", an empty id, dots in the middle of a name and 129
    // characters are refused.
    Studio studio(dead_url());
    for (const QString& pid : {QString(), QStringLiteral("a/b"), QStringLiteral(".."), QStringLiteral("x..y"), QString(129, 'a')})
        EXPECT_THROW(studio.project(pid), ValueError) << pid.toStdString();
}

TEST(LocalStudio, ErrorRepliesReadAsOneSentence) {
    struct Case {
        int status;
        QByteArray body;
        QString want;
    };
    // A non-empty string in "detail" is shown as it is, and an object there is shown as its JSON
    // text. Everything else falls back to the status number: a body that isn't JSON, an empty
    // body, an empty or null detail, or a list at the top level.
    const Case cases[] = {
        {404, R"({"detail": "Project not found"})", "Project not found"},
        {500, "Internal oops", "Velmora Studio said 500"},
        {500, "", "Velmora Studio said 500"},
        {422, R"({"detail": ""})", "Velmora Studio said 422"},
        {422, R"({"detail": null})", "Velmora Studio said 422"},
        {400, R"(["detail"])", "Velmora Studio said 400"},
        {409, R"({"detail": {"why": 1}})", R"({"why": 1})"},
    };
    test::HttpsServer server(false, true);
    ASSERT_TRUE(server.ok());
    Studio studio(server.url());
    for (const Case& c : cases) {
        // One reply is pushed per request, so a case can't pick up the answer meant for another.
        server.push(test::Reply::with(c.status, c.body));
        EXPECT_EQ(error_of([&] { studio.project(QStringLiteral("p")); }), c.want) << c.body.constData();
    }
    Studio gone(dead_url());
    EXPECT_EQ(error_of([&] { gone.project(QStringLiteral("p")); }),
              QStringLiteral("Can't reach Velmora Studio on this PC. Start 'Velmora Offline' and try again."));
    // alive() turns an unreachable studio into false and doesn't throw.
    EXPECT_FALSE(gone.alive());
}

TEST(LocalStudio, DownloadReplacesDestOnlyWhenWholeAndLeavesNoPartFile) {
    test::HttpsServer server(false, true);
    ASSERT_TRUE(server.ok());
    Studio studio(server.url());
    const QString dir = test::make_temp_dir();
    const QString dest = dir + "/song.mp4", part = dest + ".part";
    auto video = [](int n) { return QByteArray(n, 'v'); };

    // One byte below the limit: 49999 bytes count as an empty video even though the status is 200,
    // while the 50000 sent further down are accepted.
    server.push(test::Reply::with(200, video(49999)));
    EXPECT_EQ(error_of([&] { studio.download("p", dest); }), QStringLiteral("The finished video came back empty."));
    EXPECT_FALSE(QFile::exists(part));
    EXPECT_FALSE(QFile::exists(dest));

    // An earlier file at dest must give way to a whole download, so the size checked below is
    // 50000 and not the 3 bytes of "old".
    test::write_file(dest, "old");
    server.push(test::Reply::with(200, video(50000)));
    studio.download("p", dest);
    EXPECT_EQ(QFileInfo(dest).size(), 50000);
    EXPECT_FALSE(QFile::exists(part));
    EXPECT_EQ(server.received().last().path, "/api/projects/p/video");

    // An error reply has a body too. Its detail becomes the error text, and the body must not be
    // kept as a part file.
    server.push(test::Reply::with(404, R"({"detail": "No video yet"})"));
    EXPECT_EQ(error_of([&] { studio.download("p", dest); }), QStringLiteral("No video yet"));
    EXPECT_FALSE(QFile::exists(part));

    // A reply that breaks off is an error of the transfer; dest keeps the earlier video.
    server.push(test::Reply::cut(video(200000), 60000));
    // Both numbers in the reply are above the 50000 minimum, so the size check can't be what
    // refuses it. The error is a NetError, unlike the studio's own error texts above.
    EXPECT_THROW(studio.download("p", dest), net::NetError);
    EXPECT_FALSE(QFile::exists(part));
    EXPECT_EQ(QFileInfo(dest).size(), 50000);

    // A link planted at the part's name is neither followed nor left behind.
    const QString target = test::write_file(dir + "/target.txt", "keep");
    ASSERT_TRUE(QFile::link(target, part));
    server.push(test::Reply::with(200, video(60000)));
    EXPECT_THROW(studio.download("p", dest), OSError);
    // exists() follows links and would only tell about the target, so the link itself is checked
    // for separately.
    EXPECT_FALSE(QFileInfo(part).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(part));
    EXPECT_EQ(test::read_text(target), QStringLiteral("keep"));
    // Still the 50000 bytes of the earlier download, not the 60000 offered this time.
    EXPECT_EQ(QFileInfo(dest).size(), 50000);

    // With no folder to write to, the download must fail before it asks for anything, so the
    // number of requests may not grow.
    const int before = server.received().size();
    EXPECT_THROW(studio.download("p", dir + "/missing/song.mp4"), OSError);
    EXPECT_EQ(server.received().size(), before);
}

namespace {

// A listener on 127.0.0.1 run as `account` (this one's own when none) in a process of its own:
// it takes every connection and counts what reaches it until stop() asks.
class Listener {
public:
    explicit Listener(const test::OtherAccount* account) {
        // _to carries the stop byte to the child, and _from carries the port and later the total
        // back. If a pipe can't be made, no child is started: port() stays 0 and stop() returns
        // -1.
        if (::pipe2(_to, O_CLOEXEC) != 0 || ::pipe2(_from, O_CLOEXEC) != 0) return;
        const uid_t uid = account ? account->uid() : ::geteuid();
        const gid_t gid = account ? account->gid() : ::getegid();
        _pid = ::fork();
        if (_pid == 0) serve(uid, gid);  // system calls only from here on
        // The read waits until the child has bound and is listening, so a port that is not 0 can
        // be connected to as soon as the constructor returns.
        if (_pid > 0 && ::read(_from[0], &_port, sizeof _port) != sizeof _port) _port = 0;
    }
    ~Listener() { stop(); }
    quint16 port() const { return _port; }
    // The bytes that reached it.
    long long stop() {
        // Only the first call gets a count. It sets _pid to 0 after reaping the child, so the
        // destructor can call stop() again and merely gets -1.
        if (_pid <= 0) return -1;
        long long total = -1;
        if (::write(_to[1], "x", 1) != 1 || ::read(_from[0], &total, sizeof total) != sizeof total) total = -1;
        ::waitpid(_pid, nullptr, 0);
        _pid = 0;
        return total;
    }

private:
    [[noreturn]] void serve(uid_t uid, gid_t gid) {
        // The order matters: once the user id is given up, the process may no longer change its
        // groups. Dropping the supplementary groups needs privilege even when the account stays
        // the same.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(1);
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at {};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        // The port in the address is 0, so the system picks a free one, and getsockname reads back
        // which one it was.
        if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(s, 16) != 0 ||
            ::getsockname(s, reinterpret_cast<sockaddr*>(&at), &size) != 0)
            ::_exit(1);
        const quint16 port = ntohs(at.sin_port);
        if (::write(_from[1], &port, sizeof port) != sizeof port) ::_exit(1);
        long long total = 0;
        for (;;) {
            // Waits without a time limit for either the stop byte or a connection. The stop byte
            // is looked at first, so it ends the loop even if a connection is waiting.
            pollfd fds[2] = {{_to[0], POLLIN, 0}, {s, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            if (fds[0].revents) break;
            const int c = ::accept(s, nullptr, nullptr);
            if (c < 0) continue;
            // What comes within a moment, then the door shuts without an answer.
            char buf[65536];
            pollfd in{c, POLLIN, 0};
            // Reads until the sender closes, an error occurs or nothing comes for 500 ms. A stop
            // byte sent meanwhile waits in the pipe, so the total includes all that was read from
            // this connection.
            while (::poll(&in, 1, 500) > 0) {
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0) break;
                total += n;
            }
            ::close(c);
        }
        if (::write(_from[1], &total, sizeof total) != sizeof total) ::_exit(1);
        ::_exit(0);
    }

    int _to[2] = {-1, -1};
    int _from[2] = {-1, -1};
    pid_t _pid = -1;
    quint16 _port = 0;
};

}  // namespace

// A program of another account holding the offline studio's address is refused before anything
// is sent: the host's song never reaches it, and nothing it could answer is saved. The host's own
// listener there is spoken to.
TEST(LocalStudio, AListenerOfAnotherAccountAtTheStudiosAddressIsSentNothing) {
    test::OtherAccount other;
    if (!other.ok()) GTEST_SKIP() << other.why().toStdString();
    const QString dir = test::make_temp_dir();
    const QString song = test::write_file(dir + "/song.mp3", QByteArray(40723, 's'));
    const QString dest = dir + "/New Song.mp4";
    // Both spellings of the local address are tried, each with a fresh listener, because stop()
    // ends the process.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        Listener theirs(&other);
        ASSERT_NE(theirs.port(), 0);
        const QString address = QStringLiteral("http://%1:%2").arg(QLatin1String(host)).arg(theirs.port());
        Studio studio(address);
        const QString refusal = foreign_listener_text(address);
        EXPECT_EQ(error_of([&] { studio.create(song, QStringLiteral("T"), QStringLiteral("la la"), false); }), refusal);
        EXPECT_EQ(error_of([&] { studio.download(QStringLiteral("p-1"), dest); }), refusal);
        EXPECT_FALSE(studio.alive());
        // Zero also shows that the listener was alive and answered, since a failed count would be
        // -1.
        EXPECT_EQ(theirs.stop(), 0);
        EXPECT_FALSE(QFileInfo::exists(dest));
        EXPECT_FALSE(QFileInfo::exists(dest + ".part"));
    }
    // The same listener of this user's own gets the song (and, answering nothing, makes the
    // studio unreachable).
    Listener mine(nullptr);
    ASSERT_NE(mine.port(), 0);
    Studio studio(QStringLiteral("http://127.0.0.1:%1").arg(mine.port()));
    EXPECT_EQ(error_of([&] { studio.create(song, QStringLiteral("T"), QStringLiteral("la la"), false); }),
              QStringLiteral("Can't reach Velmora Studio on this PC. Start 'Velmora Offline' and try again."));
    // More than the 40723 bytes of the file, because the request headers and the other form fields
    // are counted too.
    EXPECT_GT(mine.stop(), 40723);
}
}  // namespace VELMORA_UNITY_ID

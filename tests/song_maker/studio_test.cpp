#include "tests/support/https_server.h"
#include "tests/support/profile.h"
#include "tests/song_maker/error_of.h"
#include "velmora/song_maker/studio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::song_maker;

namespace {

QString error_of(const std::function<void()>& f) { return test::studio_error_of(f); }

QString dead_url() {
    // A port that was just in use and is closed now refuses connections.
    QString url;
    {
        test::HttpsServer s(false, true);
        url = s.url();
    }
    return url;
}

}  // namespace

// ---- the offline studio ---------------------------------------------------------------------

TEST(LocalStudio, BaseIsCleanedAndPlainHttpMustStayOnThisComputer) {
    EXPECT_EQ(Studio(QStringLiteral("http://127.0.0.1:8765///")).base, QStringLiteral("http://127.0.0.1:8765"));
    EXPECT_EQ(Studio(QString()).base, DEFAULT_STUDIO);
    EXPECT_EQ(Studio(QStringLiteral("http://localhost:9/")).base, QStringLiteral("http://localhost:9"));
    EXPECT_TRUE(error_of([] { Studio(QStringLiteral("http://studio.example.test")); }).contains("studio_url"));
    EXPECT_FALSE(Studio(QString()).cloud());
}

TEST(LocalStudio, CreateSendsTheMultipartBodyByteForByte) {
    test::HttpsServer server(false, true);
    ASSERT_TRUE(server.ok());
    const QString dir = test::make_temp_dir();
    const QString song = test::write_file(dir + "/Say \"Hi\"\nnow.mp3", QByteArray("\x00\x01song\r\n", 8));
    server.push(test::Reply::with(200, R"({"id": "p-1"})"));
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
        auto m = QRegularExpression("^multipart/form-data; boundary=(----vlm[0-9a-f]{32})$").match(QString::fromLatin1(type));
        ASSERT_TRUE(m.hasMatch()) << type.constData();
        const QByteArray b = m.captured(1).toLatin1();
        boundaries << m.captured(1);
        const bool tr = i == 1;
        auto field = [&](const char* name, const QByteArray& value) {
            return "--" + b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
        };
        const QByteArray want = field("title", tr ? "T" : QStringLiteral("Tëst").toUtf8()) +
                                field("lyrics", tr ? "" : "abc") + field("language", "en") +
                                field("transcribe", tr ? "true" : "false") + field("split_backing", "0") + "--" + b +
                                "\r\nContent-Disposition: form-data; name=\"song\"; filename=\"Say Hinow.mp3\"\r\n"
                                "Content-Type: application/octet-stream\r\n\r\n" +
                                QByteArray("\x00\x01song\r\n", 8) + "\r\n--" + b + "--\r\n";
        EXPECT_EQ(r.body, want);
    }
    EXPECT_NE(boundaries[0], boundaries[1]);
}

TEST(LocalStudio, JsonExchangesAndRenderBody) {
    test::HttpsServer server(false, true);
    ASSERT_TRUE(server.ok());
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
    EXPECT_FALSE(got[0].headers.contains("content-type"));
    EXPECT_TRUE(got[0].body.isEmpty());
    EXPECT_EQ(got[1].body, "{}");
    EXPECT_EQ(got[1].headers.value("content-type"), "application/json");
    EXPECT_EQ(got[2].path, "/api/projects/a%20b");
    EXPECT_EQ(got[3].path, "/api/projects/p1/render");
    EXPECT_EQ(got[3].body, R"({"mode": "karaoke", "aspect": "16:9"})");
    EXPECT_EQ(got[3].body.size(), 37);
    EXPECT_EQ(got[4].path, "/api/me");
}

TEST(LocalStudio, ProjectIdsThatWouldLeaveTheirSegmentAreRefused) {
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
        server.push(test::Reply::with(c.status, c.body));
        EXPECT_EQ(error_of([&] { studio.project(QStringLiteral("p")); }), c.want) << c.body.constData();
    }
    Studio gone(dead_url());
    EXPECT_EQ(error_of([&] { gone.project(QStringLiteral("p")); }),
              QStringLiteral("Can't reach Velmora Studio on this PC. Start 'Velmora Offline' and try again."));
    EXPECT_FALSE(gone.alive());
}

TEST(LocalStudio, DownloadReplacesDestOnlyWhenWholeAndLeavesNoPartFile) {
    test::HttpsServer server(false, true);
    ASSERT_TRUE(server.ok());
    Studio studio(server.url());
    const QString dir = test::make_temp_dir();
    const QString dest = dir + "/song.mp4", part = dest + ".part";
    auto video = [](int n) { return QByteArray(n, 'v'); };

    server.push(test::Reply::with(200, video(49999)));
    EXPECT_EQ(error_of([&] { studio.download("p", dest); }), QStringLiteral("The finished video came back empty."));
    EXPECT_FALSE(QFile::exists(part));
    EXPECT_FALSE(QFile::exists(dest));

    test::write_file(dest, "old");
    server.push(test::Reply::with(200, video(50000)));
    studio.download("p", dest);
    EXPECT_EQ(QFileInfo(dest).size(), 50000);
    EXPECT_FALSE(QFile::exists(part));
    EXPECT_EQ(server.received().last().path, "/api/projects/p/video");

    server.push(test::Reply::with(404, R"({"detail": "No video yet"})"));
    EXPECT_EQ(error_of([&] { studio.download("p", dest); }), QStringLiteral("No video yet"));
    EXPECT_FALSE(QFile::exists(part));

    // A reply that breaks off is an error of the transfer; dest keeps the earlier video.
    server.push(test::Reply::cut(video(200000), 60000));
    EXPECT_THROW(studio.download("p", dest), net::NetError);
    EXPECT_FALSE(QFile::exists(part));
    EXPECT_EQ(QFileInfo(dest).size(), 50000);

    // A link planted at the part's name is neither followed nor left behind.
    const QString target = test::write_file(dir + "/target.txt", "keep");
    ASSERT_TRUE(QFile::link(target, part));
    server.push(test::Reply::with(200, video(60000)));
    EXPECT_THROW(studio.download("p", dest), OSError);
    EXPECT_FALSE(QFileInfo(part).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(part));
    EXPECT_EQ(test::read_text(target), QStringLiteral("keep"));
    EXPECT_EQ(QFileInfo(dest).size(), 50000);

    const int before = server.received().size();
    EXPECT_THROW(studio.download("p", dir + "/missing/song.mp4"), OSError);
    EXPECT_EQ(server.received().size(), before);
}
}  // namespace VELMORA_UNITY_ID

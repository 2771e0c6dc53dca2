/*
 * Exercises the update path from version text to a kept package file, mostly against an https
 * server run by the test itself. The server tests queue a reply, call the code under test, then
 * check both the outcome and the requests the server received, so a refusal made before any
 * traffic shows as an unchanged request count. The checker reports through signals after check()
 * returns, so its tests wait for a recorded signal and, where another check could still be
 * running, for busy() to turn false. Downloads land in one shared update folder, which must be
 * emptied before a test relies on what it holds.
 */
#include "tests/support/https_server.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/base/version.h"
#include "velmora/config/paths.h"
#include "velmora/update/download.h"
#include "velmora/update/feed.h"
#include "velmora/update/update_checker.h"
#include "velmora/update/installer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

// What the tests read of a checker: whether a check is running.
template <>
class velmora::test::Probe<velmora::update::UpdateChecker> {
public:
    // Holds a reference only, so the checker must outlive the probe. The tests build one afresh
    // inside each wait condition.
    explicit Probe(velmora::update::UpdateChecker& of) : _of(of) {}
    bool busy() const { return _of.busy(); }

private:
    velmora::update::UpdateChecker& _of;
};

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::json::Json;

namespace {

// GTEST_SKIP in SetUp keeps the test body from running, so without the certificates the server
// tests are skipped and do not fail. Tests that need no server use plain TEST and still run.
class Updater : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::test_pki().ok) GTEST_SKIP() << "openssl could not make the test certificates";
    }
};

// Gives 64 lower-case hex characters. The download test relies on that length and case when it
// cuts the digest to 63 or turns it into capitals.
QString sha(const QByteArray& b) {
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

// A package's detached signature as the feed carries it (root checks it; the download only keeps it).
const std::string SIGNATURE = "-----BEGIN PGP SIGNATURE-----\n\niHUEABYKAB0WIQ\n-----END PGP SIGNATURE-----\n";

// A null size leaves the key out altogether, which is how a test gets the total from the reply's
// length. The size is a Json and not a number so that a test can also pass text. Off Windows the
// signature is put in by default, because a download without one is refused before any request.
Json record(const QString& url, const QString& digest, Json size = nullptr) {
    Json r = {{"url", url.toStdString()}, {"sha256", digest.toStdString()}};
    if (!size.is_null()) r["size"] = size;
    if (!config::IS_WINDOWS) r["signature"] = SIGNATURE;
    return r;
}

// Hidden files are listed too, so a leftover partial file cannot escape the checks that the folder
// is empty.
QStringList folder_files() {
    return QDir(update::update_download_dir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// entryList gives bare names, so each is joined to the folder again before it is removed.
void clear_folder() {
    for (const QString& f : folder_files()) QFile::remove(QDir(update::update_download_dir()).filePath(f));
}

// The three signals of one checker, recorded in order as "kind: text".
struct Results {
    // The lambdas keep this object's address, while the connections last as long as the checker,
    // their context object. A Results must therefore stay where it is, uncopied, while its checker
    // can still emit.
    explicit Results(update::UpdateChecker& c) {
        QObject::connect(&c, &update::UpdateChecker::update_available, &c,
                         [this](const Json& f) { seen << QStringLiteral("available: ") + QString::fromStdString(json::dumps(f)); });
        QObject::connect(&c, &update::UpdateChecker::up_to_date, &c, [this](const QString& v) { seen << "up to date: " + v; });
        QObject::connect(&c, &update::UpdateChecker::failed, &c, [this](const QString& m) { seen << "failed: " + m; });
        QObject::connect(&c, &update::UpdateChecker::no_package, &c,
                         [this](const QString& v, const QString& t) { seen << "no package: " + v + ": " + t; });
    }
    // Tests clear this before each further check, since their waits end as soon as it is not
    // empty.
    QStringList seen;
};

}  // namespace

TEST(UpdaterVersions, KeysAndComparison) {
    using K = std::vector<qint64>;
    // A key is the numbers, filled up with zeros to at least three, then a last element that is 1
    // for a plain release and 0 when other text follows. That last element puts 1.10.2-beta just
    // below 1.10.2.
    EXPECT_EQ(update::parse_version("1.10.2"), K({1, 10, 2, 1}));
    EXPECT_EQ(update::parse_version("v1.10.2-beta"), K({1, 10, 2, 0}));
    EXPECT_EQ(update::parse_version(" 2"), K({2, 0, 0, 1}));
    EXPECT_EQ(update::parse_version("1.2.3.4"), K({1, 2, 3, 4, 1}));
    // Reading stops at the part that is not a number: 1 and 2 are kept, the third place is filled
    // with 0, and the remaining ".x" counts as a suffix, hence the final 0.
    EXPECT_EQ(update::parse_version("1.2.x"), K({1, 2, 0, 0}));
    EXPECT_EQ(update::parse_version("007.1"), K({7, 1, 0, 1}));
    EXPECT_EQ(update::parse_version("1.2.0\n"), K({1, 2, 0, 1}));
    EXPECT_EQ(update::parse_version("1.2.0\nrc"), K({0}));  // the rest may not run past a line break
    // Text with no leading number gives the single element 0, which sorts below the key of any
    // real version, even 0.0.1. Only a small "v" is accepted in front.
    for (const char* none : {"V1.2", "", "latest", "..1"}) EXPECT_EQ(update::parse_version(none), K({0})) << none;

    struct Case { const char* remote; const char* local; bool newer; };
    const Case cases[] = {{"1.10.0", "1.9.9", true},   {"1.2", "1.2.0", false},        {"1.2.0", "1.2", false},
                          {"1.2.0", "1.2.0-beta", true}, {"1.2.0-rc1", "1.2.0-beta", false}, {"1.2.0.1", "1.2.0", true},
                          {"1.2", "1.2.0.0", true},      {"1.2.0 ", "1.2.0", false},     {"word", "0.0.1", false}};
    for (const Case& c : cases) EXPECT_EQ(update::is_newer(c.remote, c.local), c.newer) << c.remote << " vs " << c.local;

    // The prefix must match exactly: capitals and a leading blank are refused, not corrected.
    EXPECT_TRUE(update::allowed_url("https://a/b"));
    for (const char* bad : {"http://a/b", "HTTPS://a/b", " https://a/b", "file:///x"}) EXPECT_FALSE(update::allowed_url(bad));
}

TEST_F(Updater, FeedIsReadOnceBoundedAndChecked) {
    test::HttpsServer server;
    ASSERT_TRUE(server.ok());
    // Headers, unknown keys kept.
    server.push(test::Reply::with(200, R"({"version": "9.0", "extra": [1, 2], "windows": {"url": "https://x/a.exe"}})"));
    // The server's request list starts empty here, so the count of one below also proves that the
    // feed is not fetched twice.
    const Json feed = update::fetch_feed(server.url() + "/feed.json");
    EXPECT_EQ(feed["extra"], Json({1, 2}));
    ASSERT_EQ(server.received().size(), 1);
    EXPECT_EQ(server.received()[0].headers.value("user-agent"), QByteArray("VelmoraHost/") + APP_VERSION);
    EXPECT_EQ(server.received()[0].headers.value("cache-control"), "no-cache");

    // Bytes past 262,144 never count: a document that ends just past the cap is cut and fails,
    // one that ends at the cap followed by junk passes.
    QByteArray at_cap = R"({"version": "1.0", "pad": ")";
    // The 2 leaves room for the closing quote and brace, so the document ends exactly on the last
    // byte that counts.
    at_cap += QByteArray(262144 - at_cap.size() - 2, 'p') + "\"}";
    ASSERT_EQ(at_cap.size(), 262144);
    server.push(test::Reply::with(200, at_cap + "garbage that would break the JSON"));
    EXPECT_EQ(update::fetch_feed(server.url() + "/f")["version"], "1.0");
    QByteArray past_cap = at_cap;
    // Two more bytes inside the "pad" key push the closing quote and brace to bytes 262,145 and
    // 262,146. Both are cut off, which leaves an unterminated string that cannot be parsed.
    past_cap.insert(20, "pp");
    server.push(test::Reply::with(200, past_cap));
    EXPECT_THROW(update::fetch_feed(server.url() + "/f"), Error);

    // The message is only a part of the expected text, because the check below uses contains().
    struct Bad { QByteArray body; const char* message; };
    const Bad bad[] = {{"\xEF\xBB\xBF{\"version\": \"1.0\"}", "byte-order mark"},
                       {"[1, 2]", "Update information is not in the expected format"},
                       {"{\"notes\": []}", "Update information is not in the expected format"},
                       {"{\"version\": \"1.0\xff\"}", "UTF-8"}};
    // A body that is accepted reaches ADD_FAILURE, so a missing exception is reported along with
    // the body that caused it.
    for (const Bad& b : bad) {
        server.push(test::Reply::with(200, b.body));
        try {
            update::fetch_feed(server.url() + "/f");
            ADD_FAILURE() << b.body.toStdString();
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(b.message)) << e.what();
        }
    }

    // Plain http is refused before anything is sent; a redirect from https to http fails.
    const int before = server.received().size();
    try {
        update::fetch_feed(QStringLiteral("http://127.0.0.1:1/feed.json"));
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Update address must start with https://");
    }
    test::HttpsServer plain(false, true);
    ASSERT_TRUE(plain.ok());
    // The plain server would answer with a valid feed, so if the redirect were followed the fetch
    // would succeed and the EXPECT_THROW below would catch it.
    plain.set_fallback(test::Reply::with(200, R"({"version": "9.0"})"));
    server.push(test::Reply::redirect(plain.url() + "/feed.json"));
    EXPECT_THROW(update::fetch_feed(server.url() + "/moved"), Error);
    // The one extra request is the one for /moved; the refused http address added none.
    EXPECT_EQ(server.received().size(), before + 1);
    EXPECT_TRUE(plain.received().isEmpty());
}

TEST_F(Updater, CheckerEndsInOneSignalPerCheck) {
    // The failure case further down reads the log file, so logging must be running before the
    // first check.
    log::setup_logging(config::LOG_DIR());
    test::HttpsServer server;
    ASSERT_TRUE(server.ok());
    // This system's download record, and the other systems' (Windows, the record the programs
    // before the releases were named read, another Debian release).
    const QByteArray here = update::FEED_ENTRY;
    // The last name is the Linux prefix with no release after it. This system's own key is taken
    // out, since a feed holding it would be offered and not refused.
    QList<QByteArray> others{"windows", "linux", "linux-deb11", "linux-"};
    others.removeAll(here);
    const QByteArray newer = R"({"version": "99.0", ")" + here + R"(": {"url": "https://x/a"}, "mine": true})";
    server.push(test::Reply::with(200, newer, 300));  // slow: the second check comes while it runs
    update::UpdateChecker checker(server.url() + "/feed.json");
    Results r(checker);
    checker.check();
    // A check asked for while one is running is dropped, not queued; the single request and single
    // signal below show it.
    checker.check();
    ASSERT_TRUE(test::wait_until([&] { return !r.seen.isEmpty(); }, 20000));
    // The signal may be recorded before the checker stops being busy. Waiting for that and then
    // handling pending events gives a wrong second signal the chance to arrive before the signals
    // are counted.
    ASSERT_TRUE(test::wait_until([&] { return !test::Probe<update::UpdateChecker>(checker).busy(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(server.received().size(), 1);
    ASSERT_EQ(r.seen.size(), 1);
    // The sent text is parsed and written out again so that both sides have the same formatting.
    // The unknown key "mine" must come through with the rest.
    EXPECT_EQ(r.seen[0], "available: " + QString::fromStdString(json::dumps(json::loads(newer))));

    // Not newer, or a word: up to date with our own version.
    for (const QByteArray& body :
         {QByteArray(R"({"version": "0.1", ")" + here + R"(": {}})"), QByteArray(R"({"version": null, ")" + here + R"(": {}})")}) {
        // Without this the wait below would end at once on the previous check's signal.
        r.seen.clear();
        server.push(test::Reply::with(200, body));
        checker.check();
        ASSERT_TRUE(test::wait_until([&] { return !r.seen.isEmpty(); }, 20000));
        EXPECT_EQ(r.seen, QStringList{QStringLiteral("up to date: ") + APP_VERSION}) << body.toStdString();
    }
    // Newer without this system's record (none, or only the others'): not offered; off Windows
    // the host is told that the feed names no package for this program's release.
#ifdef Q_OS_WIN
    const QString unnamed = QStringLiteral("up to date: ") + APP_VERSION;
#else
    // The release name can be empty, and the sentence then speaks of the system this computer
    // runs.
    const QString release = QString::fromUtf8(platform::RELEASE_NAME);
    const QString unnamed = QStringLiteral("no package: 99.0: Velmora Host 99.0 is out, but not for %1, so it can't be "
                                           "installed on this computer.")
                                .arg(release.isEmpty() ? QStringLiteral("the system this computer runs") : release);
#endif
    // The first feed has no download record at all; each of the others has one, but under a key
    // that is not this system's.
    QList<QByteArray> unnamed_feeds{R"({"version": "99.0"})"};
    for (const QByteArray& other : others) unnamed_feeds << R"({"version": "99.0", ")" + other + R"(": {"url": "https://x/a"}})";
    for (const QByteArray& body : unnamed_feeds) {
        r.seen.clear();
        server.push(test::Reply::with(200, body));
        checker.check();
        ASSERT_TRUE(test::wait_until([&] { return !r.seen.isEmpty(); }, 20000));
        EXPECT_EQ(r.seen, QStringList{unnamed}) << body.toStdString();
    }

    // A failure: the host's text with the first 200 characters of the details, the log whole.
    r.seen.clear();
    // The 300 open brackets are never closed, so the reply arrives whole but cannot be parsed.
    const QByteArray long_body = "{\"version\": " + QByteArray(300, '[');
    server.push(test::Reply::with(200, long_body));
    // The checker must be idle before check() is called: a call during a running check would be
    // dropped, no signal would follow, and the wait after it would run out.
    ASSERT_TRUE(test::wait_until([&] { return !test::Probe<update::UpdateChecker>(checker).busy(); }, 5000));
    checker.check();
    ASSERT_TRUE(test::wait_until([&] { return !r.seen.isEmpty(); }, 20000));
    ASSERT_EQ(r.seen.size(), 1);
    EXPECT_TRUE(r.seen[0].startsWith("failed: Couldn't check for updates (no internet connection, or the update server "
                                     "isn't reachable). Try again later.\n\nDetails: "))
        << r.seen[0].toStdString();
    EXPECT_TRUE(test::read_log().contains("Update check failed: ")) << "log line";

    // An http feed address fails without traffic.
    update::UpdateChecker http(QStringLiteral("http://127.0.0.1:1/feed"));
    Results hr(http);
    http.check();
    ASSERT_TRUE(test::wait_until([&] { return !hr.seen.isEmpty(); }, 20000));
    ASSERT_EQ(hr.seen.size(), 1);
    EXPECT_TRUE(hr.seen[0].endsWith("Details: Update address must start with https://"));
    log::shutdown_logging();
}

TEST_F(Updater, InstallerIsVerifiedBeforeItIsKept) {
    test::HttpsServer server;
    ASSERT_TRUE(server.ok());
    // Files left by an earlier run must not be taken for results of this one.
    clear_folder();
    const QByteArray body(600000, 'i');
    const QString digest = sha(body);

    // Bad addresses and digests are refused before any request.
    struct Refused { Json info; const char* message; };
    // The digests are one character short, the right length but with a "g" that is not a hex
    // digit, and empty. All three get the same message.
    const Refused refused[] = {
        {record("http://127.0.0.1/a.exe", digest), "Download address must start with https://"},
        {record(server.url() + "/a.exe", digest.left(63)), "The update is missing its safety checksum, so it won't be installed."},
        {record(server.url() + "/a.exe", digest.left(63) + "g"), "The update is missing its safety checksum, so it won't be installed."},
        {record(server.url() + "/a.exe", QString()), "The update is missing its safety checksum, so it won't be installed."}};
    for (const Refused& c : refused) {
        try {
            update::download_installer(c.info);
            ADD_FAILURE() << c.message;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // A size that is not a number is an error of another type, but it too comes before any
    // request.
    EXPECT_THROW(update::download_installer(record(server.url() + "/a.exe", digest, "lots")), ValueError);
    // Off Windows a package without its maker's signature is not even fetched.
    if (!config::IS_WINDOWS) {
        for (const Json& sig : {Json(), Json("not a signature"), Json(std::string(70000, 'x'))}) {
            Json unsigned_record = record(server.url() + "/a.deb", digest);
            // The null case stands for a record with no signature key, so the key is erased and
            // not set to null.
            if (sig.is_null()) unsigned_record.erase("signature");
            else unsigned_record["signature"] = sig;
            try {
                update::download_installer(unsigned_record);
                ADD_FAILURE() << "an unsigned package was downloaded";
            } catch (const UserError& e) {
                EXPECT_EQ(e.message(), "The update carries no signature of its maker, so it won't be installed.");
            }
        }
    }
    // Covers all the refusals above: not one of them may have reached the server.
    EXPECT_TRUE(server.received().isEmpty());

    // File names from addresses, with this system's extension (the installer's, the package's);
    // a digest in capitals with blanks is accepted; a wrong "size" still passes and is the
    // progress total.
    struct Named { const char* tail; const char* windows; const char* linux; };
    // The query is dropped, an empty name gets a default, and the system's extension is added
    // unless it is already there in either case, so PKG.DEB stays as it is off Windows. In the
    // last row the percent sign, the blank and the leading dots go, while "2f" stays as plain
    // letters: the escape is never turned into a path separator.
    const Named names[] = {{"/dl/Setup-2.0.exe?token=abc", "Setup-2.0.exe", "Setup-2.0.exe.deb"},
                           {"/dl/velmora-host_2.0_amd64.deb?t=1", "velmora-host_2.0_amd64.deb.exe", "velmora-host_2.0_amd64.deb"},
                           {"/dl/", "VelmoraHost-Setup.exe", "velmora-host.deb"},
                           {"/dl/setup", "setup.exe", "setup.deb"},
                           {"/dl/SETUP.EXE", "SETUP.EXE", "SETUP.EXE.deb"},
                           {"/dl/PKG.DEB", "PKG.DEB.exe", "PKG.DEB"},
                           {"/dl/..%2f.-x y.exe", "2f.-xy.exe", "2f.-xy.exe.deb"}};
    for (const Named& n : names) {
        server.push(test::Reply::with(200, body));
        QList<QPair<qint64, qint64>> calls;
        const QString path = update::download_installer(record(server.url() + n.tail, "  " + digest.toUpper() + " ", 1234),
                                                     [&](qint64 done, qint64 total) { calls << qMakePair(done, total); });
        EXPECT_EQ(QFileInfo(path).fileName(), config::IS_WINDOWS ? n.windows : n.linux);
        // The file must sit directly in the update folder, whatever the address's last part
        // contained.
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(update::update_download_dir()).absoluteFilePath());
        // The signature waits beside the package, for root to check.
        if (!config::IS_WINDOWS) {
            EXPECT_EQ(test::read_text(update::signature_path(path)).toStdString(), SIGNATURE);
            // In Qt's permission flags the two lowest hex digits are the group's and others'
            // rights, so the mask checks that only the owner has access to the signature.
            EXPECT_EQ(QFile::permissions(update::signature_path(path)) & 0x0077, 0);
        }
        ASSERT_FALSE(calls.isEmpty());
        // The last call reports 600000 bytes done of a total of 1234: the record's size feeds the
        // progress display and neither limits nor verifies the download.
        EXPECT_EQ(calls.last(), qMakePair(qint64(body.size()), qint64(1234)));
        // Progress must strictly rise, so the same byte count is never reported twice.
        for (int i = 1; i < calls.size(); ++i) EXPECT_GT(calls[i].first, calls[i - 1].first);
    }
    EXPECT_EQ(server.received()[0].headers.value("user-agent"), QByteArray("VelmoraHost/") + APP_VERSION);

    // Without "size" the total is the reply's length.
    server.push(test::Reply::with(200, body));
    // Starts at -1 so that a progress callback that never ran cannot pass for a real total.
    qint64 total = -1;
    update::download_installer(record(server.url() + "/dl/setup", digest), [&](qint64, qint64 t) { total = t; });
    EXPECT_EQ(total, body.size());

    // A mismatch leaves the older installer as it was and no ".part".
    const QString kept = QDir(update::update_download_dir()).filePath(config::IS_WINDOWS ? "setup.exe" : "setup.deb");
    // Same length as the good body, so only the digest can tell them apart. The address gives the
    // same file name as the download just before, which is the older installer that must survive.
    server.push(test::Reply::with(200, QByteArray(600000, 'X')));
    try {
        update::download_installer(record(server.url() + "/dl/setup", digest));
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "The downloaded update didn't pass its safety check (it may be damaged). Nothing was "
                               "installed - please try again.");
    }
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The content is compared, not just the file's presence, because a bad download written over
    // the old file would leave the name in place.
    EXPECT_EQ(f.readAll(), body);
    EXPECT_FALSE(folder_files().join(' ').contains(".part"));

    // A cancel before the first read: the cancel kind, nothing left behind.
    clear_folder();
    server.push(test::Reply::with(200, body));
    // The first question already answers yes, since asked becomes 1.
    int asked = 0;
    EXPECT_THROW(update::download_installer(record(server.url() + "/dl/c.exe", digest), {}, [&] { return ++asked > 0; }),
                 update::DownloadCancelled);
    EXPECT_TRUE(folder_files().isEmpty()) << folder_files().join(' ').toStdString();
}

TEST(UpdaterFeed, MakeFeedDescribesTheInstallerAndThePackage) {
    // The lengths, 17 and 21 bytes, appear as "size" in the expected records below, so changing
    // these texts means changing those numbers too.
    const QByteArray bytes = "MZ fake installer", package = "!<arch>\ndebian-binary";
    const QString dir = test::make_temp_dir("feed");
    const QString path = test::write_file(dir + "/setup.exe", bytes);
    const QString deb = test::write_file(dir + "/velmora-host_2.1.0_amd64.deb", package);
    const Json feed = update::make_feed(path, "2.1.0", "https://x/setup.exe", {"One", "Two"}, "2026-11-20");
    // Comparing the written text and not the parsed values makes the order of the keys part of the
    // check.
    EXPECT_EQ(json::dumps(feed),
              R"({"version": "2.1.0", "released": "2026-11-20", "notes": ["One", "Two"], "windows": {"url": "https://x/setup.exe", "sha256": ")" +
                  sha(bytes).toStdString() + R"(", "size": 17}})");
    // The Debian packages beside the installer, or alone: one record per release, Debian 12's
    // also under "linux", where the programs before the releases were named look.
    const QByteArray package13 = "!<arch>\ndebian-binary 13";
    const QString deb13 = test::write_file(dir + "/velmora-host_2.1.0~deb13_amd64.deb", package13);
    const std::string record12 = R"({"url": "https://x/12.deb", "sha256": ")" + sha(package).toStdString() + R"(", "size": 21})";
    const std::string record13 = R"({"url": "https://x/13.deb", "sha256": ")" + sha(package13).toStdString() + R"(", "size": 24})";
    // Each entry is the release, the package file, its address and its signature file. With an
    // empty signature file the record has no "signature" key, as record12 and record13 expect.
    const std::vector<update::ReleasePackage> packages{{"deb12", deb, "https://x/12.deb", ""}, {"deb13", deb13, "https://x/13.deb", ""}};
    const Json all = update::make_feed(path, "2.1.0", "https://x/setup.exe", {}, "", packages);
    EXPECT_EQ(json::dumps(all["windows"]), json::dumps(feed["windows"]));
    EXPECT_EQ(json::dumps(all["linux-deb12"]), record12);
    EXPECT_EQ(json::dumps(all["linux"]), record12);
    EXPECT_EQ(json::dumps(all["linux-deb13"]), record13);
    // With no installer path there is no "windows" record, and with only the deb13 package there
    // is no plain "linux" one either.
    const Json only = update::make_feed(QString(), "2.1.0", QString(), {}, "", {packages[1]});
    EXPECT_EQ(json::dumps(only), R"({"version": "2.1.0", "released": "", "notes": [], "linux-deb13": )" + record13 + "}");
    // A package's signature beside its checksum.
    const QString sig = test::write_file(dir + "/velmora-host_2.1.0~deb13_amd64.deb.asc", QByteArray::fromStdString(SIGNATURE));
    const Json signed_feed = update::make_feed(QString(), "2.1.0", QString(), {}, "", {{"deb13", deb13, "https://x/13.deb", sig}});
    // Takes the closing brace off record13 and appends the signature, so the key is expected last,
    // after "size".
    EXPECT_EQ(json::dumps(signed_feed["linux-deb13"]),
              record13.substr(0, record13.size() - 1) + R"(, "signature": )" + json::dumps(Json(SIGNATURE)) + "}");
    // A signature file that is named but cannot be read is an error; the feed is not made with an
    // unsigned record instead. A missing installer or package below fails in the same way.
    EXPECT_THROW(update::make_feed(QString(), "2.1.0", QString(), {}, "", {{"deb13", deb13, "https://x/13.deb", sig + ".missing"}}),
                 Error);
    EXPECT_THROW(update::make_feed(path + ".missing", "2.1.0", "https://x", {}), Error);
    EXPECT_THROW(update::make_feed(path, "2.1.0", "https://x", {}, "", {{"deb12", deb + ".missing", "https://x/v.deb", ""}}), Error);
}
}  // namespace VELMORA_UNITY_ID

// Two accounts of one computer, each running the program, with one backup folder that both write
// in and either could delete from (a shared folder, or a stick every account writes on): each
// host's automatic backups survive the other's backups and closes, and a partial archive one is
// still writing survives the other's sweeps. The hosts are the backup hand run as two accounts
// made for the test.

#include "tests/support/other_account.h"
#include "tests/support/profile.h"
#include "velmora/backup/archive.h"
#include "velmora/config/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// Each host's own profile, made for its account in a folder both can reach.
QProcessEnvironment profile_of(const test::OtherAccount& account, const QString& home) {
    EXPECT_TRUE(account.make_home(home));
    const QString run = home + QStringLiteral("/run");
    EXPECT_TRUE(account.make_home(run));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

struct Host {
    const test::OtherAccount& account;
    QProcessEnvironment env;
    QString hand;

    // Starts the hand as this host; "ready" has come when it returns true.
    bool start(QProcess& p, const QStringList& args) const {
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        account.run_as(p);
        p.start(hand, args);
        if (!p.waitForStarted(10000)) return false;
        while (!p.canReadLine() && p.waitForReadyRead(60000)) {
        }
        return p.readLine() == "ready\n";
    }
    // Writes `count` automatic backups from the time `from` on, a minute apart.
    void back_up(const QString& folder, int count, const QString& from) const {
        QProcess p;
        ASSERT_TRUE(start(p, {folder, QStringLiteral("auto"), QString::number(count), from}));
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(p.readAll().count("written "), count);
    }
};

// The archives in `folder` owned by `uid`, by name.
QStringList archives_of(const QString& folder, uid_t uid) {
    QStringList out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        struct stat st {};
        if (::lstat(QFile::encodeName(QDir(folder).filePath(name)).constData(), &st) == 0 && st.st_uid == uid) out << name;
    }
    return out;
}

QString auto_name(const QString& from, int minutes) {
    return backup::archive_name(QDateTime::fromString(from, Qt::ISODate).addSecs(60 * minutes), true);
}

}  // namespace

TEST(SharedBackupFolder, EachHostsBackupsSurviveTheOthersBackupsClosesAndSweeps) {
    test::OtherAccount a_account, b_account;
    if (!a_account.ok()) GTEST_SKIP() << a_account.why().toStdString();
    ASSERT_TRUE(b_account.ok()) << b_account.why().toStdString();
    // A place both accounts reach: the backup folder either may delete from, their profiles and
    // the hand they run.
    QTemporaryDir place(QDir::tempPath() + QStringLiteral("/vlm-shared-XXXXXX"));
    ASSERT_TRUE(place.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(place.path()).constData(), 0755), 0);
    const QString folder = place.filePath(QStringLiteral("Backups"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const QString hand = place.filePath(QStringLiteral("velmora_backup_hand"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_BINARY_DIR "/tests/velmora_backup_hand"), hand));
    const Host a{a_account, profile_of(a_account, place.filePath(QStringLiteral("home-a"))), hand};
    const Host b{b_account, profile_of(b_account, place.filePath(QStringLiteral("home-b"))), hand};

    // Host A's three, then host B's thirty-one, newer: B's pruning keeps thirty of its own and
    // every one of A's.
    const QString a_from = QStringLiteral("2024-05-03T21:00:00");
    const QString b_from = QStringLiteral("2024-05-04T21:00:00");
    a.back_up(folder, 3, a_from);
    b.back_up(folder, 31, b_from);
    QStringList a_expected, b_expected;
    for (int i = 0; i < 3; ++i) a_expected << auto_name(a_from, i);
    for (int i = 1; i < 31; ++i) b_expected << auto_name(b_from, i);
    EXPECT_EQ(archives_of(folder, a_account.uid()), a_expected);
    EXPECT_EQ(archives_of(folder, b_account.uid()), b_expected);

    // B is writing an archive while A backs up twice more and closes: A's pruning and sweeps
    // leave all of B's, the partial archive among them.
    QProcess holding;
    ASSERT_TRUE(b.start(holding, {folder, QStringLiteral("hold")}));
    ASSERT_TRUE(holding.canReadLine() || holding.waitForReadyRead(60000));
    const QString partial = QString::fromLocal8Bit(holding.readLine()).trimmed().remove(0, QStringLiteral("holding ").size());
    ASSERT_TRUE(QFileInfo(partial).isFile()) << partial.toStdString();
    a.back_up(folder, 3, QStringLiteral("2024-05-05T21:00:00"));
    for (int i = 0; i < 3; ++i) a_expected << auto_name(QStringLiteral("2024-05-05T21:00:00"), i);
    EXPECT_EQ(archives_of(folder, a_account.uid()), a_expected);
    QStringList b_writing = QStringList(b_expected) << QFileInfo(partial).fileName();
    b_writing.sort();
    EXPECT_EQ(archives_of(folder, b_account.uid()), b_writing);

    // B's own partial goes with B's job.
    holding.write("done\n");
    holding.closeWriteChannel();
    ASSERT_TRUE(holding.waitForFinished(60000));
    EXPECT_EQ(holding.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_EQ(archives_of(folder, b_account.uid()), b_expected);
}

}  // namespace VELMORA_UNITY_ID

// Moving problem files out, on real files in temporary folders: which files a run takes, where
// each lands, the mover (also across a tmpfs mount, with injected failures), and the move log
// and undo script, the script run by sh over hostile file names.

#include "tests/support/profile.h"
#include "velmora/base/errors.h"
#include "velmora/platform/files/undo_script.h"
#include "velmora/ui/library_tools/health_move.h"
#include "velmora/ui/library_tools/health_preview.h"
#include "velmora/ui/library_tools/move_log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
namespace lt = ui::library_tools;
using lt::HealthRecord;

namespace {

// Returns the path so a test can create a file and name it in one step. Missing parent folders are
// made on the way, which the nested paths below rely on.
QString put(const QString& path, const QByteArray& data = "x") { return test::write_file(path, data); }

// Lists files as sorted relative paths, since the iterator promises no order. Hidden and system
// entries are included so that a stray temporary file or broken link shows up too; empty folders
// do not.
QStringList files_below(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// The marker keeps a file that can't be opened apart from an empty one when contents are compared.
QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

// The file asked about comes first, then its partners with the same stem in the same folder.
// Extensions match in any letter case, as a.MP3 shows.
TEST(HealthMove, CompanionsFindPartnersOnce) {
    const QString d = test::make_temp_dir(QStringLiteral("comp"));
    put(d + "/a.cdg");
    put(d + "/a.MP3");
    put(d + "/a.ogg");
    put(d + "/b.mp4");
    put(d + "/c.mp3");
    put(d + "/a b.cdg");
    struct Case {
        QString in;
        QStringList out;
    } cases[] = {
        {d + "/a.cdg", {d + "/a.cdg", d + "/a.MP3", d + "/a.ogg"}},
        {d + "/a.MP3", {d + "/a.MP3", d + "/a.cdg", d + "/a.ogg"}},
        {d + "/b.mp4", {d + "/b.mp4"}},
        {d + "/c.mp3", {d + "/c.mp3"}},              // no partner: alone, no error
        {d + "/a b.cdg", {d + "/a b.cdg"}},           // another stem
        {d + "/gone.cdg", {d + "/gone.cdg"}},
    };
    // gone.cdg comes back although it is not on disk: dropping missing files is the work of
    // present_candidates(), tested below.
    for (const Case& c : cases) EXPECT_EQ(lt::_companions(c.in), c.out) << c.in.toStdString();
}

// A song counts as having copies when artist and title match in any letter case, the files exist
// and their sizes are equal. Whatever is selected, one such copy has to stay behind.
TEST(HealthMove, CopiesRuleKeepsOneCopyOfEverySong) {
    const QString d = test::make_temp_dir(QStringLiteral("dupes"));
    const QString a1 = put(d + "/K/a.mp3", "1234"), a2 = put(d + "/K/Old/a.mp3", "1234");
    const QString b1 = put(d + "/K/b1.mp3", "55"), b2 = put(d + "/K/b2.mp3", "55");
    // 3 bytes against 6: the same song by name, but not a copy, so neither file may be offered as
    // an extra.
    const QString c1 = put(d + "/K/c.mp3", "abc"), c2 = put(d + "/K/Old/c.mp3", "abcdef");  // resized
    const QString e1 = put(d + "/K/e.mp3", "zz");
    // The copy that should stay is listed second in both the A and the B pair, so keeping simply
    // the first record would fail here.
    const QList<HealthRecord> items = {
        {"A", "Song", a2}, {"a", "SONG", a1}, {"B", "Two", b2}, {"B", "Two", b1},
        {"C", "Three", c1}, {"C", "Three", c2}, {"E", "Gone", e1}, {"E", "Gone", d + "/K/nope.mp3"},
    };
    struct Case {
        QStringList selected, out;
    } cases[] = {
        {{}, {a2, b2}},              // shortest path stays; equal lengths: the later lower-case one moves
        {{a1}, {a1}},                // one copy selected: that one moves
        {{a1, a2}, {a2}},            // every copy selected: the first stays
        {{c1, e1}, {}},              // resized copy, vanished copy: nothing of those songs moves
    };
    // With nothing selected, K/a.mp3 is shorter than K/Old/a.mp3 and stays. b1.mp3 and b2.mp3 are
    // equally long, so the one that sorts first stays and b2.mp3 moves. Selecting a1 alone
    // overrides the length rule, because a2 is still left as the copy.
    for (const Case& c : cases) EXPECT_EQ(lt::dupes_candidates(items, c.selected), c.out);

    const lt::HealthGroup dupes{"dupes", "Copies", ""}, tiny{"tiny", "Tiny files", ""};
    EXPECT_EQ(lt::move_choice(dupes, items, {}).description,
              "the extra copies, keeping one copy of every song (the one with the shortest path)");
    EXPECT_EQ(lt::move_choice(tiny, items, {a1}).description, "the 1 selected file");
    EXPECT_EQ(lt::move_choice(tiny, items, {a1, b1}).description, "the 2 selected files");
    // The wording for a whole group has no singular form, so one record reads "all 1 files".
    EXPECT_EQ(lt::move_choice(tiny, items.mid(0, 1), {}).description, "all 1 files in \"Tiny files\"");
    // Outside the copies group no copy is held back: with nothing selected, every record is a
    // candidate.
    EXPECT_EQ(lt::move_choice(tiny, items, {}).candidates.size(), items.size());
    // Empty paths, repeats and files no longer on disk drop out; the rest keep their order.
    EXPECT_EQ(lt::present_candidates({a1, "", a1, d + "/K/nope.mp3", b1}), QStringList({a1, b1}));
}

TEST(HealthMove, InsideTestAndRelativeNames) {
    const QString d = test::make_temp_dir(QStringLiteral("inside"));
    QDir().mkpath(d + "/Karaoke/Pop");
    // Shares its beginning with "Karaoke", so a test on the bare text prefix would wrongly take it
    // for a folder inside the library.
    QDir().mkpath(d + "/Karaoke Extra");
    ASSERT_TRUE(QFile::link(d + "/Karaoke/Pop", d + "/link"));
    const QStringList roots = lt::library_folder_list({d + "/Karaoke//", "", d + "/Other/"});
    // Trailing slashes are cut and the empty entry is dropped, so later comparisons see one form
    // of each folder.
    EXPECT_EQ(roots, QStringList({d + "/Karaoke", d + "/Other"}));
    struct Case {
        QString folder;
        bool inside;
    } cases[] = {
        {d + "/Karaoke", true}, {d + "/Karaoke/", true}, {d + "/Karaoke/Pop", true},
        {d + "/Karaoke/../Karaoke/Pop", true}, {d + "/link", true},  // a link into the library
        {d + "/Karaoke Extra", false}, {d, false}, {d + "/karaoke", false},
    };
    // Paths are resolved before they are compared: ".." is folded and the link counts as the
    // folder it points to. The parent of a library folder is not inside it, and letter case
    // matters.
    for (const Case& c : cases) EXPECT_EQ(lt::inside_library(c.folder, roots), c.inside) << c.folder.toStdString();

    EXPECT_EQ(lt::relative_name(d + "/Karaoke/Pop/Song.mp3", roots), "Pop/Song.mp3");
    // A file under none of the library folders keeps just its name, so it lands directly in the
    // chosen folder.
    EXPECT_EQ(lt::relative_name(d + "/Elsewhere/x/Song.mp3", roots), "Song.mp3");
    EXPECT_EQ(lt::relative_name(d + "/Karaoke Extra/Song.mp3", roots), "Song.mp3");
    // The root "/" already ends in a slash; adding another before comparing would make nothing
    // match.
    EXPECT_EQ(lt::relative_name("/Song.mp3", {"/"}), "Song.mp3");

    const QSet<QString> taken = {"/o/Song.mp3", "/o/Song (2).mp3", "/o/.hidden", "/o/a.b.cdg", "/o/noext"};
    auto is_taken = [&](const QString& p) { return taken.contains(p); };
    // Numbering starts at 2 and goes on until a name is free: "Song.mp3" and "Song (2).mp3" are
    // taken, so 3 is the answer.
    EXPECT_EQ(lt::free_name("/o/Song.mp3", is_taken), "/o/Song (3).mp3");
    // A leading dot does not begin an extension, so the number goes at the end. In a.b.cdg below
    // just the last suffix counts as the extension.
    EXPECT_EQ(lt::free_name("/o/.hidden", is_taken), "/o/.hidden (2)");
    EXPECT_EQ(lt::free_name("/o/a.b.cdg", is_taken), "/o/a.b (2).cdg");
    EXPECT_EQ(lt::free_name("/o/noext", is_taken), "/o/noext (2)");
    EXPECT_EQ(lt::free_name("/o/free.mp3", is_taken), "/o/free.mp3");
}

TEST(HealthMove, MoverNeverLosesAFile) {
    const QString d = test::make_temp_dir(QStringLiteral("mover"));
    // Same volume.
    const QString src = put(d + "/lib/a.mp3", "audio");
    // move_file() does not create the destination folder; its caller has to do that first.
    EXPECT_THROW(lt::move_file(src, d + "/out/a.mp3"), OSError);  // no folder there: source stays
    EXPECT_TRUE(QFileInfo::exists(src));
    QDir().mkpath(d + "/out");
    put(d + "/out/taken.mp3", "other");
    // An existing destination is an error and is not overwritten, so finding a free name is also
    // up to the caller.
    EXPECT_THROW(lt::move_file(src, d + "/out/taken.mp3"), OSError);
    EXPECT_EQ(bytes(d + "/out/taken.mp3"), "other");
    // The same source is used after two failed tries, so this also shows that those left it whole.
    lt::move_file(src, d + "/out/a.mp3");
    EXPECT_FALSE(QFileInfo::exists(src));
    EXPECT_EQ(bytes(d + "/out/a.mp3"), "audio");
}

// A rename can't cross file systems, so here the mover has to copy and then remove the source. The
// test relies on /dev/shm and the temporary folder being on different volumes.
TEST(HealthMove, MoverAcrossVolumesLeavesExactlyOneCopy) {
    if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable()) GTEST_SKIP() << "no tmpfs at /dev/shm";
    // The process id keeps test runs at the same time apart; the removal below clears what an
    // earlier process with that id may have left.
    const QString shm = QStringLiteral("/dev/shm/velmora-move-%1").arg(QCoreApplication::applicationPid());
    QDir(shm).removeRecursively();
    const QString out = test::make_temp_dir(QStringLiteral("cross"));
    // A destructor does the cleaning because a failed ASSERT returns from the test early, and the
    // files would otherwise stay in memory-backed storage.
    struct Cleanup {
        QString dir;
        ~Cleanup() { QDir(dir).removeRecursively(); }
    } cleanup{shm};
    // 3 << 20 is 3,145,728 bytes.
    const QByteArray body(3 << 20, 'k');  // more than one copy buffer
    const QString src = put(shm + "/a.mp3", body);
    ::chmod(QFile::encodeName(src).constData(), 0640);
    // A time in the past with whole seconds: a copy that did not carry it over would show the
    // present time, and file systems with coarse time stamps can still store it exactly.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1500000000);
    {
        QFile f(src);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    struct Case {
        const char* name;
        // The first flag makes the copy fail, the second makes removing the source fail.
        lt::MoveFaults faults;
        bool taken;
    } failing[] = {
        {"copy fails", {true, false}, false},
        {"source can't be removed", {false, true}, false},
        {"destination appeared", {}, true},
    };
    for (const Case& c : failing) {
        SCOPED_TRACE(c.name);
        if (c.taken) put(out + "/a.mp3", "mine");
        EXPECT_THROW(lt::move_file(src, out + "/a.mp3", c.faults), OSError);
        EXPECT_EQ(bytes(src), body);
        // A failed move leaves no partial file behind. When the source can't be removed, the
        // finished copy has to be taken away again, or the song would exist twice.
        EXPECT_EQ(files_below(out), c.taken ? QStringList{"a.mp3"} : QStringList{});
        if (c.taken) {
            EXPECT_EQ(bytes(out + "/a.mp3"), "mine");
        }
        // Clears the planted file before the next step; after the other cases there is nothing to
        // remove.
        QFile::remove(out + "/a.mp3");
    }
    lt::move_file(src, out + "/a.mp3");
    EXPECT_FALSE(QFileInfo::exists(src));
    EXPECT_EQ(files_below(out), QStringList{"a.mp3"});
    EXPECT_EQ(bytes(out + "/a.mp3"), body);
    const QFileInfo moved(out + "/a.mp3");
    EXPECT_EQ(moved.lastModified(), when);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(out + "/a.mp3").constData(), &st), 0);
    // The mask drops the file type bits and keeps the permission bits, which must have come across
    // with the copy.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(HealthMove, LogAndScriptBytesAfterTwoRuns) {
    const QString d = test::make_temp_dir(QStringLiteral("log"));
    {
        // The inner scope ends the first log before the second one opens the same folder, as two
        // separate runs would.
        lt::MoveLog log(d);
        log.add("/lib/a.mp3", d + "/a.mp3");
        log.add("/lib/with, comma \"q\".mp3", d + "/with, comma \"q\".mp3");
    }
    {
        lt::MoveLog log(d);
        log.add("/lib/b.mp3", d + "/b (2).mp3");
    }
    const QByteArray dq = d.toUtf8();
    // The byte order mark is a literal of its own because a hex escape takes in every hex digit
    // that follows, and the F of "From" is one. Mark and heading appear once, so the second run
    // appended. Fields with a comma or quote are quoted, with inner quotes doubled.
    EXPECT_EQ(bytes(d + "/moved-files-log.csv"),
              "\xEF\xBB\xBF" "From,To\r\n"
              "/lib/a.mp3," + dq + "/a.mp3\r\n"
              "\"/lib/with, comma \"\"q\"\".mp3\",\"" + dq + "/with, comma \"\"q\"\".mp3\"\r\n"
              "/lib/b.mp3," + dq + "/b (2).mp3\r\n");
    const QList<lt::MovedPair> back = lt::read_move_log(d);
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[1], lt::MovedPair("/lib/with, comma \"q\".mp3", d + "/with, comma \"q\".mp3"));

    // A log that can't be opened (its name is taken by a folder) refuses records.
    const QString blocked = test::make_temp_dir(QStringLiteral("blocked"));
    QDir().mkpath(blocked + "/moved-files-log.csv");
    // Making the log does not throw even though it can't be opened; the error comes from add(),
    // and again on each further call.
    lt::MoveLog bad(blocked);
    EXPECT_THROW(bad.add("/a", "/b"), OSError);
    EXPECT_THROW(bad.add("/a", "/b"), OSError);

    platform::write_undo_script(d, back);
    const QFileInfo script(d + "/Put files back.sh");
    ASSERT_TRUE(script.exists());
    EXPECT_TRUE(script.permissions() & QFileDevice::ExeOwner);
    const QByteArray sh = bytes(script.filePath());
    EXPECT_TRUE(sh.startsWith("#!/bin/sh\n"));
    // The count in the question covers both runs, since the script is written from the whole log
    // and not from the latest run.
    EXPECT_TRUE(sh.contains("printf '%s' 'Put 3 files back where they were? Type Y and press Enter: '\n"));
    // The arguments are the original path, the present path and the original's folder, each quoted
    // for the shell.
    EXPECT_TRUE(sh.contains("put_back '/lib/b.mp3' '" + dq + "/b (2).mp3' '/lib'\n"));
    EXPECT_TRUE(sh.endsWith("echo 'Now rescan your library in Velmora Host (Library > Rescan All Folders Now).'\n"));
}

// A log name taken by something planted by another account is never written through: a link to
// a file elsewhere, a dangling link, a second name of a file elsewhere, a file of another user.
TEST(HealthMove, LogRefusesPlantedLinksAndForeignFiles) {
    const QString d = test::make_temp_dir(QStringLiteral("planted"));
    const QString target = put(d + "/elsewhere/.bashrc", "mine\n");
    struct Case {
        const char* what;
        std::function<void(const QString& log)> plant;
    };
    const std::vector<Case> cases{
        {"link", [&](const QString& log) { ASSERT_TRUE(QFile::link(target, log)); }},
        {"dangling link", [&](const QString& log) { ASSERT_TRUE(QFile::link(d + "/elsewhere/new", log)); }},
        {"hard link",
         [&](const QString& log) {
             // A second name for the same file is not a symbolic link, so refusing to follow links
             // would not be enough to catch it.
             ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(log).constData()), 0);
         }},
        {"another user's file",
         [&](const QString& log) {
             put(log, "theirs\n");
             if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
             ASSERT_EQ(::chown(QFile::encodeName(log).constData(), 65534, 65534), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = test::make_temp_dir(QStringLiteral("out"));
        const QString log = folder + "/moved-files-log.csv";
        // The name has to be taken before MoveLog is made, so that it meets the planted entry and
        // not a log of its own.
        c.plant(log);
        lt::MoveLog planted(folder);
        EXPECT_THROW(planted.add("/srv/karaoke/Band - Song $(id>~/x).mp3", folder + "/x.mp3"), OSError);
        EXPECT_THROW(planted.add("/a", "/b"), OSError);
        EXPECT_EQ(bytes(target), "mine\n");
        // Opening the dangling link for writing would create the file it points to, so that file
        // must still be absent.
        EXPECT_FALSE(QFileInfo::exists(d + "/elsewhere/new"));
    }
}

TEST(HealthMove, UndoBatMatchesItsTranscription) {
    const QByteArray& bat = platform::UNDO_BAT();
    const QList<QByteArray> lines = bat.split('\n');
    // Splitting at the final line feed adds one empty piece, hence 26 pieces for 25 lines.
    ASSERT_EQ(lines.size(), 26);  // 25 lines, each ended by CR LF
    EXPECT_TRUE(lines.last().isEmpty());
    for (int i = 0; i < 25; ++i) EXPECT_TRUE(lines[i].endsWith('\r')) << i;
    // Indexes count from 0, so this is the fifth line of the script.
    EXPECT_EQ(lines[4], "set \"KJ_SELF=%~f0\"\r");
    EXPECT_EQ(lines[15], "if ($ans -notmatch '^\\s*[Yy]') { Write-Host 'Cancelled.'; return }\r");
    EXPECT_EQ(lines[18], "    if ([IO.File]::Exists($r.To) -and -not [IO.File]::Exists($r.From)) {\r");
    EXPECT_EQ(lines[19].left(8), "        ");
    for (char c : bat) EXPECT_LT(static_cast<unsigned char>(c), 128);
    // A single quote can't be escaped inside single quotes, so the text is closed, an escaped
    // quote is added and the text is opened again: it's becomes 'it'\''s'. The $(x) stays plain
    // text.
    EXPECT_EQ(platform::shell_quote("it's $(x)"), "'it'\\''s $(x)'");
}

TEST(HealthMove, ShScriptPutsHostileNamesBack) {
    const QString d = test::make_temp_dir(QStringLiteral("undo"));
    const QString lib = d + "/lib", out = d + "/out";
    // Each name would break a careless script in its own way: by ending a quote, running a
    // command, splitting a line, or needing a subfolder that the library does not have yet.
    const QStringList names = {"it's.mp3", "$(touch PWNED).mp3", "`touch PWNED2`.cdg", "line\nbreak.mp3",
                               "a \"q\" & 100% ; b.mp3", "sub dir/x.mp3"};
    QList<lt::MovedPair> records;
    {
        // Made before the folder exists, so MoveLog has to cope with that. The scope closes the
        // log before it is read back.
        lt::MoveLog log(out);
        QDir().mkpath(out + "/sub dir");
        for (const QString& n : names) {
            put(out + "/" + n, n.toUtf8());
            records.append({lib + "/" + n, out + "/" + n});
            log.add(lib + "/" + n, out + "/" + n);
        }
    }
    // The records are read back from the log, so the quoting of the name with a line break is
    // tested on the way too.
    platform::write_undo_script(out, lt::read_move_log(out));
    auto run = [&](const QByteArray& answer) {
        QProcess sh;
        // A command run by accident from one of the names would leave its file in this folder,
        // where the count of files further down would notice it.
        sh.setWorkingDirectory(d);
        sh.start(QStringLiteral("sh"), {out + "/Put files back.sh"});
        EXPECT_TRUE(sh.waitForStarted(10000));
        sh.write(answer);
        // Closing the input gives the script an end of file, so a further read could not wait for
        // ever.
        sh.closeWriteChannel();
        if (!sh.waitForFinished(20000)) sh.kill();
        return QString::fromUtf8(sh.readAllStandardOutput());
    };
    const QString cancelled = run("n\n");
    EXPECT_TRUE(cancelled.contains("Cancelled.")) << cancelled.toStdString();
    EXPECT_EQ(files_below(lib), QStringList{});

    // Blanks before the letter are accepted, and the capital Y here counts the same as the small
    // one in the last run.
    const QString first = run("  Y\n");
    EXPECT_TRUE(first.contains("Put back 6 files. Skipped 0 (already there, or missing).")) << first.toStdString();
    QStringList want = names;
    want.sort();
    EXPECT_EQ(files_below(lib), want);
    for (const QString& n : names) EXPECT_EQ(bytes(lib + "/" + n), n.toUtf8());
    // The script and the log stay after undoing, which is what makes the second run below
    // possible. Capitals sort first, so "Put" stands before "moved".
    EXPECT_EQ(files_below(out), QStringList({"Put files back.sh", "moved-files-log.csv"}));
    // Six songs plus the script and the log make 8.
    EXPECT_EQ(files_below(d).size(), want.size() + 2);  // nothing else was made anywhere

    // Running it again does no harm: the moved files are gone from the folder, so all six are
    // skipped and nothing is overwritten.
    const QString second = run("y\n");
    EXPECT_TRUE(second.contains("Put back 0 files. Skipped 6")) << second.toStdString();
}
}  // namespace VELMORA_UNITY_ID

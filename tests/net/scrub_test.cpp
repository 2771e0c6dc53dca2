/*
 * Checks that text bound for a crash report loses names, titles, paths and addresses but stays
 * useful, and that the system's name is put together correctly. Each table pairs an input with the
 * exact text expected, so a change in scrubbing shows up as a changed row. The home folder comes
 * from the HOME variable, which a guard object swaps for the length of a test.
 */
#include "velmora/net/crash_report/scrub.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora::net::crash_report;

namespace {

// Points the home folder at a made-up user for the life of the object.
class FakeHome {
public:
    // The old value is saved in the initialiser, before the body overwrites it. The variable
    // belongs to the whole process, so the object must live as long as the calls that depend on
    // it.
    explicit FakeHome(const QByteArray& home) : _old(qgetenv("HOME")) { qputenv("HOME", home); }
    ~FakeHome() { qputenv("HOME", _old); }

private:
    QByteArray _old;
};

}  // namespace

TEST(Scrub, TakesPersonalDetailsOut) {
    FakeHome home("/srv/hosts/ana");
    struct Case { QString in, out; };
    const Case cases[] = {
        {QString(), QString()},
        {" \n\t ", " \n\t "},
        // the home folder, then what lies inside it
        {"home is /srv/hosts/ana", "home is ~"},
        {"open /srv/hosts/ana/Music/Queen.MP3 failed", "open <file.mp3> failed"},
        {"open /srv/hosts/ana/Music/Song One.mp3", "open <file.mp3>"},
        {"open /srv/hosts/anastasia/Bo Kim.mp3", "open <file.mp3>"},
        {"/tmp/x.log\n/mnt/share/songs:\nkept", "<file.log>\n<folder>\nkept"},
        // trace references
        {"  File \"C:\\Users\\ana\\app\\velmora\\ui\\main_window.cpp\", line 12, in _build_ui",
         "  File <velmora/ui/main_window.cpp>, line 12, in _build_ui"},
        {"  File \"/usr/include/c++/12/bits/stl_vector.h\", line 3", "  File <stl_vector.h>, line 3"},
        {"  File \"<frozen start>\", line 5", "  File \"...\", line 5"},
        // Windows and network paths
        {"Cannot open D:\\Karaoke Songs\\ABBA - SOS.CDG now", "Cannot open <file.cdg> now"},
        {"scan D:\\Karaoke\\New stuff", "scan <folder>"},
        {"share \\\\server\\songs, retry", "share <folder>"},
        // any root, spaces and dots in folder and file names, several paths on a line
        {"Queued song not found anywhere in the library: /media/Ana Lee/Ana Lee & Bo Kim - Duet.mp4",
         "Queued song not found anywhere in the library: <file.mp4>"},
        {"Relocated queued song /media/Old Drive/Ana Lee.cdg -> /run/media/New Drive/Ana Lee.cdg",
         "Relocated queued song <file.cdg> -> <file.cdg>"},
        {"bgm: couldn't play /srv/hosts/ana/My Music/Bo Kim - Tune.mp3: file not found",
         "bgm: couldn't play <file.mp3>: file not found"},
        {"scan /media/v1.2 songs/Ana Lee", "scan <folder>"},
        {"scan /media/Mr.Big Ana Lee: gone", "scan <folder>"},
        {"open '/media/Don't Stop.mp3' failed", "open '<file.mp3>' failed"},
        {"see https://velmora.example/v1/crash, 3/4 done", "see https://velmora.example/v1/crash, 3/4 done"},
        // the names and titles in the program's own lines
        {"Next song check: Ana Lee's 'Bo's Song' - file not found", "Next song check: <singer>'s '<title>' - file not found"},
        {"Host was closed during 'Tune' (Ana Lee) at 1:23 - offering to resume",
         "Host was closed during '<title>' (<singer>) at 1:23 - offering to resume"},
        {"Host was closed during 'Tune' (Ana (Lee)) - offering to resume",
         "Host was closed during '<title>' (<singer>) - offering to resume"},
        {"Phone matched to Ana Lee (their songs go to that phone)", "Phone matched to <singer> (their songs go to that phone)"},
        // quotes
        {"don't stop", "don't stop"},
        {"singer 'Ana Lee' added", "singer '...' added"},
        {"a 'b'c d", "a 'b'c d"},
        {"title \"Hello World\" queued", "title \"...\" queued"},
        {"x '" + QString(201, 'q') + "' y", "x '...' y"},
        {"x \"" + QString(201, 'q') + "\" y", "x \"...\" y"},
        // e-mail addresses
        {"mail ana.k+show@example.co.uk now", "mail <email> now"},
        // length, in characters
        {QString(7000, 'a'), QString(6000, 'a')},
        {QString(5999, 'a') + QString::fromUcs4(U"\U0001F600\U0001F600"), QString(5999, 'a') + QString::fromUcs4(U"\U0001F600")},
    };
    // A failing row shows only the first 120 units of its input, since some rows run to thousands.
    for (const Case& c : cases) EXPECT_EQ(scrub(c.in), c.out) << c.in.left(120).toStdString();
}

TEST(Scrub, ShortHomeFolderIsLeftAlone) {
    // If a home folder this short were replaced, /abc.mp3 would turn into ~c.mp3 instead of the
    // placeholder for a file.
    FakeHome home("/ab");
    EXPECT_EQ(scrub("in /abc.mp3"), "in <file.mp3>");
}

TEST(OsName, NamesTheWindowsReleaseByItsBuild) {
    struct Case { QString system, release, version, name; };
    // Both Windows releases call themselves 10, so the third part of the version decides: 22000
    // gives Windows 11, 21999 still Windows 10. When that part is absent or not a number, the
    // whole version goes in the brackets. Linux uses the release and ignores the version.
    const Case cases[] = {
        {"Windows", "10", "10.0.22000", "Windows 11 (build 22000)"},
        {"Windows", "10", "10.0.21999", "Windows 10 (build 21999)"},
        {"Windows", "10", "10.0", "Windows 10 (10.0)"},
        {"Windows", "10", "10.0.x1", "Windows 10 (10.0.x1)"},
        {"Linux", "6.1.0-13-amd64", "#1 SMP", "Linux 6.1.0-13-amd64"},
    };
    // The values are passed in, so the Windows rows can be checked on a Linux machine; the line
    // after asks the real system.
    for (const Case& c : cases) EXPECT_EQ(os_name_of(c.system, c.release, c.version), c.name);
    EXPECT_TRUE(os_name().startsWith("Linux ")) << os_name().toStdString();
}
}  // namespace VELMORA_UNITY_ID

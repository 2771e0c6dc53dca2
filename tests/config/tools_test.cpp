/*
 * Checks how a helper program such as ffmpeg or mpv is looked up. The tests lay out small script
 * files in temporary folders, hand `_find_tool` an override, a bin folder and a search path, and
 * compare the path that comes back. An override that names a file wins, then the places under bin,
 * then the search path; an empty string means nothing was found. The last test asks `find_tool`
 * about the machine it runs on.
 */
#include "velmora/config/tools.h"
#include "tests/support/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// A file that the lookup may take for a tool.
QString make_tool(const QString& path, bool executable = true) {
    test::write_file(path, "#!/bin/sh\n");
    // setPermissions replaces the whole set, so a file made with executable = false ends up with
    // owner read and write and no execute bit.
    QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executable) p |= QFileDevice::ExeOwner;
    QFile::setPermissions(path, p);
    return path;
}

// The current folder belongs to the whole process. The destructor puts the old one back even when
// a failed ASSERT leaves the test early. Declare the guard before calling setCurrent, since it
// notes the folder when it is made.
struct CwdGuard {
    QString old = QDir::currentPath();
    ~CwdGuard() { QDir::setCurrent(old); }
};

}  // namespace

TEST(FindTool, OverrideThenBinPlacesThenSearchPath) {
    const QString root = test::make_temp_dir(QStringLiteral("tools"));
    const QString bin = root + QStringLiteral("/bin");
    const QString sys = root + QStringLiteral("/sys");
    make_tool(bin + QStringLiteral("/ffmpeg/ffmpeg"));
    make_tool(bin + QStringLiteral("/ffmpeg/ffprobe"));
    make_tool(sys + QStringLiteral("/mpv"));
    const QString own = make_tool(root + QStringLiteral("/own/ffmpeg"));
    const QString unnormalised = root + QStringLiteral("/own/../own/ffmpeg");

    struct Case { const char* name; QString override_path; QString want; };
    const std::vector<Case> cases = {
        {"ffmpeg", {}, bin + QStringLiteral("/ffmpeg/ffmpeg")},    // bin/<name>/<name>
        {"ffprobe", {}, bin + QStringLiteral("/ffmpeg/ffprobe")},  // bin/ffmpeg/<name>
        {"mpv", {}, sys + QStringLiteral("/mpv")},                 // search path
        {"ffmpeg", own, own},                                      // the override wins over bin
        {"ffmpeg", unnormalised, unnormalised},                    // and comes back as written
        {"ffmpeg", root + QStringLiteral("/nope/ffmpeg"), bin + QStringLiteral("/ffmpeg/ffmpeg")},
        {"ffmpeg", root + QStringLiteral("/own"), bin + QStringLiteral("/ffmpeg/ffmpeg")},  // a folder
        {"ffplay", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(config::_find_tool(c.name, c.override_path, bin, sys), c.want) << c.name << " " << c.override_path.toStdString();

    // The places rank bin/<name>/<name>, then bin/mpv/<name>, then bin/ffmpeg/<name>.
    make_tool(bin + QStringLiteral("/mpv/ffprobe"));
    // The files are added from the lowest rank to the highest, so each new one has to displace the
    // last answer: bin/ffmpeg/ffprobe gives way to bin/mpv/ffprobe, and that to
    // bin/ffprobe/ffprobe.
    EXPECT_EQ(config::_find_tool("ffprobe", {}, bin, sys), bin + QStringLiteral("/mpv/ffprobe"));
    make_tool(bin + QStringLiteral("/ffprobe/ffprobe"));
    EXPECT_EQ(config::_find_tool("ffprobe", {}, bin, sys), bin + QStringLiteral("/ffprobe/ffprobe"));
    // A file bin/<name> comes first of all (and before the search path).
    make_tool(bin + QStringLiteral("/mpv2"));
    make_tool(sys + QStringLiteral("/mpv2"));
    EXPECT_EQ(config::_find_tool("mpv2", {}, bin, sys), bin + QStringLiteral("/mpv2"));
}

TEST(FindTool, SearchPathTakesOnlyAbsoluteFoldersAndRunnableFiles) {
    const QString root = test::make_temp_dir(QStringLiteral("tools"));
    CwdGuard cwd;
    make_tool(root + QStringLiteral("/mpv"));                             // in the current folder
    make_tool(root + QStringLiteral("/rel/mpv"));                         // under a relative entry
    make_tool(root + QStringLiteral("/a/mpv"), /*executable=*/false);     // not runnable
    QDir().mkpath(root + QStringLiteral("/b/mpv"));                       // a folder
    make_tool(root + QStringLiteral("/c/mpv"));
    ASSERT_TRUE(QDir::setCurrent(root));

    // This folder is never created, so the places under bin cannot answer and the search path
    // decides.
    const QString no_bin = root + QStringLiteral("/no-bin");
    const QString sep(QDir::listSeparator());
    // The good folder stands last. A lookup that accepted one of the five entries before it would
    // stop there and return something other than root/c/mpv.
    const QString path = QStringList{QString(), QStringLiteral("."), QStringLiteral("rel"), root + QStringLiteral("/a"),
                                     root + QStringLiteral("/b"), root + QStringLiteral("/c")}
                             .join(sep);
    EXPECT_EQ(config::_find_tool("mpv", {}, no_bin, path), root + QStringLiteral("/c/mpv"));
    EXPECT_EQ(config::_find_tool("mpv", {}, no_bin, QStringList{QString(), QStringLiteral(".")}.join(sep)), QString());
    EXPECT_EQ(config::_find_tool("mpv", {}, no_bin, QString()), QString());
}

TEST(FindTool, FindsTheInstalledPlayerOnThisSystem) {
    // Needs mpv installed on the machine that runs the tests.
    QString mpv = config::find_tool(QStringLiteral("mpv"));
    ASSERT_FALSE(mpv.isEmpty());
    EXPECT_TRUE(QFileInfo(mpv).isAbsolute());
    EXPECT_TRUE(mpv.endsWith(QStringLiteral("/mpv")));
}
}  // namespace VELMORA_UNITY_ID

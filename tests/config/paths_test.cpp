/*
 * Checks where the program looks for its folders and read-only files, and which file extensions it
 * knows. The public values are compared with the test profile, while the functions with a leading
 * underscore are called directly, with a program folder as argument or after changing the
 * environment. The data folder is worked out anew at each such call, so a changed variable shows
 * at once. Environment and current folder belong to the whole process, so a test that changes them
 * puts them back.
 */
#include "velmora/config/paths.h"
#include "velmora/base/errors.h"
#include "tests/support/profile.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {
// Restores one environment variable at the end of the scope. The flag is needed because qgetenv
// returns an empty array both for an unset variable and for an empty one.
struct EnvGuard {
    QByteArray name, old;
    bool had;
    explicit EnvGuard(const char* n) : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n)) {}
    ~EnvGuard() { had ? qputenv(name.constData(), old) : qunsetenv(name.constData()); }
};
}  // namespace

TEST(Paths, FoldersLiveInTheProfileAndExist) {
    QString data = test::profile_dir() + QStringLiteral("/VelmoraHost");
    EXPECT_EQ(config::DATA_DIR(), data);
    EXPECT_EQ(config::DB_PATH(), data + QStringLiteral("/velmorahost.db"));
    EXPECT_EQ(config::SETTINGS_PATH(), data + QStringLiteral("/settings.json"));
    // Nothing in this test makes these folders, so they must exist by the time their paths are
    // handed out.
    for (const QString& dir : {config::LOG_DIR(), config::CACHE_DIR(), config::ZIP_CACHE_DIR()})
        EXPECT_TRUE(QFileInfo(dir).isDir()) << dir.toStdString();
    EXPECT_EQ(config::ZIP_CACHE_DIR(), data + QStringLiteral("/cache/zips"));
    EXPECT_TRUE(QFileInfo(config::APP_DIR()).isAbsolute());
    EXPECT_EQ(config::BIN_DIR(), config::APP_DIR() + QStringLiteral("/bin"));
    EXPECT_EQ(config::ASSETS_DIR(), config::APP_DIR() + QStringLiteral("/assets"));
}

// The read-only files come from an installed program's share folder, else from beside the program
// (a build folder, a copy put somewhere by hand); a missing one is named, in order.
TEST(Paths, ReadOnlyFilesComeFromTheInstallFolderOrBesideTheProgram) {
    // Three layouts in one tree: /usr/bin has a share folder next to it, /build has its own
    // assets, and /opt/bin has neither. mkpath makes a folder of each entry, a.zip included, which
    // the last check relies on.
    const QString root = test::make_temp_dir(QStringLiteral("layout"));
    for (const char* dir : {"/usr/bin", "/usr/share/velmora-host/tools", "/build/assets", "/opt/bin",
                            "/usr/share/velmora-host/backgrounds/a.zip"})
        ASSERT_TRUE(QDir().mkpath(root + QLatin1String(dir)));
    test::write_file(root + QStringLiteral("/usr/share/velmora-host/icon.png"), "png");
    if (!config::IS_WINDOWS) {
        EXPECT_EQ(config::_assets_dir(root + "/usr/bin"), root + "/usr/share/velmora-host");
    }
    EXPECT_EQ(config::_assets_dir(root + "/build"), root + "/build/assets");
    // With neither layout present, the path beside the program is returned even though no such
    // folder exists.
    EXPECT_EQ(config::_assets_dir(root + "/opt/bin"), root + "/opt/bin/assets");
    // The shipped tools' folder goes with them: never a "bin" inside the system's /usr/bin.
    if (!config::IS_WINDOWS) {
        EXPECT_EQ(config::_bin_dir(root + "/usr/bin"), root + "/usr/share/velmora-host/bin");
    }
    EXPECT_EQ(config::_bin_dir(root + "/build"), root + "/build/bin");
    // A folder where a file should be is as good as missing.
    EXPECT_EQ(config::missing_files(root + "/usr/share/velmora-host",
                                    {"icon.png", "tools/slips.html", "backgrounds/a.zip", "tools/poster.html"}),
              (QStringList{"tools/slips.html", "backgrounds/a.zip", "tools/poster.html"}));
}

TEST(Paths, DataDirFollowsTheEnvironment) {
    QString home = test::make_temp_dir(QStringLiteral("home"));
    EnvGuard g("XDG_CONFIG_HOME");
    // No part of this path exists yet, so the call has to create the parents as well as the last
    // folder.
    QString base = test::make_temp_dir() + QStringLiteral("/not/yet/there");
    qputenv("XDG_CONFIG_HOME", base.toUtf8());
    EXPECT_EQ(config::_data_dir(), base + QStringLiteral("/VelmoraHost"));
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("/VelmoraHost")).isDir());
    // A second call changes nothing.
    EXPECT_EQ(config::_data_dir(), base + QStringLiteral("/VelmoraHost"));

    // An empty variable must not be taken as a base folder: the path falls back to .config under
    // HOME.
    qputenv("XDG_CONFIG_HOME", QByteArray());
    EnvGuard h("HOME");
    qputenv("HOME", home.toUtf8());
    EXPECT_EQ(config::_data_dir(), home + QStringLiteral("/.config/VelmoraHost"));
}

TEST(Paths, RelativeVariableIsUsedUnchanged) {
    EnvGuard g("XDG_CONFIG_HOME");
    QString cwd = QDir::currentPath();
    // The relative path is resolved against the current folder, so the test moves to a temporary
    // one first and does not create "rel" wherever it was started.
    QDir::setCurrent(test::make_temp_dir());
    qputenv("XDG_CONFIG_HOME", "rel/base");
    EXPECT_EQ(config::_data_dir(), QStringLiteral("rel/base/VelmoraHost"));
    EXPECT_TRUE(QFileInfo(QStringLiteral("rel/base/VelmoraHost")).isDir());
    QDir::setCurrent(cwd);
}

TEST(Paths, AFileWhereTheFolderShouldBeIsAnError) {
    EnvGuard g("XDG_CONFIG_HOME");
    QString base = test::make_temp_dir();
    test::write_file(base + QStringLiteral("/VelmoraHost"), "x");
    qputenv("XDG_CONFIG_HOME", base.toUtf8());
    EXPECT_THROW(config::_data_dir(), OSError);
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("/VelmoraHost")).isFile());
}

TEST(Paths, FileTypeTables) {
    const auto& exts = config::MEDIA_EXTS();
    EXPECT_EQ(exts.size(), 24);
    EXPECT_TRUE(exts.contains(QStringLiteral(".kar")));
    EXPECT_TRUE(exts.contains(QStringLiteral(".zip")));
    // The lookup is exact and the entries are lower case, so a suffix has to be lowered before it
    // is looked up.
    EXPECT_FALSE(exts.contains(QStringLiteral(".MP3")));
    EXPECT_EQ(config::CDG_AUDIO_EXTS(),
              (QStringList{".mp3", ".ogg", ".wav", ".flac", ".m4a", ".aac", ".wma"}));
}
}  // namespace VELMORA_UNITY_ID

// The studio account key at rest: never in settings.json or a copy of the settings, in its own
// owner-only file beside it.

#include "tests/support/profile.h"
#include "velmora/config/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <filesystem>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

QString settings_in(const QString& dir) { return dir + QStringLiteral("/settings.json"); }

}  // namespace

// Walks one profile through set, save, reload, whole-object writes and clearing. The steps share
// one folder, so each check rests on the saves before it.
TEST(StudioKeyAtRest, LivesInItsOwnOwnerOnlyFileAndGoesWhenEmptied) {
    const QString dir = test::make_temp_dir(QStringLiteral("key"));
    config::Settings s(settings_in(dir));
    // A fresh profile answers null, not an empty string; the unreadable-file test below expects ""
    // instead.
    EXPECT_TRUE(s.get("studio_key").is_null());
    s.set("studio_key", "sk-secret-1");
    s.set("studio_email", "host@example.com");
    EXPECT_EQ(s.get("studio_key"), "sk-secret-1");
    EXPECT_EQ(s["studio_key"], "sk-secret-1");
    // get() and operator[] both find the key, yet data() leaves it out, so code that copies or
    // dumps data() never carries it.
    EXPECT_FALSE(s.data().contains("studio_key"));
    ASSERT_TRUE(s.save());

    const QString key_file = dir + QStringLiteral("/studio-key");
    EXPECT_EQ(s.secret_path(), key_file);
    EXPECT_EQ(test::read_text(key_file), QStringLiteral("sk-secret-1"));
    namespace fs = std::filesystem;
    // The comparison is exact: mode 0600 passes, and one extra group or other bit fails.
    EXPECT_EQ(fs::status(key_file.toStdString()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    const QString file = test::read_text(settings_in(dir));
    EXPECT_FALSE(file.contains(QStringLiteral("sk-secret-1")));
    EXPECT_FALSE(file.contains(QStringLiteral("studio_key")));
    EXPECT_TRUE(file.contains(QStringLiteral("host@example.com")));
    // QDir::Hidden makes dot-named leftovers count too, since a temporary file left behind could
    // still hold the key.
    EXPECT_TRUE(QDir(dir).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden).isEmpty());

    // The next start reads it back; whole-object writers cannot drop or copy it.
    config::Settings again(settings_in(dir));
    EXPECT_EQ(again.get("studio_key"), "sk-secret-1");
    // data() has no studio_key, so update() must not take its absence as a deletion. The edit()
    // below goes further and replaces the object with an empty one.
    again.update(again.data());
    again.edit([](json::Json& d) { d = json::Json::object(); });
    EXPECT_EQ(again.get("studio_key"), "sk-secret-1");
    // A key that arrives inside a whole object is still routed to the secret: get() returns it and
    // data() stays without it.
    again.update(json::Json{{"studio_key", "sk-2"}});
    EXPECT_EQ(again.get("studio_key"), "sk-2");
    EXPECT_FALSE(again.data().contains("studio_key"));

    // Unlinking empties it: the file goes.
    again.set("studio_key", "");
    ASSERT_TRUE(again.save());
    EXPECT_FALSE(QFileInfo::exists(key_file));
    // With the file gone the key counts as absent, so get() falls back to the caller's default.
    EXPECT_EQ(config::Settings(settings_in(dir)).get("studio_key", "none"), "none");
}

// The plain key is usable straight after loading and already hidden from data(); the disk changes
// only at save(), which writes the key file and drops the key from settings.json.
TEST(StudioKeyAtRest, AnOlderPlainKeyMovesOutAtTheNextSave) {
    const QString dir = test::make_temp_dir(QStringLiteral("old"));
    test::write_file(settings_in(dir), R"({"studio_key": "sk-old", "volume": 40})");
    config::Settings s(settings_in(dir));
    EXPECT_EQ(s.get("studio_key"), "sk-old");
    EXPECT_FALSE(s.data().contains("studio_key"));
    ASSERT_TRUE(s.save());
    EXPECT_EQ(test::read_text(dir + QStringLiteral("/studio-key")), QStringLiteral("sk-old"));
    EXPECT_FALSE(test::read_text(settings_in(dir)).contains(QStringLiteral("sk-old")));
    EXPECT_EQ(config::Settings(settings_in(dir)).get("studio_key"), "sk-old");
}

TEST(StudioKeyAtRest, AnUnreadableKeyFileMeansNotLinkedAndIsLeftAlone) {
    const QString dir = test::make_temp_dir(QStringLiteral("bad"));
    test::write_file(settings_in(dir), R"({"studio_key": "sk-plain"})");
    // A directory at that path can be neither read as a key nor replaced by a plain file write.
    ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("studio-key")));  // a folder where the file should be
    config::Settings s(settings_in(dir));
    // The unreadable key file wins over the plain key in settings.json: the result is "", not
    // sk-plain.
    EXPECT_EQ(s.get("studio_key"), "");
    s.set("volume", 20);
    ASSERT_TRUE(s.save());
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/studio-key")).isDir());
    // The save succeeds and still strips the plain key, although the folder leaves no place to
    // move it to.
    EXPECT_FALSE(test::read_text(settings_in(dir)).contains(QStringLiteral("sk-plain")));
}
}  // namespace VELMORA_UNITY_ID

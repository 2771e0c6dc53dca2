/*
 * Runs the graphics chip preference code against a registry kept in memory and checks what it
 * writes, removes, logs and leaves alone. The fixture makes two small .exe files whose paths serve
 * as value names, and passes a MemoryStore to _apply along with settings that hold the choice and
 * the gpu_pref_set flag. That flag tells whether the stored values are the program's own. The last
 * tests cover the list of executables and the table of choices.
 */
#include "velmora/config/paths.h"
#include "velmora/app/gpu_pref.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "tests/support/profile.h"

#include <QDir>
#include <QMap>
#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;

namespace {

// The registry exists only on Windows; this store keeps the key's values in memory and can
// be told to fail like a registry without rights would.
class MemoryStore : public platform::GpuStore {
public:
    QMap<QString, QString> values;
    // Stays true after close(), so a test can still see that the key was created.
    bool exists = false;
    bool is_open = false;
    // Counts writes and removals alike, even the removal of a name that is not there.
    int changes = 0;
    QString fail_write_on;  // a value name whose writing fails

    void open() override {
        exists = true;
        is_open = true;
    }
    std::optional<QString> read(const QString& name) override {
        // A read before open() or after close() fails the test, which holds the code to the right
        // order of calls.
        EXPECT_TRUE(is_open);
        if (!values.contains(name)) return std::nullopt;
        return values.value(name);
    }
    void write(const QString& name, const QString& text) override {
        // Thrown before anything is stored, so a refused write leaves no value and is not counted
        // as a change.
        if (name == fail_write_on) throw OSError(QStringLiteral("[WinError 5] Access is denied"));
        values[name] = text;
        ++changes;
    }
    void remove(const QString& name) override {
        values.remove(name);
        ++changes;
    }
    void close() override { is_open = false; }
};

class GpuPrefTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test::make_temp_dir(QStringLiteral("gpu"));
        host = test::write_file(dir + QStringLiteral("/VelmoraHost.exe"), "MZ");
        mpv = test::write_file(dir + QStringLiteral("/bin/mpv.exe"), "MZ");
        log::setup_logging(config::LOG_DIR());
    }
    void TearDown() override { log::shutdown_logging(); }

    // Sets both values in memory without saving them, so a second Settings object on the same path
    // does not see them.
    std::unique_ptr<config::Settings> settings(const Json& choice, bool ours) {
        auto s = std::make_unique<config::Settings>(dir + QStringLiteral("/settings.json"));
        s->set("gpu_pref", choice);
        s->set("gpu_pref_set", ours);
        return s;
    }
    bool apply(config::Settings& s, MemoryStore& store, const QString& mpv_path) {
        // The program is passed as the same path twice and must be handled once: a first "high"
        // makes two changes, one for the host and one for mpv, not three.
        return app::gpu_pref::_apply(s, mpv_path, store, {host, host});
    }
    int log_count(const QString& text) { return test::read_log().count(text); }

    QString dir, host, mpv;
};

}  // namespace

TEST_F(GpuPrefTest, ChoicesWriteOrRemoveOnlyTheProgramsOwnValues) {
    const QString hi = QStringLiteral("GpuPreference=2;");
    const QString lo = QStringLiteral("GpuPreference=1;");
    const QString windows_own = QStringLiteral("GpuPreference=0;");
    struct Case {
        const char* what;
        Json choice;
        bool ours;
        QString before;  // the value of both executables ("" for none)
        QString after;
        bool changed;
        bool ours_after;
    };
    // In "back to auto" the flag is true and the text is one the program writes, so both values
    // go, the call returns true and the flag drops. With the flag false, the same text stays. With
    // the flag true but another text, the text stays and only the flag drops.
    const std::vector<Case> cases = {
        {"high on a fresh key", "high", false, "", hi, true, true},
        {"same choice again", "high", true, hi, hi, false, true},
        {"high to power", "power", true, hi, lo, true, true},
        {"back to auto", "auto", true, hi, "", true, false},
        {"auto keeps the host's own choice", "auto", false, hi, hi, false, false},
        {"auto keeps another text", "auto", true, windows_own, windows_own, false, false},
        {"unknown choice is auto", "turbo", true, lo, "", true, false},
        {"a number is auto", 2, true, lo, "", true, false},
        {"high over another text", "high", false, windows_own, hi, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryStore store;
        if (!c.before.isEmpty()) store.values = {{host, c.before}, {mpv, c.before}};
        auto s = settings(c.choice, c.ours);
        EXPECT_EQ(apply(*s, store, mpv), c.changed);
        QMap<QString, QString> want;
        if (!c.after.isEmpty()) want = {{host, c.after}, {mpv, c.after}};
        EXPECT_EQ(store.values, want);
        EXPECT_EQ((*s)["gpu_pref_set"], c.ours_after);
        EXPECT_FALSE(store.is_open);
    }
}

TEST_F(GpuPrefTest, LogsOnlyWhenSomethingChanged) {
    MemoryStore store;
    auto s = settings("high", false);
    ASSERT_TRUE(apply(*s, store, mpv));
    ASSERT_FALSE(apply(*s, store, mpv));
    // The first call wrote two values. The second found both already in place, so it wrote nothing
    // and the log line below appears once.
    EXPECT_EQ(store.changes, 2);
    EXPECT_EQ(log_count(QStringLiteral("INFO [MainThread] velmora.gpu_pref: graphics chip set to high for ['%1', '%2']")
                            .arg(host, mpv)),
              1);
    // The flag reaches the file only with the next save.
    EXPECT_FALSE(config::Settings(s->path())["gpu_pref_set"].get<bool>());
}

TEST_F(GpuPrefTest, WithoutMpvOnlyTheProgramIsManaged) {
    MemoryStore store;
    auto s = settings("power", false);
    EXPECT_TRUE(apply(*s, store, QString()));
    EXPECT_EQ(store.values.keys(), QStringList{host});
    // On a missing key "auto" creates it and changes nothing else.
    MemoryStore fresh;
    // The flag starts true with no value behind it. The call reports no change, yet the flag must
    // still fall to false.
    auto a = settings("auto", true);
    EXPECT_FALSE(apply(*a, fresh, mpv));
    EXPECT_TRUE(fresh.exists);
    EXPECT_TRUE(fresh.values.isEmpty());
    EXPECT_EQ((*a)["gpu_pref_set"], false);
}

TEST_F(GpuPrefTest, FailureKeepsEarlierValuesAndTheFlag) {
    MemoryStore store;
    // The host's value is written before mpv's, so the failure strikes halfway. The first value is
    // not taken back, but the call returns false and the flag stays down.
    store.fail_write_on = mpv;
    auto s = settings("high", false);
    EXPECT_FALSE(apply(*s, store, mpv));
    EXPECT_EQ(store.values, (QMap<QString, QString>{{host, QStringLiteral("GpuPreference=2;")}}));
    EXPECT_EQ((*s)["gpu_pref_set"], false);
    EXPECT_FALSE(store.is_open);
    EXPECT_EQ(log_count(QStringLiteral("WARNING [MainThread] velmora.gpu_pref: couldn't set the graphics chip "
                                       "preference: [WinError 5] Access is denied")),
              1);
}

TEST_F(GpuPrefTest, WithoutARegistryNothingChangesAndNothingIsLogged) {
    auto s = settings("high", true);
    // This call passes no store, so it meets what the platform itself offers. The flag starts true
    // to show that it is left alone and not reset.
    EXPECT_FALSE(app::gpu_pref::apply(*s, mpv));
    EXPECT_EQ((*s)["gpu_pref_set"], true);
    EXPECT_EQ(log_count(QStringLiteral("velmora.gpu_pref")), 0);
}

// A program path is taken if the file exists and its name ends in .exe in either case, so
// OTHER.EXE counts while velmorahost and gone.exe do not. The mpv path only has to be an existing
// file. The program's paths come first, mpv last.
TEST_F(GpuPrefTest, ExecutableListTakesExistingExesOnce) {
    const QString rel = QDir::current().relativeFilePath(host);
    const QString upper = test::write_file(dir + QStringLiteral("/OTHER.EXE"), "MZ");
    const QString plain = test::write_file(dir + QStringLiteral("/velmorahost"), "");
    const QString gone = dir + QStringLiteral("/gone.exe");
    struct Case { QStringList program; QString mpv_path; QStringList want; };
    const std::vector<Case> cases = {
        {{host, host}, mpv, {host, mpv}},
        {{host, rel}, QString(), {host}},          // made absolute, then listed once
        {{upper, host}, plain, {upper, host, plain}},  // mpv needs no ".exe"
        {{plain, gone}, dir + QStringLiteral("/no-mpv"), {}},
        {{QString(), QString()}, dir, {}},       // a folder is no mpv
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::gpu_pref::_exes_from(c.program, c.mpv_path), c.want) << c.program.join(" ").toStdString();
    // The test program itself is no ".exe" here.
    EXPECT_EQ(app::gpu_pref::_exes(mpv), QStringList{mpv});
}

TEST(GpuPrefTables, ChoicesAndLabels) {
    // Ends the test on a wrong size, because the checks below index the table up to 2.
    ASSERT_EQ(app::gpu_pref::LABELS.size(), 3u);
    EXPECT_STREQ(app::gpu_pref::LABELS[0].value, "auto");
    EXPECT_STREQ(app::gpu_pref::LABELS[1].label, "High performance (the stronger chip, e.g. NVIDIA)");
    EXPECT_STREQ(app::gpu_pref::LABELS[2].value, "power");
    // Every preference the store is written with is one of the setting's values.
    for (const auto& [choice, text] : app::gpu_pref::VALUES)
        EXPECT_TRUE(std::any_of(app::gpu_pref::LABELS.begin(), app::gpu_pref::LABELS.end(),
                                [&](const config::SettingChoice& c) { return choice == QLatin1String(c.value); }))
            << choice.toStdString();
}
}  // namespace VELMORA_UNITY_ID

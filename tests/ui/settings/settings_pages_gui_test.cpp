// The Soundboard and Memes, Audio and Advanced pages from stored value to shown control, and
// Save: every page back into `data`, and the monitor check that stops it.

#include "tests/support/fake_mpv.h"
#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/host_locale.h"
#include "tests/support/program_run.h"
#include "tests/support/wait.h"
#include "tests/ui/settings/settings_fixture.h"
#include "velmora/config/defaults.h"
#include "velmora/config/theme.h"
#include "velmora/playback/devices.h"
#include "velmora/playback/engine.h"
#include "velmora/ui/settings/color_button.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "tests/support/probes.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::dialogs::SettingsDialog;
using json::Json;

namespace {

// Each call writes a file of its own, so two settings in one test don't share a store. An empty
// "mpv_path" counts as named and stays empty, which the test without mpv relies on.
std::unique_ptr<config::Settings> settings_with(const Json& stored) {
    return test::settings_file(stored, QStringLiteral("pages"));
}

// Gives the entries as shown, in order; the values behind them have to be read from the item data.
QStringList texts(const QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}

// With the system default ahead of them, these two make three entries in the karaoke box and four
// in the effects box, which starts with one more.
const std::vector<std::pair<QString, QString>> TWO_DEVICES = {
    {QStringLiteral("pulse/speakers"), QStringLiteral("Built-in speakers")},
    {QStringLiteral("pulse/usb"), QStringLiteral("USB Audio")},
};

// A fresh device-listing stand-in and its path.
QString listing_mpv(const std::vector<std::pair<QString, QString>>& devices) {
    static int n = 0;
    return test::write_listing_mpv(test::make_temp_dir(QStringLiteral("lister%1").arg(++n)), devices);
}

}  // namespace

TEST(SettingsPads, RowsShowTheStoredPadsInTheirColumns) {
    Json sb = Json::array();
    // Nine sounds are stored but a single meme, so one list is checked as given and the other as
    // filled up to nine.
    for (int i = 0; i < 9; ++i) sb.push_back({{"label", "S" + std::to_string(i)}, {"path", "/p/s" + std::to_string(i)}});
    Json memes = Json::array({Json{{"label", "Boo"}, {"path", "/m/boo.mp4"}, {"loop", true}}});
    auto s = settings_with({{"soundboard", sb}, {"memes", memes}, {"soundboard_volume", 35}});
    SettingsDialog d(*s, nullptr);
    // The tests call this before they reach for a control: the row lists and boxes are members the
    // page builders fill.
    d.ensure_all_pages();

    // Both sizes are asserted because the checks below index up to row 8.
    ASSERT_EQ(d.sb_rows.size(), 9);
    ASSERT_EQ(d.meme_rows.size(), 9);
    EXPECT_EQ(d.sb_rows[8].first->text(), QStringLiteral("S8"));
    EXPECT_EQ(d.sb_rows[8].second->text(), QStringLiteral("/p/s8"));
    EXPECT_EQ(d.meme_rows[0].first->text(), QStringLiteral("Boo"));
    EXPECT_EQ(d.meme_rows[1].first->text(), QString());  // filled up by the store
    EXPECT_EQ(d.meme_rows[0].first->placeholderText(), QStringLiteral("Label"));
    EXPECT_EQ(d.sb_vol->value(), 35);
    EXPECT_EQ(d.sb_vol->maximum(), 100);
    EXPECT_EQ(d.sb_vol->minimum(), 0);

    // Row 2 of the grid: key names and the row's boxes in columns 0..7.
    auto* grid = d.sb_rows[0].first->parentWidget()->findChild<QGridLayout*>();
    // The grid has no heading row, so grid row 2 is the third pad and its key is F3. Columns 0 to
    // 3 hold the sound's key, label, path and browse button, and 4 to 7 the same for the meme.
    ASSERT_NE(grid, nullptr);
    // itemAtPosition gives null for an empty cell, so this helper is meant for filled cells.
    auto at = [&](int r, int c) { return grid->itemAtPosition(r, c)->widget(); };
    EXPECT_EQ(qobject_cast<QLabel*>(at(2, 0))->text(), QStringLiteral("F3"));
    EXPECT_EQ(at(2, 1), d.sb_rows[2].first);
    EXPECT_EQ(at(2, 2), d.sb_rows[2].second);
    EXPECT_EQ(qobject_cast<QLabel*>(at(2, 4))->text(), QStringLiteral("Shift+F3"));
    EXPECT_EQ(at(2, 6), d.meme_rows[2].second);
    EXPECT_EQ(qobject_cast<QPushButton*>(at(2, 7))->text(), QStringLiteral("..."));
}

TEST(SettingsPads, BrowseButtonsShowTheirThreeDotsAtEveryTextSize) {
    // The buttons were 34 pixels whatever the text size: one dot showed at 18 points.
    auto s = settings_with(Json::object());
    for (int pt : {10, 18}) {
        // The style sheet is set before the dialog is built, so the buttons are created under the
        // text size being tested. The inner scope destroys the dialog before the next size is set.
        qApp->setStyleSheet(config::build_qss(config::DEFAULT_THEME(), pt));
        {
            SettingsDialog d(*s, nullptr);
            d.ensure_all_pages();
            d.show();
            auto* grid = d.sb_rows[0].first->parentWidget()->findChild<QGridLayout*>();
            ASSERT_NE(grid, nullptr);
            // Lays the grid out at once, so the widths read below are final without a turn of the
            // event loop.
            grid->activate();
            for (int col : {3, 7}) {
                auto* b = qobject_cast<QPushButton*>(grid->itemAtPosition(4, col)->widget());
                ASSERT_NE(b, nullptr);
                // Two lower bounds apply: 34 pixels whatever the text, and the text's own width
                // plus 20. If the dots measured 24 pixels at 18 points, the button would need at
                // least 44.
                EXPECT_GE(b->width(), 34) << pt;
                EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 20) << pt;
            }
        }
    }
    // The style sheet belongs to the application, not to a dialog, and would otherwise carry over
    // into the tests that follow in this process.
    qApp->setStyleSheet(QString());
}

class SettingsAudio : public ::testing::Test {
protected:
    // The clock set by a test may refer to that test's local variables, which are gone once its
    // body returns. Clearing it here also covers a test that an assertion ended early.
    void TearDown() override { playback::set_device_cache_clock(nullptr); }
};

// Waits for the dialog's device listing to be shown; false when it never came. The listing
// arrives through the event loop, so watching after the dialog is built misses nothing.
bool listed(SettingsDialog& d) {
    // The spy counts from here on, so call this once per dialog, right after its pages are built.
    // If the event loop ran in between, the signal could pass unseen and the wait would end in
    // false.
    QSignalSpy spy(&d, &SettingsDialog::audio_devices_listed);
    return test::wait_until([&] { return spy.count() > 0; });
}

TEST_F(SettingsAudio, IdleOpeningsListAfreshAndAPlayingShowUsesTheCachedListing) {
    double now = 1000.0;
    // The clock captures now by reference, so adding to the variable later ages the cached listing
    // without any waiting.
    playback::set_device_cache_clock([&] { return now; });
    const QString mpv = listing_mpv(TWO_DEVICES);
    auto s = settings_with({{"mpv_path", mpv.toStdString()}, {"audio_device", "pulse/usb"}, {"sfx_device", "auto"}});
    {
        SettingsDialog d(*s, nullptr);
        d.ensure_all_pages();
        ASSERT_TRUE(listed(d));
        // The effects box has "Same as karaoke" ahead of the system default, so the same device
        // sits one place further down there than in the karaoke box.
        EXPECT_EQ(texts(d.audio_dev),
                  QStringList({"The system's default sound device", "Built-in speakers", "USB Audio"}));
        EXPECT_EQ(texts(d.sfx_dev),
                  QStringList({"Same as karaoke", "The system's default sound device", "Built-in speakers", "USB Audio"}));
        EXPECT_EQ(d.audio_dev->currentData().toString(), QStringLiteral("pulse/usb"));
        EXPECT_EQ(d.sfx_dev->currentText(), QStringLiteral("The system's default sound device"));
    }
    {
        // The last list shows at once while the fresh one is made.
        SettingsDialog d(*s, nullptr);
        d.ensure_all_pages();
        // Three entries before the event loop has run can come from the cached listing alone. The
        // wait that follows shows that a fresh listing was made all the same.
        EXPECT_EQ(d.audio_dev->count(), 3);
        ASSERT_TRUE(listed(d));
    }
    // One run for each of the two openings: the cached list filled the second dialog early but did
    // not save its run.
    EXPECT_EQ(test::listing_runs(mpv), 2);

    // A song loaded in the host window: the listing of a moment ago serves, even many hours old.
    now += 43000.0;
    test::HostWindow host;
    // Asserted because the test sets the loaded flag through this pointer further down.
    ASSERT_NE(test::probe(host.window()).playback(), nullptr);
    const std::function<bool()> playing = host->services().playing;
    {
        // Passing a playing function doesn't by itself stop the listing. It reports nothing loaded
        // here, so mpv runs a third time.
        SettingsDialog idle(*s, nullptr, &host.window(), QString(), playing);  // nothing loaded: lists
        idle.ensure_all_pages();
        ASSERT_TRUE(listed(idle));
    }
    EXPECT_EQ(test::listing_runs(mpv), 3);
    now += 43000.0;
    // From here the playing function reports a song, the one thing besides the clock that differs
    // from the idle opening above.
    test::probe(host.window()).playback()->seam().loaded = true;
    {
        // No wait for a listing here, as none is due: the boxes must be complete from the cache as
        // soon as the pages are built.
        SettingsDialog d(*s, nullptr, &host.window(), QString(), playing);
        d.ensure_all_pages();
        EXPECT_EQ(d.audio_dev->count(), 3);
        EXPECT_EQ(d.audio_dev->currentData().toString(), QStringLiteral("pulse/usb"));
    }
    // Still three runs, although the cached listing is 43000 older on the clock than when it was
    // made.
    EXPECT_EQ(test::listing_runs(mpv), 3);
    test::probe(host.window()).playback()->seam().loaded = false;
}

TEST_F(SettingsAudio, TheDialogOpensWhileMpvIsStillListing) {
    // The stand-in lists only once the test opens its gate: were mpv run on the GUI thread, the
    // dialog could not be built before the gate opens.
    const QString mpv = listing_mpv(TWO_DEVICES);
    const QString gate = QFileInfo(mpv).absolutePath() + QStringLiteral("/gate");
    QByteArray script = test::read_text(mpv).toUtf8();
    // The loop goes in after the first line break, so the line that names the interpreter stays
    // first in the script.
    script.insert(script.indexOf('\n') + 1, "while [ ! -e \"" + QFile::encodeName(gate) + "\" ]; do sleep 0.05; done\n");
    test::write_file(mpv, script);
    auto s = settings_with({{"mpv_path", mpv.toStdString()}, {"audio_device", "pulse/usb"}, {"sfx_device", "same"}});

    SettingsDialog d(*s, nullptr);
    d.ensure_all_pages();
    // Until the listing comes, the stored device is shown under its raw name, as its description
    // is not known yet. This keeps it selected, and a Save at this point would not lose it.
    EXPECT_EQ(texts(d.audio_dev), QStringList({"The system's default sound device", "pulse/usb"}));
    EXPECT_EQ(d.audio_dev->currentData().toString(), QStringLiteral("pulse/usb"));
    d.audio_dev->setCurrentIndex(0);  // the host chooses while the list is coming
    test::write_file(gate, QByteArray());
    ASSERT_TRUE(listed(d));
    EXPECT_EQ(texts(d.audio_dev), QStringList({"The system's default sound device", "Built-in speakers", "USB Audio"}));
    // Filling the box anew must keep what is chosen at that moment. Going back to the stored
    // "pulse/usb" would undo the host's choice, although that device is now in the list.
    EXPECT_EQ(d.audio_dev->currentData().toString(), QStringLiteral("auto"));
    EXPECT_EQ(d.sfx_dev->currentData().toString(), QStringLiteral("same"));
}

TEST_F(SettingsAudio, StoredDevicesSelectByNameAndAnUnpluggedOneStaysSelected) {
    // Two interfaces of one model, each listed twice (PipeWire), beside one of ALSA's plugins;
    // the device saved under mpv's other name for it.
    const QString twins = listing_mpv({{"pipewire/a", "USB Audio"},
                                       {"pipewire/b", "USB Audio"},
                                       {"pulse/a", "USB Audio"},
                                       {"pulse/b", "USB Audio"},
                                       {"alsa/speexrate", "Rate Converter Plugin Using Speex Resampler"}});
    auto s = settings_with({{"mpv_path", twins.toStdString()}, {"audio_device", "pipewire/b"}, {"sfx_device", "same"}});
    SettingsDialog d(*s, nullptr);
    d.ensure_all_pages();
    ASSERT_TRUE(listed(d));
    EXPECT_EQ(texts(d.audio_dev), QStringList({"The system's default sound device", "USB Audio (a)", "USB Audio (b)"}));
    // Index 2 is "USB Audio (b)", after the default and (a): the stored name picks the right twin,
    // which the description alone could not.
    EXPECT_EQ(d.audio_dev->currentIndex(), 2);
    EXPECT_EQ(d.sfx_dev->currentText(), QStringLiteral("Same as karaoke"));

    auto gone = settings_with({{"mpv_path", listing_mpv(TWO_DEVICES).toStdString()},
                               {"audio_device", "wasapi/{old}"},
                               {"sfx_device", "wasapi/{other}"}});
    SettingsDialog g(*gone, nullptr);
    g.ensure_all_pages();
    ASSERT_TRUE(listed(g));
    // The default, the two connected devices and the stored one that is missing make four.
    EXPECT_EQ(g.audio_dev->count(), 4);
    EXPECT_EQ(g.audio_dev->currentText(), QStringLiteral("(not connected) wasapi/{old}"));
    EXPECT_EQ(g.sfx_dev->currentText(), QStringLiteral("(not connected) wasapi/{other}"));
    // Saves and takes a copy of the working data in one step, so the result can be const.
    const Json saved = [&] {
        g.save_settings();
        return g.data;
    }();
    // The "(not connected)" mark is part of the shown text alone. What is saved is the plain
    // device name, so the device is found again when it is plugged back in.
    EXPECT_EQ(saved["audio_device"], "wasapi/{old}");
    EXPECT_EQ(saved["sfx_device"], "wasapi/{other}");
}

TEST_F(SettingsAudio, WithoutMpvOnlyTheDefaultDeviceIsOffered) {
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", test::make_temp_dir(QStringLiteral("nopath")).toUtf8());
    auto s = settings_with({{"mpv_path", ""}, {"audio_device", "auto"}, {"sfx_device", "pulse/gone"}});
    auto plain = settings_with({{"mpv_path", ""}});
    SettingsDialog d(*s, nullptr);
    d.ensure_all_pages();
    // The signal also comes when there is no mpv to ask, with nothing to add to the boxes.
    ASSERT_TRUE(listed(d));
    SettingsDialog p(*plain, nullptr);
    p.ensure_all_pages();
    ASSERT_TRUE(listed(p));
    // PATH is put back after both listings have arrived. The search for mpv could still be going
    // on before that and might then find a real one.
    qputenv("PATH", path);
    EXPECT_EQ(texts(d.audio_dev), QStringList({"The system's default sound device"}));
    EXPECT_EQ(texts(d.sfx_dev), QStringList({"Same as karaoke", "The system's default sound device", "(not connected) pulse/gone"}));
    // The missing device is third in the effects box, after "Same as karaoke" and the system
    // default.
    EXPECT_EQ(d.sfx_dev->currentIndex(), 2);
    EXPECT_EQ(p.audio_dev->count(), 1);
    EXPECT_EQ(p.sfx_dev->count(), 2);
    EXPECT_EQ(p.sfx_dev->currentText(), QStringLiteral("Same as karaoke"));  // the store's default "same"
}

TEST(SettingsAdvanced, ShowsStoredValuesAndFallsBackForUnknownOnes) {
    const struct {
        Json stored;
        const char* mpv;
        const char* hwdec;
        const char* gpu;
        bool reports;
    } cases[] = {
        {{{"mpv_path", "/opt/mpv/mpv"}, {"ffmpeg_path", "/opt/ff"}, {"hwdec", "nvdec"}, {"gpu_pref", "power"}, {"crash_reports", false}},
         "/opt/mpv/mpv", "nvdec", "power", false},
        {{{"hwdec", "vaapi-copy"}, {"gpu_pref", "turbo"}}, nullptr, "auto-safe", "auto", true},
        {{{"hwdec", "dxva2"}, {"gpu_pref", "high"}}, nullptr, "dxva2", "high", true},
    };
    // The second row stores a decoder and a graphics preference that are not offered, and both
    // boxes fall back to their defaults. The rows without "crash_reports" expect it on.
    for (const auto& c : cases) {
        auto s = settings_with(c.stored);
        SettingsDialog d(*s, nullptr);
        d.ensure_all_pages();
        if (c.mpv) {
            EXPECT_EQ(d.mpv_path->text(), QString::fromUtf8(c.mpv));
        }
        EXPECT_EQ(d.hwdec->currentText(), QString::fromUtf8(c.hwdec));
        EXPECT_EQ(d.gpu_pref->currentData().toString(), QString::fromUtf8(c.gpu));
        EXPECT_EQ(d.crash_reports->isChecked(), c.reports);
        EXPECT_EQ(d.hwdec->count(), 6);
        EXPECT_EQ(d.gpu_pref->itemText(0), QStringLiteral("Automatic (let the system decide)"));
    }
    // Keys missing from the working copy altogether (the store always has them).
    auto s = settings_with({{"ffmpeg_path", ""}});
    SettingsDialog d(*s, nullptr);
    d.ensure_all_pages();
    EXPECT_EQ(d.ffmpeg_path->text(), QString());
    EXPECT_EQ(d.ffmpeg_path->placeholderText(), QStringLiteral("auto (bin folder or PATH)"));
    // The keys are taken out of the dialog's working copy, not the store, and after the pages were
    // built. The page has to be built once more to read the copy without them.
    d.data.erase("gpu_pref");
    d.data.erase("crash_reports");
    auto* page = d.advanced_tab();
    EXPECT_EQ(d.gpu_pref->currentIndex(), 0);
    EXPECT_TRUE(d.crash_reports->isChecked());
    // This second page was never added to the tabs, so the test deletes it. The dialog's control
    // pointers now lead into it and must not be used after this line.
    delete page;
}

TEST(SettingsSave, EveryPageGoesBackIntoTheWorkingCopy) {
    const Json pad = {{"label", "Horn"}, {"path", "/p/horn.mp3"}, {"volume", 40}, {"sound", "/p/s.wav"}, {"loop", true}};
    Json sb = Json::array({pad});
    // Many values are chosen to change on the way through: a first output that is off and has an
    // extra key, a whole number for a fade, spaces around texts, a decoder that isn't offered.
    // Others, such as the host's own key and the unplugged device, must come back as they were.
    auto s = settings_with({
        {"my_own_key", {1, "two"}},
        {"outputs", {{{"enabled", false}, {"screen", -1}, {"old", 1}}, {{"enabled", true}, {"screen", 0}}, {{"enabled", false}, {"screen", -1}}}},
        {"stop_fade_seconds", 4},
        {"audio_device", "pulse/gone"},
        {"break_title", " UP NEXT "}, {"qr_url", "  https://x.test/a  "}, {"tip_show_qr", false},
        {"break_video", "/v/loop.mp4"}, {"break_video_dim", 20}, {"break_video_fit", "fit"},
        {"theme_name", "Synthwave Sunset"}, {"font_size", 12},
        {"soundboard", sb}, {"soundboard_volume", 70},
        {"mpv_path", listing_mpv({}).toStdString() + "  "}, {"hwdec", "weird"}, {"gpu_pref", "high"}, {"crash_reports", false},
    });
    SettingsDialog d(*s, nullptr);
    d.ensure_all_pages();
    {
        const QSignalBlocker quiet(d.break_video);  // the pick entry current without its file box
        // The pick entry stands for an action and not for a video, so Save must write an empty
        // "break_video" rather than the entry's own value or the stored "/v/loop.mp4".
        d.break_video->setCurrentIndex(d.break_video->findData(SettingsDialog::PICK_ENTRY));
    }
    d.sb_rows[0].first->setText(QStringLiteral(" Air horn "));  // label only: the pad keeps its settings
    d.sb_rows[1].first->setText(QStringLiteral("Bell"));
    // A path loses the spaces around it on Save while a pad's label keeps them, as the checks at
    // the end show.
    d.sb_rows[1].second->setText(QStringLiteral("  /p/bell.mp3 "));
    d.meme_rows[8].second->setText(QStringLiteral("/m/last.mp4"));
    d.tip_venmo->setText(QStringLiteral("  @me "));
    d.marq_prefix->setText(QStringLiteral(" Up: "));
    d.ffmpeg_path->setText(QStringLiteral(" /opt/ffmpeg "));
    d.sb_vol->setValue(55);
    d.sfx_dev->setCurrentIndex(0);

    // A copy, since Save writes into d.data itself and the old values are needed for the
    // comparisons below.
    const Json before = d.data;
    d.save_settings();
    // Without an accepted Save the working copy may be half written, and the checks below would
    // mean little.
    ASSERT_EQ(d.result(), QDialog::Accepted);
    const Json& got = d.data;

    const std::string mpv = before["mpv_path"].get<std::string>();
    // Titles and prefixes keep their outer spaces, as " UP NEXT " does, while links, names and
    // paths are trimmed. The first output comes back enabled although it was stored as off, and
    // its "old" key is gone.
    const struct {
        const char* key;
        Json want;
    } table[] = {
        {"my_own_key", {1, "two"}},
        {"outputs", {{{"enabled", true}, {"screen", -1}}, {{"enabled", true}, {"screen", 0}}, {{"enabled", false}, {"screen", -1}}}},
        {"audio_device", "pulse/gone"},
        {"sfx_device", "same"},
        {"break_title", " UP NEXT "},
        {"qr_url", "https://x.test/a"},
        {"tip_venmo", "@me"},
        {"tip_show_qr", false},
        {"break_video", ""},
        {"break_video_dim", 20},
        {"break_video_fit", "fit"},
        {"marquee_prefix", " Up: "},
        {"theme_name", "Synthwave Sunset"},
        {"font_size", 12},
        {"soundboard_volume", 55},
        {"mpv_path", mpv.substr(0, mpv.size() - 2)},
        {"ffmpeg_path", "/opt/ffmpeg"},
        {"hwdec", "auto-safe"},
        {"gpu_pref", "high"},
        {"crash_reports", false},
    };
    for (const auto& row : table) EXPECT_EQ(got[row.key], row.want) << row.key << " = " << json::dumps(got[row.key]);
    // Compared as text because the numbers 4 and 4.0 are equal as JSON values. The stored whole
    // number must come back as a decimal one.
    EXPECT_EQ(json::dumps(got["stop_fade_seconds"]), "4.0");
    // The saved theme has one colour for each button and begins with the first button's key, so
    // the saved order is that of the buttons.
    EXPECT_EQ(got["theme"].size(), d.color_btns.size());
    EXPECT_EQ(got["theme"].begin().key(), d.color_btns[0].first.toStdString());
    EXPECT_EQ(got["theme"], before["theme"]);  // the preset's colours, untouched

    // One pad was stored and nine come back. The first keeps volume 40 and its sound because its
    // path didn't change; the second got a new path and so starts at 100.
    ASSERT_EQ(got["soundboard"].size(), 9u);
    EXPECT_EQ(got["soundboard"][0], (Json{{"label", " Air horn "}, {"path", "/p/horn.mp3"}, {"volume", 40}, {"sound", "/p/s.wav"}, {"loop", true}}));
    EXPECT_EQ(got["soundboard"][1]["path"], "/p/bell.mp3");
    EXPECT_EQ(got["soundboard"][1]["volume"], 100);
    EXPECT_EQ(got["memes"][8]["path"], "/m/last.mp4");
    EXPECT_EQ(got["memes"][8]["volume"], 100);
    // Every key that was in the copy is still there.
    for (auto it = before.begin(); it != before.end(); ++it) EXPECT_TRUE(got.contains(it.key())) << it.key();
}

namespace {

// Marks the child process: the parent test hands this name over, the inner test runs when the
// variable is set, and the parent test skips itself then.
const char* const PERSIAN = "VELMORA_TEST_PERSIAN_HOST";

// Types `text` into the box over what it shows, as a keyboard of the host's language types it.
void type_over(QDoubleSpinBox* box, const QString& text) {
    // Selects the number but not the suffix, so the first key typed replaces the old value and "
    // seconds" stays.
    box->selectAll();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c == QLatin1Char('.') ? Qt::Key_Period : Qt::Key_unknown, Qt::NoModifier, QString(c));
        // sendEvent delivers the key before it returns, so each character has been handled when
        // the next is sent and the text can be read right after the loop.
        QApplication::sendEvent(box, &press);
    }
}

}  // namespace

TEST(SettingsNumbersInChild, PersianHostTypesEitherDigits) {
    if (qEnvironmentVariableIsEmpty(PERSIAN)) GTEST_SKIP() << "runs inside SettingsNumbers.UnderAPersianLocale";
    // If the locale were not taken over, the Latin case would pass without testing anything
    // Persian, so the test stops here.
    ASSERT_EQ(QLocale::system().language(), QLocale::Persian) << "runs with LC_ALL=fa_IR.UTF-8";
    auto s = settings_with({{"stop_fade_seconds", 2.5}});
    struct Case {
        const char* typed;
        double stored;
    };
    // Latin digits, Persian digits with the Arabic decimal sign, and both mixed.
    for (const Case& c : {Case{"3.5", 3.5}, Case{"\u06F3\u066B\u06F5", 3.5}, Case{"7\u066B\u06F5", 7.5}}) {
        SCOPED_TRACE(c.typed);
        // A new dialog for each case, over the same settings. Save changes the dialog's own copy
        // and not the store, so each one opens at 2.5 again, even after the round before saved
        // 3.5.
        SettingsDialog d(*s, nullptr);
        d.ensure_all_pages();
        // Shown in the program's form, as every other number of the program is.
        EXPECT_EQ(d.stop_fade->text(), QStringLiteral("2.5 seconds"));
        type_over(d.stop_fade, QString::fromUtf8(c.typed));
        // The box turns what was typed into the program's form straight away, before Save: Persian
        // digits and decimal sign become Latin ones, so all three cases end up reading like "3.5
        // seconds".
        EXPECT_EQ(d.stop_fade->text(), QString::number(c.stored, 'f', 1) + QStringLiteral(" seconds"));
        d.save_settings();
        EXPECT_EQ(d.data["stop_fade_seconds"], c.stored);
    }
}

TEST(SettingsNumbers, UnderAPersianLocale) {
    // Inside the child this test must not start a further child.
    if (!qEnvironmentVariableIsEmpty(PERSIAN)) GTEST_SKIP();
    // The locale has to be in the environment when the process starts, which is why the typing
    // test runs in a child and not here.
    QStringList env{QStringLiteral("LC_ALL=fa_IR.UTF-8")};
    // The C library's locale too, where it can be had (the boxes follow Qt's reading of LC_ALL).
    if (const std::optional<QString> path = test::locale_path_for(QStringLiteral("fa_IR.UTF-8")); path && !path->isEmpty())
        env << QStringLiteral("LOCPATH=") + *path;
    test::expect_passes_in_child(PERSIAN, QStringLiteral("SettingsNumbersInChild.PersianHostTypesEitherDigits"), 120000, env);
}

TEST(SettingsSave, PadListsOfOtherLengthsComeBackAsNineEntries) {
    auto s = settings_with(Json::object());
    // One length below nine and one above it, so that both filling up and cutting off are covered.
    for (const int n : {5, 12}) {
        SettingsDialog d(*s, nullptr);
        d.ensure_all_pages();
        Json list = Json::array();
        for (int i = 0; i < n; ++i) list.push_back({{"label", ""}, {"path", ""}, {"volume", 60}});
        d.data["soundboard"] = list;  // as if the copy held a list the store had not mended
        // Giving row 7 a path sets its volume to 100 in both rounds. With 5 entries there was no
        // record for it, so one is made; with 12 the stored 60 is replaced because the path
        // changed.
        d.sb_rows[6].second->setText(QStringLiteral("/p/seven.mp3"));
        d.save_settings();
        const Json& pads = d.data["soundboard"];
        ASSERT_EQ(pads.size(), 9u) << n;
        // The fifth entry exists in both rounds and was not edited, so its volume of 60 stays.
        EXPECT_EQ(pads[4]["volume"], 60) << n;
        // Row 7 met an empty record when the list was short, its stored entry when long.
        EXPECT_EQ(pads[6], n == 5 ? Json({{"volume", 100}, {"label", ""}, {"path", "/p/seven.mp3"}})
                                  : Json({{"label", ""}, {"path", "/p/seven.mp3"}, {"volume", 100}}))
            << n;
        // The ninth entry is new when the list was short and has no volume, as it has no file
        // either. When the list was long it is the stored ninth one with its 60, and entries 10 to
        // 12 are gone.
        EXPECT_EQ(pads[8], n == 5 ? Json({{"label", ""}, {"path", ""}}) : Json({{"label", ""}, {"path", ""}, {"volume", 60}}));
    }
}

// Save works in steps: library folders and outputs go into the working copy first, then the
// monitors are compared, and a clash returns before the other pages are read.
TEST(SettingsSave, TwoOutputsOnOneMonitorStopSaveAfterTheLibraryAndOutputs) {
    auto s = settings_with({{"auto_play_delay", 15}, {"break_title", "UP NEXT"}, {"soundboard_volume", 90}});
    SettingsDialog d(*s, nullptr);
    d.ensure_all_pages();
    auto* tabs = d.findChild<QTabWidget*>();
    // A page other than the first is opened, so that the check after the refused Save can tell
    // that the dialog stayed where it was.
    tabs->setCurrentIndex(5);
    for (int i : {1, 2}) {
        d.out_enabled[i]->setChecked(true);
        // findData looks for the value, not the position: 0 is the first monitor, which sits after
        // the window entry in the list.
        d.out_screen[i]->setCurrentIndex(d.out_screen[i]->findData(0));
    }
    d.folder_list->addItem(QStringLiteral("/songs/new"));
    d.auto_delay->setValue(40);
    d.break_title->setText(QStringLiteral("NEXT"));
    d.sb_vol->setValue(10);
    // Taken after the controls were changed but before Save, so it holds what the copy had before
    // any page was written back.
    const Json before = d.data;

    // Set up before Save, because the message box runs its own event loop and save_settings
    // doesn't return until the box is answered.
    test::ModalAnswer answer(QStringLiteral("OK"));
    d.save_settings();
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(answer.seen().title, QStringLiteral("Monitors"));
    EXPECT_EQ(answer.seen().text, QStringLiteral("Two outputs are set to the same monitor. Pick different monitors."));
    EXPECT_EQ(answer.seen().buttons, QStringList({"OK"}));
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(tabs->currentIndex(), 5);
    EXPECT_EQ(d.auto_delay->value(), 40);
    EXPECT_EQ(d.out_screen[2]->currentData().toInt(), 0);

    // The new folder and the clashing outputs are in the copy although Save was refused. That does
    // no harm to the next Save, which writes both again from the controls.
    EXPECT_EQ(d.data["library_folders"].back(), "/songs/new");
    EXPECT_EQ(d.data["outputs"][2], (Json{{"enabled", true}, {"screen", 0}}));
    // The controls for the first three of these keys already hold new values, 40, "NEXT" and 10,
    // so equal values here mean that their pages were not read at all.
    for (const char* untouched : {"auto_play_delay", "break_title", "soundboard_volume", "soundboard", "mpv_path"})
        EXPECT_EQ(d.data[untouched], before[untouched]) << untouched;

    // Vid 2 moved to a window: the next Save goes through.
    d.out_screen[1]->setCurrentIndex(d.out_screen[1]->findData(-1));
    // The same dialog is saved again with nothing entered anew: the 40 and the 10 typed before the
    // refusal were still in their controls and now reach the copy.
    d.save_settings();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.data["auto_play_delay"], 40);
    EXPECT_EQ(d.data["soundboard_volume"], 10);
}
}  // namespace VELMORA_UNITY_ID

// The Settings dialog offscreen: first page, the three first pages from stored value to shown
// control to saved value, Cancel, the folder box, the colour button and the media file box.

#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "tests/ui/settings/settings_fixture.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/config/defaults.h"
#include "velmora/config/settings.h"
#include "velmora/config/theme.h"
#include "velmora/ui/settings/color_button.h"
#include "velmora/ui/settings/dialogs.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/main_window/show/host_logic_queueing.h"
#include "velmora/ui/main_window/show/host_logic_show.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QStandardPaths>
#include <QFileInfo>
#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::dialogs::ColorButton;
using velmora::ui::dialogs::SettingsDialog;
namespace host_logic = velmora::ui::host_logic;
using json::Json;

namespace {

// Live settings over a file holding `stored` (laid over the defaults as the program does).
std::unique_ptr<config::Settings> settings_with(const Json& stored) {
    return test::settings_file(stored, QStringLiteral("settings"));
}

// The dialog's data after Save (the dialog must have accepted).
Json saved(SettingsDialog& d) {
    // Calls the save handler directly, so the dialog needs neither showing nor an event loop. The
    // check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value; after a failed save the data still comes back and the caller's own checks run too.
    d.save_settings();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    return d.data;
}

// Found by type, so this relies on the tab widget being the one the dialog uses for its pages. The
// result is null when there is none, and the callers use it unchecked.
QTabWidget* tabs_of(SettingsDialog& d) { return d.findChild<QTabWidget*>(); }

}  // namespace

// A start tab is matched by its plain name. The tab text doubles the ampersand because Qt reads a
// single one as a shortcut mark, so "Show & Rotation" finds page 2 while the doubled form finds
// nothing. An unknown, differently cased or empty name falls back to page 0: "songbook" gives 0,
// "Songbook" gives 7.
TEST(SettingsDialogFrame, NinePagesInOrderAndTheStartTabPicksTheShownOne) {
    auto s = settings_with(Json::object());
    const struct {
        const char* start;
        int index;
    } cases[] = {{"Show & Rotation", 2}, {"Show && Rotation", 0}, {"songbook", 0}, {"", 0}, {"Songbook", 7}};
    for (const auto& c : cases) {
        SettingsDialog d(*s, nullptr, nullptr, QString::fromUtf8(c.start));
        QTabWidget* tabs = tabs_of(d);
        ASSERT_EQ(tabs->count(), 9);
        EXPECT_EQ(tabs->tabText(2), "Show && Rotation");
        EXPECT_EQ(tabs->currentIndex(), c.index) << c.start;
        EXPECT_EQ(d.windowTitle(), "Settings");
    }
}

TEST(SettingsDialogFrame, FitsALaptopScreenAtTheLargestTextSize) {
    // At 18 points every page used to want more than 768 pixels of height, so Save and Cancel
    // fell off a 1366x768 screen; the pages now scroll and long sentences wrap.
    auto s = settings_with(Json::object());
    // The style sheet belongs to the application and is set before the dialog is built, so the 18
    // point font enters its size hints. The inner block destroys the dialog before the sheet is
    // taken away again.
    qApp->setStyleSheet(config::build_qss(config::DEFAULT_THEME(), 18));
    {
        SettingsDialog d(*s, nullptr);
        // Applies the style sheet without showing the dialog; the hint read next then reflects the
        // large font.
        d.ensurePolished();
        const QSize least = d.minimumSizeHint();
        // Sixty pixels are held back in each direction, which leaves 1306 by 708 for the dialog's
        // smallest size.
        EXPECT_LE(least.width(), 1366 - 60);
        EXPECT_LE(least.height(), 768 - 60);
        // The size the dialog gave itself is checked too, against the screen the test really runs
        // on rather than the laptop's numbers.
        const QSize room = d.screen()->availableGeometry().size();
        EXPECT_LE(d.width(), room.width());
        EXPECT_LE(d.height(), room.height());
    }
    // Later tests in the same process would otherwise measure their widgets at 18 points.
    qApp->setStyleSheet(QString());
}

TEST(SettingsDialogFrame, PagesGoIntoTheirTabsWhenShownAndSaveKeepsTheUnseenPagesValues) {
    const Json stored = Json::parse(R"({"library_folders": ["/songs/a"], "auto_play_delay": 40,
        "loudness_mode": "level", "stop_fade_seconds": 2.5, "break_title": "Back soon",
        "marquee_prefix": "Next: ", "qr_size": 40, "sfx_device": "same"})");
    auto s = settings_with(stored);
    SettingsDialog shown(*s, nullptr);
    // This dialog has its pages put in place before saving and gives the reference result for the
    // one below, which opens just two of them.
    shown.ensure_all_pages();
    const Json all_pages = saved(shown);

    SettingsDialog d(*s, nullptr, nullptr, QStringLiteral("Songbook"));
    QTabWidget* tabs = tabs_of(d);
    // Each tab holds a scroll area from the start, and its inner widget stays null until the page
    // is placed. The cast is unchecked, so a tab that is not a scroll area would break this
    // helper.
    auto placed = [&](int i) { return static_cast<QScrollArea*>(tabs->widget(i))->widget() != nullptr; };
    for (int i = 0; i < tabs->count(); ++i) EXPECT_EQ(placed(i), i == 7) << i;
    // Switching tabs is what places a page. Page 2 must stay empty here: placing goes by the page
    // shown, not by every page up to it.
    tabs->setCurrentIndex(3);
    EXPECT_TRUE(placed(3));
    EXPECT_FALSE(placed(2));

    const Json out = saved(d);
    // Comparing key by key first names the setting that was lost. The whole comparison after it
    // also covers the keys that were not stored and came from the defaults.
    for (const auto& [key, value] : stored.items()) EXPECT_EQ(out[key], value) << key;
    EXPECT_EQ(out, all_pages);
}

// Values the pages' controls cannot hold (a hand-edited file) are saved as those controls
// would hold them, also from pages the host never opened.
TEST(SettingsDialogFrame, SaveHoldsTheValuesOfUnopenedPagesAsTheirControlsWould) {
    // The values miss in different ways: numbers beyond either end of a range, text or null of the
    // wrong type, a fraction, and choices that no list offers.
    const Json stored = Json::parse(R"({"auto_play_delay": 999, "sung_threshold_seconds": -5, "long_song_seconds": "abc",
        "max_key_steps": 3.5, "stop_fade_seconds": 12, "new_singer_position": "sideways", "loudness_mode": "LOUD",
        "filename_pattern": "bogus", "category_source": 7, "qr_side": "up", "qr_size": 12, "break_video_fit": null,
        "break_name_scale": 1000, "marquee_speed": "fast", "soundboard_volume": 250, "hwdec": "vaapi",
        "gpu_pref": "mine", "marquee_size_song": 8.5})");
    auto s = settings_with(stored);
    SettingsDialog shown(*s, nullptr);
    shown.ensure_all_pages();
    const Json all_pages = saved(shown);

    SettingsDialog d(*s, nullptr, nullptr, QStringLiteral("Songbook"));
    const Json out = saved(d);
    // Two fixed results anchor the comparison, since two dialogs could otherwise agree on a wrong
    // value: 999 is held to 300, and the unknown "sideways" becomes "bottom".
    EXPECT_EQ(out["auto_play_delay"], 300);
    EXPECT_EQ(out["new_singer_position"], "bottom");
    for (const auto& [key, value] : stored.items()) EXPECT_EQ(out[key], all_pages[key]) << key;
    EXPECT_EQ(out, all_pages);
}

// What the show uses of a stored number is what Save writes, whether the page was opened or not:
// a text that reads as a number is that number, a truth value or junk is the default, and a value
// out of range is held to it, for the show and the dialog alike. A later start reads the saved
// file the same way, so Save never changes what the show does.
TEST(SettingsDialogFrame, SaveWritesWhatTheShowUsesOfEveryStoredNumber) {
    // Pairs a stored key with the typed read the show makes of it. The lambdas capture nothing, so
    // they convert to plain function pointers, and a double result lets whole and fractional
    // settings share one loop.
    struct Use {
        const char* key;
        double (*show)(const config::Settings&);
    };
    const Use uses[] = {
        {"auto_play_delay", [](const config::Settings& s) { return double(s.get(config::setting::AutoPlayDelay)); }},
        {"stop_fade_seconds", [](const config::Settings& s) { return s.get(config::setting::StopFadeSeconds); }},
        {"max_key_steps", [](const config::Settings& s) { return double(s.get(config::setting::MaxKeySteps)); }},
        {"sung_threshold_seconds", [](const config::Settings& s) { return double(s.get(config::setting::SungThresholdSeconds)); }},
        {"long_song_seconds", [](const config::Settings& s) { return double(s.get(config::setting::LongSongSeconds)); }},
        {"qr_size", [](const config::Settings& s) { return double(s.get(config::setting::QrSize)); }},
        {"marquee_speed", [](const config::Settings& s) { return double(s.get(config::setting::MarqueeSpeed)); }},
        {"soundboard_volume", [](const config::Settings& s) { return double(s.get(config::setting::SoundboardVolume)); }},
        {"font_size", [](const config::Settings& s) { return double(s.get(config::setting::FontSize)); }},
    };
    // null: the key is missing from the data.
    const char* values[] = {R"("20")", R"("abc")", R"("")", R"("  ")", "true", "null", nullptr, "20", "999", "-3",
                            "7.6", R"(" 2.25 ")"};
    // Each entry is JSON text, so the quoted "20" parses to a string and the bare 20 to a number.
    // One value goes into all the listed keys at once; the expected result is whatever the typed
    // read returns, so no table of ranges is needed here.
    for (const char* v : values) {
        Json stored = Json::object();
        if (v)
            for (const Use& u : uses) stored[u.key] = Json::parse(v);
        auto s = settings_with(stored);
        // Leaving a key out of the stored data is not enough to make it missing, because the
        // defaults fill it in. It has to be erased from the live data afterwards.
        if (!v) s->edit([&](Json& d) {
            for (const Use& u : uses) d.erase(u.key);
        });
        // The first round saves with the Songbook page alone in place, the second with the pages
        // placed first; both must write the same numbers.
        for (bool opened : {false, true}) {
            SettingsDialog d(*s, nullptr, nullptr, QStringLiteral("Songbook"));
            if (opened) d.ensure_all_pages();
            const Json out = saved(d);
            // Stands for the next start of the program: the saved data goes through the same
            // loading as any stored file.
            auto again = settings_with(out);
            for (const Use& u : uses) {
                const std::string what = std::string(u.key) + " = " + (v ? v : "missing") + (opened ? " (opened)" : "");
                // Read after Save and still the original answer, because the dialog edits its own
                // copy of the data and leaves the live settings alone. For a stored 999,
                // auto_play_delay gives 300 here, in the saved data and after reloading.
                const double before = u.show(*s);
                EXPECT_EQ(json::number(out[u.key]), before) << what;
                EXPECT_EQ(u.show(*again), before) << what;
            }
        }
    }
}

// Besides plain round trips, this covers a category source the list does not offer: "genre" is
// shown and saved as "folder".
TEST(SettingsDialogLibrary, StoredValuesShowAndSaveAsShown) {
    const struct {
        Json stored;
        QStringList folders;
        QString pattern, category;
        bool tags, plain;
    } cases[] = {
        {Json::object(), {}, "auto", "folder", false, false},
        {{{"library_folders", {"/k/A", "C:/songs"}},
          {"filename_pattern", "Artist - Title"},
          {"prefer_tags", true},
          {"skip_plain_audio", true},
          {"category_source", "tag"}},
         {"/k/A", "C:/songs"}, "Artist - Title", "tag", true, true},
        // A pattern the list doesn't offer is a list of field names all the same: it stays.
        {{{"filename_pattern", "artist - title"}, {"category_source", "genre"}}, {}, "artist - title", "folder", false, false},
    };
    for (const auto& c : cases) {
        auto s = settings_with(c.stored);
        s->edit([&](Json& d) {
            if (!c.stored.contains("skip_plain_audio")) d.erase("skip_plain_audio");  // a file from before the key
        });
        // The Library page is the one shown when no start tab is given, so its controls can be
        // read without placing the other pages.
        SettingsDialog d(*s, nullptr);
        QStringList shown;
        for (int i = 0; i < d.folder_list->count(); ++i) shown << d.folder_list->item(i)->text();
        EXPECT_EQ(shown, c.folders);
        EXPECT_EQ(d.pattern->currentText(), c.pattern);
        EXPECT_EQ(d.cat_src->currentText(), c.category);
        EXPECT_EQ(d.prefer_tags->isChecked(), c.tags);
        EXPECT_EQ(d.skip_plain->isChecked(), c.plain);
        const Json out = saved(d);
        EXPECT_EQ(out["filename_pattern"], c.pattern.toStdString());
        EXPECT_EQ(out["category_source"], c.category.toStdString());
        EXPECT_EQ(out["prefer_tags"], c.tags);
        EXPECT_EQ(out["skip_plain_audio"], c.plain);
        // The cast keeps the comparison unsigned on both sides, as the JSON size is unsigned and
        // the Qt list size is signed.
        EXPECT_EQ(out["library_folders"].size(), size_t(c.folders.size()));
    }
}

TEST(SettingsDialogLibrary, AddFolderNormalisesAndSkipsExactDuplicatesRemoveTakesTheSelection) {
    const QString root = test::make_temp_dir(QStringLiteral("songs"));
    QDir(root).mkpath("Karaoke");
    QDir(root).mkpath("karaoke2");
    const QString karaoke = QDir(root).filePath("Karaoke");
    auto s = settings_with({{"library_folders", {karaoke.toStdString()}}});
    SettingsDialog d(*s, nullptr);

    // Arms the answer first and then opens the box: add_folder does not return until the modal box
    // has closed, so nothing placed after that call could answer it. An empty name cancels.
    auto choose = [&](const QString& dir) {
        test::answer_modal<QFileDialog>([dir](QFileDialog* box) {
            EXPECT_EQ(box->windowTitle(), "Choose a karaoke song folder");
            EXPECT_TRUE(box->testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_EQ(box->sidebarUrls().last().toLocalFile(), "/");
            if (dir.isEmpty()) return box->reject();
            box->setDirectory(dir);
            // The box reads the folder in the background, so its selection can lag behind
            // setDirectory. Accepting before it has settled could return another folder.
            EXPECT_TRUE(test::wait_until([&] { return box->selectedFiles() == QStringList{dir}; }));
            // QFileDialog makes accept protected, while QDialog has it public. The call is
            // virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(box)->accept();
        });
        d.add_folder();
    };
    choose(QString());  // cancelled
    choose(karaoke);    // already listed
    EXPECT_EQ(d.folder_list->count(), 1);
    choose(QDir(root).filePath("karaoke2"));
    ASSERT_EQ(d.folder_list->count(), 2);
    EXPECT_EQ(d.folder_list->item(1)->text(), QDir(root).filePath("karaoke2"));

    // With no row selected the call must change nothing, rather than fall back to a current or
    // first row.
    d.remove_folder();  // nothing selected
    EXPECT_EQ(d.folder_list->count(), 2);
    // Row 0 is selected both times because the second folder moves up once the first is removed.
    // The list ends empty, which must be saved as an empty array and not as a missing key.
    d.folder_list->item(0)->setSelected(true);
    d.remove_folder();
    d.folder_list->item(0)->setSelected(true);
    d.remove_folder();
    EXPECT_EQ(saved(d)["library_folders"], Json::array());
    EXPECT_EQ((*s)["library_folders"].size(), 1u);  // the live settings are untouched
}

// The folder box opens in the folder chosen last while it is there, else in the host's Music
// folder if there is one, else at home: never in the program's working folder.
TEST(SettingsDialogLibrary, AddFolderOpensInTheLastFolderTheMusicFolderOrHome) {
    const QString home = QDir::homePath();
    // If the home folder were also the working folder, the check for home could not tell the two
    // apart, so the test stops here instead.
    ASSERT_NE(QDir(home).canonicalPath(), QDir::current().canonicalPath());
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // Has to come before the removal below: the Music folder is deleted with its contents, and a
    // location outside the home folder ends the test first.
    ASSERT_TRUE(music.startsWith(home)) << music.toStdString();
    QDir(music).removeRecursively();
    const QString songs = test::make_temp_dir(QStringLiteral("songs"));
    // Returns the folder the box started in. Capturing a local by reference works because the box
    // has closed by the time add_folder returns.
    const auto opens_in = [](SettingsDialog& d) {
        QString seen;
        test::answer_modal<QFileDialog>([&seen](QFileDialog* box) {
            seen = box->directory().absolutePath();
            box->reject();
        });
        d.add_folder();
        return seen;
    };
    auto none = settings_with({{"library_folders", Json::array()}});
    SettingsDialog no_music(*none, nullptr);
    EXPECT_EQ(opens_in(no_music), QDir(home).absolutePath());
    // Created just now, after the check that a missing Music folder leads to home, so the same
    // empty library list gives a different start folder.
    ASSERT_TRUE(QDir().mkpath(music));
    SettingsDialog with_music(*none, nullptr);
    EXPECT_EQ(opens_in(with_music), QDir(music).absolutePath());
    // The missing folder comes first and the existing one last, so the last entry decides and the
    // box opens there.
    auto listed = settings_with({{"library_folders", {"/no/such/folder", songs.toStdString()}}});
    SettingsDialog with_folders(*listed, nullptr);
    EXPECT_EQ(opens_in(with_folders), QDir(songs).absolutePath());
    // The same two entries the other way round: the last one is gone, and the earlier one, though
    // it exists, is not tried. The box goes on to the Music folder.
    auto gone = settings_with({{"library_folders", {songs.toStdString(), "/no/such/folder"}}});
    SettingsDialog last_gone(*gone, nullptr);
    EXPECT_EQ(opens_in(last_gone), QDir(music).absolutePath());
    QDir(music).removeRecursively();
}

TEST(SettingsDialogLibrary, RescanEmitsAtOnceAndTheDialogStaysOpen) {
    auto s = settings_with(Json::object());
    SettingsDialog d(*s, nullptr);
    // Shown because the final check is on visibility, which would be false for a dialog that was
    // never shown.
    d.show();
    QSignalSpy spy(&d, &SettingsDialog::rescan_requested);
    QPushButton* rescan = nullptr;
    // Found by its label, so changing the button's text makes the ASSERT below fail before a null
    // pointer is clicked.
    for (auto* b : d.findChildren<QPushButton*>())
        if (b->text() == "Rescan Everything Now") rescan = b;
    ASSERT_NE(rescan, nullptr);
    rescan->click();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(d.isVisible());
}

// Stored screens count from 0 while the labels count from 1, so screen 4 would be Monitor 5. With
// one monitor attached it has no entry, and the box falls back to the window at index 0.
TEST(SettingsDialogOutputs, OneMonitorListsWindowAndItAndAGoneMonitorSavesAsWindow) {
    auto s = settings_with({{"outputs", {{{"enabled", false}, {"screen", 0}},
                                         {{"enabled", true}, {"screen", 4}},
                                         {{"enabled", false}, {"screen", 0}}}}});
    SettingsDialog d(*s, nullptr);
    d.ensure_all_pages();
    // These two are ASSERTs because the lines below index the lists, which would run out of range
    // if they were shorter.
    ASSERT_EQ(d.out_screen.size(), 3);
    ASSERT_EQ(d.out_screen[0]->count(), 2);
    EXPECT_EQ(d.out_screen[0]->itemText(0), "Window (movable)");
    EXPECT_TRUE(d.out_screen[0]->itemText(1).startsWith("Monitor 1: "));
    // The first output cannot be switched off: stored as disabled, it is still shown ticked and
    // the tick box is locked.
    EXPECT_TRUE(d.out_enabled[0]->isChecked());
    EXPECT_FALSE(d.out_enabled[0]->isEnabled());
    EXPECT_EQ(d.out_screen[1]->currentIndex(), 0);  // monitor 5 is gone
    const Json out = saved(d)["outputs"];
    // A saved screen of -1 means the window. Index 0 in the box therefore saves -1 and index 1
    // saves screen 0, while the third output stays off with its stored screen.
    EXPECT_EQ(out, Json::parse(R"([{"enabled": true, "screen": 0}, {"enabled": true, "screen": -1},
                                   {"enabled": false, "screen": 0}])"));
}

TEST(SettingsDialogShow, StoredValuesShowHeldInRangeAndSaveAsShown) {
    const Json fresh = Json::object();
    // A case lists just the saved keys it is about. The second and third go past the limits: a
    // delay of 1 becomes 3 and 999 becomes 300, 99 key steps become 12, and a long song of 10
    // seconds becomes 60. A fade of 2.26 is rounded to one decimal, 2.3. Choices are case
    // sensitive, so "Fair" falls back to "bottom".
    const struct {
        Json stored;
        std::vector<std::pair<const char*, Json>> expect;  // saved key -> value
    } cases[] = {
        {fresh,
         {{"new_singer_position", "bottom"}, {"auto_show_singer_display", true}, {"auto_play_next", false},
          {"auto_play_delay", 15}, {"sung_threshold_seconds", 30}, {"stop_fade_seconds", 4.0},
          {"stop_fade_picture", true}, {"long_song_seconds", 300}, {"max_key_steps", 4},
          {"loudness_mode", "off"}, {"confirm_interrupt", true}, {"skip_silent_start", true}}},
        {{{"new_singer_position", "fair"}, {"loudness_mode", "tame"}, {"auto_play_delay", 1},
          {"sung_threshold_seconds", 0}, {"long_song_seconds", 1200}, {"max_key_steps", 99},
          {"stop_fade_seconds", 2.5}},
         {{"new_singer_position", "fair"}, {"loudness_mode", "tame"}, {"auto_play_delay", 3},
          {"sung_threshold_seconds", 0}, {"long_song_seconds", 1200}, {"max_key_steps", 12},
          {"stop_fade_seconds", 2.5}}},
        {{{"new_singer_position", "Fair"}, {"loudness_mode", "loud"}, {"auto_play_delay", 999},
          {"stop_fade_seconds", 2.26}, {"long_song_seconds", 10}},
         {{"new_singer_position", "bottom"}, {"loudness_mode", "off"}, {"auto_play_delay", 300},
          {"stop_fade_seconds", 2.3}, {"long_song_seconds", 60}}},
    };
    for (const auto& c : cases) {
        auto s = settings_with(c.stored);
        SettingsDialog d(*s, nullptr);
        d.ensure_all_pages();
        const Json out = saved(d);
        for (const auto& [key, value] : c.expect) EXPECT_EQ(out[key], value) << key;
    }
}

TEST(SettingsDialogShow, PageNeedsNoSidewaysScrollOnALaptopAtTheLargestTextSize) {
    // At 18 points the long tick boxes beside the widest label made the page wider than the
    // dialog on a 1366x768 screen: it scrolled sideways.
    auto s = settings_with(Json::object());
    qApp->setStyleSheet(config::build_qss(config::DEFAULT_THEME(), 18));
    {
        SettingsDialog d(*s, nullptr, nullptr, QStringLiteral("Show & Rotation"));
        d.resize(1366 - 60, 768 - 60);
        d.show();
        // Lays the dialog out at once, so the viewport has its final width without waiting for
        // events.
        d.layout()->activate();
        auto* scroll = qobject_cast<QScrollArea*>(tabs_of(d)->currentWidget());
        ASSERT_NE(scroll, nullptr);
        // Makes sure the widget measured next really is the page that holds these controls;
        // without a placed page the next line would go through a null pointer.
        ASSERT_EQ(scroll->widget(), d.new_pos->parentWidget());
        // A page whose smallest width fits the viewport needs no horizontal scroll bar. The
        // viewport is used because it leaves out the scroll area's frame and any vertical bar.
        EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width());
    }
    qApp->setStyleSheet(QString());
}

// The keys are erased after loading, since the defaults would otherwise supply them and the
// dialog's own fallbacks would go untested.
TEST(SettingsDialogShow, MissingKeysWithFallbacksShowTicked) {
    auto s = settings_with(Json::object());
    s->edit([](Json& d) {
        for (const char* k : {"confirm_interrupt", "skip_silent_start", "stop_fade_picture", "stop_fade_seconds"})
            d.erase(k);
    });
    SettingsDialog d(*s, nullptr);
    d.ensure_all_pages();
    EXPECT_TRUE(d.confirm_interrupt->isChecked());
    EXPECT_TRUE(d.skip_silent->isChecked());
    EXPECT_TRUE(d.stop_fade_pic->isChecked());
    EXPECT_DOUBLE_EQ(d.stop_fade->value(), 4.0);
    EXPECT_EQ(d.loudness->count(), 4);
}

TEST(SettingsDialogHost, CancelAfterEditsLeavesTheFileByteIdenticalAndSaveStoresThePages) {
    test::HostWindow host;
    // Writes the file first, so there is something to compare with after the cancel.
    ASSERT_TRUE(host.settings().save());
    const QString path = host.settings().path();
    const QByteArray before = test::read_text(path).toUtf8();

    // The answer is armed before open_settings, which runs the dialog modally. The edits touch
    // several pages, so a change from any of them that leaked through Cancel would show in the
    // file.
    test::answer_modal<SettingsDialog>([&](SettingsDialog* d) {
        EXPECT_EQ(tabs_of(*d)->currentIndex(), 2);
        d->ensure_all_pages();
        d->new_pos->setCurrentIndex(2);
        d->auto_delay->setValue(40);
        d->skip_plain->setChecked(true);
        d->out_enabled[2]->setChecked(true);
        d->reject();
    });
    host->open_settings(QStringLiteral("Show & Rotation"));
    EXPECT_EQ(test::read_text(path).toUtf8(), before);

    test::answer_modal<SettingsDialog>([&](SettingsDialog* d) {
        d->ensure_all_pages();
        d->auto_delay->setValue(40);
        // Entry 3 of the loudness list is the one saved as "level", which the check on the file
        // relies on.
        d->loudness->setCurrentIndex(3);
        d->save_settings();
    });
    host->open_settings();
    EXPECT_EQ(host.settings()["auto_play_delay"], 40);
    // The live settings hold the new value already; flushing brings the file up to date before it
    // is read back.
    host.settings().flush();
    const Json file = json::loads(test::read_text(path).toUtf8());
    EXPECT_EQ(file["auto_play_delay"], 40);
    EXPECT_EQ(file["loudness_mode"], "level");
}

TEST(ColorButtonTest, ShowsItsWholeColourTextAtEveryTextSize) {
    // The button was 90 pixels whatever the text size: "#0e1525" read "0e152" at 18 points.
    for (int pt : {10, 18}) {
        qApp->setStyleSheet(config::build_qss(config::DEFAULT_THEME(), pt));
        QWidget row;
        auto* lay = new QHBoxLayout(&row);
        auto* b = new ColorButton(QStringLiteral("#0e1525"));
        // The layout hands the button to the row widget, which deletes it, so neither allocation
        // needs freeing here.
        lay->addWidget(b);
        // The stretch takes up the spare room of the 600 pixel row. Without it the button would be
        // widened to fill the row and the width checks would prove nothing.
        lay->addStretch(1);
        row.resize(600, 80);
        // Polishing and activating the layout give the button its font and width without showing
        // the row.
        row.ensurePolished();
        lay->activate();
        EXPECT_GE(b->width(), 90) << pt;
        // The text needs its own width plus 20 pixels beside it; 90 remains the lower limit at
        // small sizes.
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 20) << pt;
    }
    qApp->setStyleSheet(QString());
}

TEST(ColorButtonTest, TextColourFollowsLightnessAndOnlyAConfirmedPickEmits) {
    // The text turns black above lightness 128: the greys at 127 and 128 get white and 129 gets
    // black. For #e3262f the largest channel is 227 and the smallest 38, half their sum is about
    // 132, and so the text is black.
    const struct {
        QColor colour;
        const char* text;
    } cases[] = {
        {QColor::fromHsl(0, 0, 127), "#ffffff"}, {QColor::fromHsl(0, 0, 128), "#ffffff"},
        {QColor::fromHsl(0, 0, 129), "#000000"}, {QColor("#e3262f"), "#000000"},
        {QColor("#ffffff"), "#000000"},          {QColor("#000000"), "#ffffff"},
    };
    for (const auto& c : cases) {
        ColorButton b(c.colour.name());
        EXPECT_EQ(b.text(), c.colour.name());
        // Compares the whole style string, so a change to its order or spacing has to be made here
        // as well.
        EXPECT_EQ(b.styleSheet(), "background:" + c.colour.name() + "; color:" + c.text + "; border:1px solid #888;");
        EXPECT_EQ(b.minimumWidth(), 90);
    }

    ColorButton b("#123456");
    // Attached before set_color, so the count of 0 further down covers both a colour set from code
    // and a cancelled box.
    QSignalSpy picked(&b, &ColorButton::picked);
    b.set_color("#abcdef");
    EXPECT_EQ(b.color, "#abcdef");
    test::answer_modal<QColorDialog>([](QColorDialog* box) { box->reject(); });
    b.click();
    EXPECT_EQ(picked.count(), 0);
    EXPECT_EQ(b.color, "#abcdef");
    test::answer_modal<QColorDialog>([](QColorDialog* box) {
        EXPECT_EQ(box->windowTitle(), "Pick a color");
        box->setCurrentColor(QColor(255, 0, 0));
        box->accept();
    });
    b.click();
    // An ASSERT because the next line reads the first recorded signal, which must exist.
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked[0][0].toString(), "#ff0000");
    EXPECT_EQ(b.color, "#ff0000");
}

TEST(PickMediaFile, RemembersTheFolderAcrossCallersAndACancelKeepsIt) {
    namespace dl = velmora::ui::dialogs;
    const QString dir = test::make_temp_dir(QStringLiteral("media"));
    const QString file = test::write_file(dir + "/song.mp3", "x");
    QString opened_in;
    // Arms one answer for the next file box. The file name is captured by value because the
    // handler runs after this lambda has returned; the folder is captured by reference so the test
    // can read it later.
    auto answer = [&](const QString& pick) {
        test::answer_modal<QFileDialog>([&opened_in, pick](QFileDialog* box) {
            opened_in = box->directory().absolutePath();
            EXPECT_TRUE(box->testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_EQ(box->fileMode(), QFileDialog::ExistingFile);
            EXPECT_EQ(box->size(), QSize(900, 560));
            EXPECT_EQ(box->selectedNameFilter(), "All files (*)");
            if (pick.isEmpty()) return box->reject();
            EXPECT_TRUE(test::choose_in_file_dialog(box, pick));
        });
    };
    // The remembered folder is shared by the whole process, so the test needs it untouched. A test
    // that left a folder behind would stop this one here.
    ASSERT_TRUE(dl::_last_media_dir.isEmpty());
    answer(file);
    // The start folder is passed in because nothing is remembered yet; the successful pick then
    // stores the folder of the chosen file.
    EXPECT_EQ(dl::pick_media_file(nullptr, "Pad sound", dl::MEDIA_FILTER, dir), file);
    EXPECT_EQ(dl::_last_media_dir, dir);

    QWidget other;  // another caller, no start folder: opens where the last file came from
    answer(QString());
    // A cancel returns an empty string and leaves the remembered folder as it was.
    EXPECT_EQ(dl::pick_media_file(&other, "Logo", dl::MEDIA_FILTER), QString());
    EXPECT_EQ(opened_in, dir);
    EXPECT_EQ(dl::_last_media_dir, dir);
}
}  // namespace VELMORA_UNITY_ID

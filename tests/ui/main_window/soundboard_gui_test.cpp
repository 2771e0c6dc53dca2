// The sound pads in the real window (no players): entries stored in the settings file and
// shown on the buttons, the right-click menu editing them (assign, added sound, volume, mute,
// loop, rename, clear), the lines of pads that cannot fire, the buttons' clicks and the stop
// button, and the flash.

#include "tests/support/probes.h"
#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/config/settings.h"
#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/engines/soundboard.h"

#include <QAction>
#include <QFile>
#include <QInputDialog>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;
using ui::MainWindow;

namespace {

const QString SB = QStringLiteral("soundboard");
const QString MEMES = QStringLiteral("memes");

// The settings file as the settings writer leaves it once its queue is written.
Json on_disk(config::Settings& settings) {
    settings.flush();
    QFile f(settings.path());
    if (!f.open(QIODevice::ReadOnly)) return nullptr;
    return json::loads(f.readAll());
}

// The action of the menu (or of its submenus) with this text.
QAction* find_action(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
        if (a->text() == text) return a;
        if (a->menu())
            if (QAction* inner = find_action(a->menu(), text)) return inner;
    }
    return nullptr;
}

// Builds the pad's menu and chooses the item with this text; false when it is not offered.
bool choose(ui::Soundboard& pads, const QString& bank, int n, const QString& text) {
    const std::unique_ptr<QMenu> menu(pads.build_pad_menu(bank, n));
    QAction* a = find_action(menu.get(), text);
    if (!a) return false;
    a->trigger();
    return true;
}

}  // namespace

TEST(PadsGui, EntriesAreStoredAndShown) {
    test::HostWindow host(R"({"soundboard": [{"path": "/fx/airhorn.mp3", "label": "Horn", "volume": 40}],
                              "memes": [{"path": "/fx/intro.mp4", "label": "", "loop": true}],
                              "crash_reports": false})");
    MainWindow& w = host.window();
    ui::Soundboard& pads = w.soundboard();
    ASSERT_EQ(pads.pad_buttons().size(), 9);
    ASSERT_EQ(pads.meme_buttons().size(), 9);
    EXPECT_EQ(pads.pad_buttons()[0]->text(), QStringLiteral("F1  Horn"));
    EXPECT_EQ(pads.pad_buttons()[8]->text(), QStringLiteral("F9  (empty)"));
    EXPECT_EQ(pads.meme_buttons()[0]->text(), QStringLiteral("Shift+F1  🎬 🔁 intro.mp4"));
    EXPECT_EQ(pads.meme_buttons()[2]->text(), QStringLiteral("Shift+F3  (empty)"));
    EXPECT_TRUE(pads.pad_buttons()[0]->toolTip().startsWith(QStringLiteral("/fx/airhorn.mp3\nVolume: 40%\n")));

    // A changed copy stores nothing.
    const QString file = test::probe(w).app_settings().path();
    test::probe(w).app_settings().save();
    const Json saved = on_disk(test::probe(w).app_settings());
    Json copy = pads.pad_entry(SB, 0);
    copy["label"] = "Changed";
    copy["volume"] = 0;
    EXPECT_EQ(test::probe(w).app_settings()["soundboard"][0]["label"], "Horn");
    EXPECT_EQ(on_disk(test::probe(w).app_settings()), saved);
    EXPECT_EQ(pads.pad_buttons()[0]->text(), QStringLiteral("F1  Horn"));

    // Storing a meme writes the file at once; the soundboard stays as it was.
    pads.save_pad(MEMES, 4, Json{{"path", "/fx/boo.wav"}, {"label", "Boo"}, {"volume", 0}});
    const Json now = on_disk(test::probe(w).app_settings());
    EXPECT_EQ(now["memes"][4], (Json{{"path", "/fx/boo.wav"}, {"label", "Boo"}, {"volume", 0}}));
    EXPECT_EQ(now["memes"][0], saved["memes"][0]);
    EXPECT_EQ(now["soundboard"], saved["soundboard"]);
    EXPECT_EQ(pads.meme_buttons()[4]->text(), QStringLiteral("Shift+F5  🔇 Boo"));
    EXPECT_EQ(pads.meme_buttons()[4]->toolTip(),
              QStringLiteral("/fx/boo.wav\nVolume: 0%\nRight-click for options (assign, add a sound, volume, loop)"));
}

TEST(PadsGui, MenuEditsTheEntry) {
    const QString dir = test::make_temp_dir(QStringLiteral("pads-menu"));
    const QString clip = dir + QStringLiteral("/crowd.cheer.final.mp4");
    {
        QFile f(clip);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    test::HostWindow host(R"({"soundboard": [{"path": "/fx/soon.mp4", "label": "Soon", "volume": 0, "loop": true,
                                              "sound": "/fx/bed.mp3"}, {"path": "", "label": ""}],
                              "crash_reports": false})");
    MainWindow& w = host.window();
    ui::Soundboard& pads = w.soundboard();
    const auto entry = [&] { return on_disk(test::probe(w).app_settings())["soundboard"][0]; };

    // An empty pad offers only the assignment.
    {
        const std::unique_ptr<QMenu> menu(pads.build_pad_menu(SB, 1));
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Assign sound or video clip..."));
    }
    {
        const std::unique_ptr<QMenu> menu(pads.build_pad_menu(SB, 0));
        QAction* mute = find_action(menu.get(), QStringLiteral("Mute the clip's own sound"));
        ASSERT_NE(mute, nullptr);
        EXPECT_TRUE(mute->isChecked());
        EXPECT_NE(find_action(menu.get(), QStringLiteral("Volume (muted)")), nullptr);
    }

    ASSERT_TRUE(choose(pads, SB, 0, QStringLiteral("Remove the added sound")));
    EXPECT_FALSE(entry().contains("sound"));
    EXPECT_EQ(pads.pad_buttons()[0]->text(), QStringLiteral("F1  🎬 🔇 🔁 Soon"));

    // Un-muting restores 100, whatever the level was before.
    ASSERT_TRUE(choose(pads, SB, 0, QStringLiteral("Mute the clip's own sound")));
    EXPECT_EQ(entry()["volume"], 100);
    ASSERT_TRUE(choose(pads, SB, 0, QStringLiteral("50%")));
    EXPECT_EQ(entry()["volume"], 50);
    ASSERT_TRUE(choose(pads, SB, 0, QStringLiteral("🔁 Loop until stopped")));
    EXPECT_EQ(entry()["loop"], false);

    test::answer_modal<QInputDialog>([](QInputDialog* box) {
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Rename pad"));
        EXPECT_EQ(box->labelText(), QStringLiteral("Label:"));
        EXPECT_EQ(box->textValue(), QStringLiteral("Soon"));
        box->setTextValue(QStringLiteral("   Starting in five minutes, folks  "));
        box->accept();
    });
    ASSERT_TRUE(choose(pads, SB, 0, QStringLiteral("Rename...")));
    EXPECT_EQ(entry()["label"], "Starting in five min");
    test::answer_modal<QInputDialog>([](QInputDialog* box) { box->reject(); });
    ASSERT_TRUE(choose(pads, SB, 0, QStringLiteral("Rename...")));
    EXPECT_EQ(entry()["label"], "Starting in five min");

    // A new file replaces the whole entry: the loop and the level go.
    ASSERT_TRUE(choose(pads, SB, 0, QStringLiteral("🔁 Loop until stopped")));
    test::answer_modal<QFileDialog>([&](QFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Assign file to pad"));
        EXPECT_TRUE(test::choose_in_file_dialog(d, clip));
    });
    ASSERT_TRUE(choose(pads, SB, 0, QStringLiteral("Assign sound or video clip...")));
    EXPECT_EQ(entry(), (Json{{"path", clip.toStdString()}, {"label", "crowd.cheer.fina"}, {"volume", 100}}));

    ASSERT_TRUE(choose(pads, SB, 0, QStringLiteral("Clear this pad")));
    EXPECT_EQ(entry(), (Json{{"path", ""}, {"label", ""}}));
    EXPECT_EQ(pads.pad_buttons()[0]->text(), QStringLiteral("F1  (empty)"));
}

TEST(PadsGui, PadsThatCannotFire) {
    test::HostWindow host(R"({"soundboard": [{"path": "", "label": ""}, {"path": "/nowhere/gone.mp3", "label": "Gone"}],
                              "crash_reports": false})");
    MainWindow& w = host.window();
    ui::Soundboard& pads = w.soundboard();
    pads.play_meme(2);
    EXPECT_EQ(w.statusBar()->currentMessage(),
              QStringLiteral("Shift+F3 is empty - right-click the pad to assign a sound or video clip"));
    pads.play_pad(1);
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("File not found for F2: /nowhere/gone.mp3"));
    EXPECT_TRUE(pads.pad_buttons()[1]->styleSheet().isEmpty());
    EXPECT_FALSE(pads.effects_running());
    EXPECT_FALSE(pads.live_sfx().has_value());
}

// A window whose status line refuses the "is empty" line of a pad, as a failing pad would fail.
class RefusingStatusWindow : public MainWindow {
public:
    using MainWindow::MainWindow;
    void status(const QString& text) override {
        if (text.contains(QStringLiteral(" is empty - "))) throw std::runtime_error("no room for that line");
        MainWindow::status(text);
    }
};

TEST(PadsGui, ButtonsFireTheirPadsGuardedAndStopEndsEffects) {
    test::HostWindow host(R"({"soundboard": [{"path": "/nowhere/gone.mp3", "label": "Gone"}],
                              "crash_reports": false})");
    ui::Soundboard& pads = host->soundboard();
    pads.pad_buttons()[0]->click();
    EXPECT_EQ(host->statusBar()->currentMessage(), QStringLiteral("File not found for F1: /nowhere/gone.mp3"));

    // A click whose pad fails is reported under the pad's entry point, and the window goes on.
    ui::AudienceScreens::start_players_on_open = false;
    RefusingStatusWindow w(host.settings(), host.db(), host.show(), host.library(), QString(), QString());
    ui::AudienceScreens::start_players_on_open = true;
    const struct {
        QPushButton* button;
        const char* name;
    } cases[] = {{w.soundboard().pad_buttons()[4], "play_pad"}, {w.soundboard().meme_buttons()[8], "play_meme"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.button->click();
        const QString failed = QStringLiteral("Something went wrong (") + QLatin1String(c.name) +
                               QStringLiteral("): no room for that line - logged, still running");
        EXPECT_EQ(w.statusBar()->currentMessage(), failed);
    }

    // The stop button ends a sound still counted as running and forgets the looping clip.
    test::probe(pads).set_sfx_until(1e12);
    pads.set_looping(ui::PadRef{MEMES, 0});
    ASSERT_TRUE(pads.effects_running());
    pads.btn_fx_stop()->click();
    EXPECT_FALSE(pads.effects_running());
    EXPECT_FALSE(pads.looping().has_value());
}

TEST(PadsGui, FlashKeepsTheButtonsSize) {
    test::HostWindow host(R"({"crash_reports": false})");
    MainWindow& w = host.window();
    ui::Soundboard& pads = w.soundboard();
    test::probe(w).set_theme(Json{{"accent", "#102030"}, {"accent_text", "#fefefe"}});
    QPushButton* b = pads.pad_buttons()[3];
    const QSize min = b->minimumSize();
    const QSize max = b->maximumSize();
    pads.flash(b);
    EXPECT_EQ(b->styleSheet(), QStringLiteral("background:#102030; color:#fefefe;"));
    EXPECT_EQ(b->minimumSize(), min);
    // Something resizes the button while it is lit: the flash's end puts the size back.
    b->setMinimumSize(min + QSize(40, 40));
    b->setMaximumSize(min + QSize(40, 40));
    ASSERT_TRUE(test::wait_until([&] { return b->styleSheet().isEmpty(); }));
    EXPECT_EQ(b->minimumSize(), min);
    EXPECT_EQ(b->maximumSize(), max);
}
}  // namespace VELMORA_UNITY_ID

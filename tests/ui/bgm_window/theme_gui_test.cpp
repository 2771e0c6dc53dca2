// Theme changes reaching the music windows: the Settings preview recolours every window of its
// own, not one that sits in the host window as a tab, and one window that fails stops no other.

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/config/defaults.h"
#include "velmora/config/settings.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/bgm_window/lanes.h"
#include "velmora/ui/bgm_window/palette.h"
#include "velmora/ui/bgm_window/style.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/settings/theme_preview.h"
#include "tests/support/profile.h"
#include "tests/ui/settings/settings_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::bgm_window;
using json::Json;

namespace {

// A window whose recolouring fails.
class Failing : public BgmWindow {
public:
    // Virtual calls made while the base constructor runs do not reach the override below, so calls
    // counts only what comes after construction.
    Failing() : BgmWindow(nullptr) {}
    void apply_theme(const Json&) override {
        // Counted before the throw, so the tests can tell a window that was reached and failed
        // from one that was passed over.
        ++calls;
        throw std::runtime_error("gone");
    }
    int calls = 0;
};

// Looks for the start of the root rule up to the semicolon after the background, so the other
// colours in the sheet do not matter.
bool styled_with_bg(const QWidget& w, const char* bg) {
    return w.styleSheet().contains(QStringLiteral("QWidget#root { background: %1;").arg(QLatin1String(bg)));
}

// Both the palette and the application's style sheet outlive a test. The sheet found at the start
// is put back, so nothing a test sets on qApp reaches the next one.
class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_palette();
        _sheet = qApp->styleSheet();
    }
    void TearDown() override {
        reset_palette();
        qApp->setStyleSheet(_sheet);
    }

private:
    QString _sheet;
};

}  // namespace

TEST_F(ThemeTest, ANewWindowTakesTheHostsTheme) {
    // The empty third argument means no save callback is given; the on_save call at the end shows
    // that the window copes without one.
    BgmWindow w(nullptr, nullptr, {}, Json{{"window_bg", "#101010"}, {"text", "#eeeeee"}});
    EXPECT_EQ(w.objectName(), QStringLiteral("root"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Background Music"));
    EXPECT_EQ(palette().BG, QStringLiteral("#101010"));
    EXPECT_TRUE(styled_with_bg(w, "#101010"));
    // ASSERT_ because the next check dereferences _arrows.
    ASSERT_TRUE(w._arrows.has_value());
    EXPECT_TRUE(w.styleSheet().contains(QStringLiteral("image: url(%1);").arg(w._arrows->first)));
    EXPECT_FALSE(w.styleSheet().contains(QStringLiteral("__UP__")));
    EXPECT_EQ(w.zoom->minimumHeight(), 84);
    EXPECT_EQ(w.zoom->maximumHeight(), 110);
    EXPECT_EQ(w.zoom->parentWidget(), &w);
    w.on_save(Json::object());  // always callable
}

TEST_F(ThemeTest, PreviewRecoloursOwnWindowsOnly) {
    // Its apply_theme throws on every preview. If that ended the walk over the windows, own could
    // be left in the old colours.
    Failing failing;
    BgmWindow own(nullptr);
    QWidget host;
    auto* tab = new BgmWindow(nullptr, &host);
    // Clears the window flag, so tab is an ordinary child of host and no longer a window of its
    // own. The host also owns it and deletes it.
    tab->setWindowFlags(Qt::Widget);  // as the host window docks it
    for (QWidget* w : {static_cast<QWidget*>(&failing), static_cast<QWidget*>(&own), &host}) w->show();
    // Puts something in the cache first; on an empty one the later check would pass without the
    // preview having dropped anything.
    own.zoom->_cache.emplace();
    const QString tab_sheet = tab->styleSheet();

    ui::dialogs::bgm_preview_theme(Json{{"window_bg", "#eef0f4"}, {"next_singer", "#123456"}});
    EXPECT_EQ(failing.calls, 1);
    EXPECT_TRUE(styled_with_bg(own, "#eef0f4"));
    EXPECT_FALSE(own.zoom->_cache.has_value());  // lane pictures drawn again in the new colours
    EXPECT_EQ(tab->styleSheet(), tab_sheet);     // the tab takes the theme when it is saved
    EXPECT_EQ(palette().BLUE, QStringLiteral("#123456"));

    // Called directly, as the Settings dialog's hook does; nothing escapes.
    EXPECT_NO_THROW(preview_theme(Json{{"window_bg", "#202020"}}));
    // A window that failed once is still tried at the next preview.
    EXPECT_EQ(failing.calls, 2);
    EXPECT_TRUE(styled_with_bg(own, "#202020"));
}

TEST_F(ThemeTest, TheSettingsPreviewReachesAnOpenWindow) {
    BgmWindow own(nullptr);
    own.show();
    // An empty settings file, so the stored look is the default theme; the last checks rely on
    // that.
    auto s = test::settings_file(Json::object(), QStringLiteral("bgmtheme"));
    const Json& light = config::THEME_PRESETS()["Light"];
    const std::string light_bg = light["window_bg"].get<std::string>();
    {
        ui::dialogs::SettingsDialog d(*s, nullptr, nullptr, QStringLiteral("Colors"));
        // Choosing a preset is enough to recolour the open window; nothing has been accepted or
        // saved at this point.
        d.preset->setCurrentText("Light");
        EXPECT_EQ(palette().BG.toStdString(), light_bg);
        EXPECT_TRUE(styled_with_bg(own, light_bg.c_str()));
        d.reject();  // the stored look comes back
    }
    const std::string stored_bg = config::DEFAULT_THEME()["window_bg"].get<std::string>();
    EXPECT_EQ(palette().BG.toStdString(), stored_bg);
    EXPECT_TRUE(styled_with_bg(own, stored_bg.c_str()));
}

TEST_F(ThemeTest, WithoutArrowPicturesTheWindowStillOpens) {
    const QString tmp = test::make_temp_dir(QStringLiteral("noarrows"));
    test::write_file(tmp + QStringLiteral("/file"), "x");
    const QByteArray old = qgetenv("TMPDIR");
    // A folder below a plain file cannot be made, so writing the arrow pictures fails while the
    // window is being built.
    qputenv("TMPDIR", QFile::encodeName(tmp + QStringLiteral("/file/below")));
    // Logging has to run before the window is made, since the message comes from its construction,
    // and is shut down before the log is read back.
    log::setup_logging(config::LOG_DIR());
    BgmWindow w(nullptr);
    log::shutdown_logging();
    qputenv("TMPDIR", old);
    EXPECT_FALSE(w._arrows.has_value());
    EXPECT_FALSE(w.styleSheet().contains(QStringLiteral("image:")));
    EXPECT_FALSE(w.styleSheet().contains(QStringLiteral("__UP__")));
    // Only the fixed start of the message is compared; the reason after the colon is left open.
    EXPECT_TRUE(test::read_log().contains(QStringLiteral("bgm: no arrow pictures for the number boxes: ")));
}

TEST(StylePieces, CaptionsAndPanels) {
    const struct {
        const char* in;
        // Upper-casing covers non-ASCII letters, ç to Ç, and markup is treated as text: "<b>"
        // becomes "<B>" and is shown literally, because the label is set to plain text.
        const char* shown;
    } cases[] = {{"Music vol", "MUSIC VOL"}, {"PINNED", "PINNED"}, {"<b>Ça</b>", "<B>ÇA</B>"}};
    for (const auto& c : cases) {
        // The label comes back without a parent, so the caller owns it; the unique_ptr deletes it
        // here. The same holds for the panel below.
        std::unique_ptr<QLabel> cap(_cap(QString::fromUtf8(c.in)));
        EXPECT_EQ(cap->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(cap->objectName(), QStringLiteral("cap"));
        EXPECT_EQ(cap->textFormat(), Qt::PlainText);
        EXPECT_EQ(cap->parent(), nullptr);
    }
    std::unique_ptr<QFrame> panel(_panel());
    // The object names matter to the look: the sheet's rules QFrame#panel and QLabel#cap select by
    // them.
    EXPECT_EQ(panel->objectName(), QStringLiteral("panel"));
    EXPECT_EQ(panel->parent(), nullptr);
}
}  // namespace VELMORA_UNITY_ID

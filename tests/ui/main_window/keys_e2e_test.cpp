// The keys of the README's table pressed as a keyboard does (xdotool) on a real X server, where
// the line edits know the desktop's editing keys (Ctrl+E is the end of the line there, not under
// the offscreen platform): every key but Esc (which the search box and the table keep for
// themselves) reaches the program from the search box, the Add singer box, the library table and
// the rotation. The keys' own answers are cut off here, so only whether each key arrived counts.

#include "tests/support/host_window.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "velmora/ui/main_window/show/library_model.h"
#include "velmora/ui/main_window/show/lists.h"
#include "velmora/ui/main_window/main_window.h"
#include "tests/support/probes.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

const char* const ON_SCREEN = "VELMORA_TEST_KEYS_ON_SCREEN";

struct Key {
    const char* qt;       // as the program binds it
    const char* xdotool;  // as xdotool presses it
};
const Key KEYS[] = {
    {"Ctrl+Space", "ctrl+space"},       {"Ctrl+S", "ctrl+s"},
    {"Ctrl+Shift+S", "ctrl+shift+s"},   {"Ctrl+R", "ctrl+r"},
    {"Ctrl+M", "ctrl+m"},               {"Ctrl+N", "ctrl+n"},
    {"Ctrl+D", "ctrl+d"},               {"Ctrl+F", "ctrl+f"},
    {"Ctrl+B", "ctrl+b"},               {"Ctrl+Up", "ctrl+Up"},
    {"Ctrl+Down", "ctrl+Down"},         {"Ctrl+[", "ctrl+bracketleft"},
    {"Ctrl+]", "ctrl+bracketright"},    {"Ctrl+Shift+Up", "ctrl+shift+Up"},
    {"Ctrl+Shift+Down", "ctrl+shift+Down"}, {"Ctrl+E", "ctrl+e"},
    {"Ctrl+I", "ctrl+i"},               {"Ctrl+,", "ctrl+comma"},
    {"F1", "F1"},                       {"F9", "F9"},
    {"Shift+F1", "shift+F1"},           {"Shift+F9", "shift+F9"},
};

}  // namespace

TEST(KeysInXServer, EveryKeyOfTheTableWinsInEveryWidgetOfTheHostWindow) {
    if (qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP() << "runs inside KeysOnScreen.OnAPrivateXServer";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString display = qEnvironmentVariable("DISPLAY");
    test::HostWindow host(QByteArray(R"({"crash_reports": false})"));
    ui::MainWindow& w = host.window();
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const Key& key : KEYS) {
        const QKeySequence seq(QString::fromLatin1(key.qt));
        QShortcut* shortcut = nullptr;
        for (QShortcut* s : w.findChildren<QShortcut*>(Qt::FindDirectChildrenOnly))
            if (s->key() == seq) shortcut = s;
        if (shortcut) {
            QObject::disconnect(shortcut, &QShortcut::activated, nullptr, nullptr);
            spies.push_back(std::make_unique<QSignalSpy>(shortcut, &QShortcut::activated));
            continue;
        }
        QAction* entry = nullptr;
        for (QAction* a : w.menuBar()->findChildren<QAction*>())
            if (a->shortcut() == seq) entry = a;
        ASSERT_NE(entry, nullptr) << key.qt;
        QObject::disconnect(entry, &QAction::triggered, nullptr, nullptr);
        spies.push_back(std::make_unique<QSignalSpy>(entry, &QAction::triggered));
    }
    w.setGeometry(0, 0, 1500, 900);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    ASSERT_TRUE(test::wait_until([&] { return QApplication::activeWindow() == &w; }, 20000));

    const ui::HostWidgets& ui = test::probe(w).widgets();
    QStringList presses{QStringLiteral("key")};
    for (const Key& key : KEYS) presses << QString::fromLatin1(key.xdotool);
    QStringList missed;
    for (QWidget* widget : std::initializer_list<QWidget*>{ui.library.search, ui.rotation.add_singer_edit, ui.library.lib_view, ui.rotation.rotation_list}) {
        const QString name = QString::fromLatin1(widget->metaObject()->className());
        widget->setFocus();
        ASSERT_TRUE(test::wait_until([&] { return widget->hasFocus(); }, 20000)) << name.toStdString();
        std::vector<qsizetype> before;
        for (const auto& spy : spies) before.push_back(spy->count());
        test::xdotool(display, presses);
        // Every key arrives once; a key a widget keeps for itself never does.
        const auto all_in = [&] {
            for (std::size_t i = 0; i < spies.size(); ++i)
                if (spies[i]->count() != before[i] + 1) return false;
            return true;
        };
        test::wait_until(all_in, 20000);
        for (std::size_t i = 0; i < spies.size(); ++i)
            if (spies[i]->count() != before[i] + 1) missed << name + QStringLiteral(": ") + QString::fromLatin1(KEYS[i].qt);
        EXPECT_TRUE(widget->hasFocus()) << name.toStdString();
    }
    EXPECT_TRUE(missed.isEmpty()) << missed.join(QStringLiteral(", ")).toStdString();
}

TEST(KeysOnScreen, OnAPrivateXServer) {
    if (!qEnvironmentVariableIsEmpty(ON_SCREEN)) GTEST_SKIP();
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) GTEST_SKIP() << "xdotool is not installed";
    test::Xvfb xvfb(QStringLiteral("1920x1080x24"));
    if (!xvfb.ok()) GTEST_SKIP() << "Xvfb did not start";
    test::expect_passes_on_display(xvfb.display(), ON_SCREEN,
                                   QStringLiteral("KeysInXServer.EveryKeyOfTheTableWinsInEveryWidgetOfTheHostWindow"),
                                   120000);
}

}  // namespace VELMORA_UNITY_ID

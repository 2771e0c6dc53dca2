// Every window of the program, built as the program builds it, for a host who works by keys and
// one who listens to a screen reader: no table or list keeps Tab for itself, every control the
// keyboard can reach has a name that says something, and Tab goes through each dialog in reading
// order. (Real key presses in these windows: keyboard_e2e_test.cpp.)

#include "tests/song_maker/maker_host.h"
#include "tests/support/host_window.h"
#include "tests/support/profile.h"
#include "tests/support/show_db.h"
#include "tests/support/wait.h"
#include "velmora/song_maker/jobs.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/dialogs/column_map_dialog.h"
#include "velmora/ui/dialogs/history_dialog.h"
#include "velmora/ui/dialogs/singers_dialog.h"
#include "velmora/ui/update/update_dialog.h"
#include "velmora/ui/eq/eq_panel.h"
#include "velmora/ui/feedback/form.h"
#include "velmora/ui/library_tools/add_wanted_dialog.h"
#include "velmora/ui/library_tools/health_dialog.h"
#include "velmora/ui/library_tools/wanted_dialog.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/onboarding/finish.h"
#include "velmora/ui/onboarding/videos.h"
#include "velmora/ui/onboarding/welcome.h"
#include "velmora/ui/recap/recap_dialog.h"
#include "velmora/ui/requests_inbox/link_dialog.h"
#include "velmora/ui/requests_inbox/requests_dialog.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/singers/singer_cleaner.h"
#include "velmora/ui/song_maker/connect.h"
#include "velmora/ui/song_maker/jobs_window.h"
#include "velmora/ui/song_maker/make_dialog.h"
#include "velmora/ui/song_maker/make_dialog_workers.h"
#include "velmora/ui/main_window/admin/song_maker_link.h"
#include "velmora/ui/widgets/reading_order.h"
#include "velmora/ui/widgets/focus_ring.h"
#include "tests/support/probes.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// Builds the label used in failure messages and in the text that names() compares, such as
// "QPushButton#save (tip: Save the list)". It need not be unique: two controls of one class with
// no object name and no tooltip get the same text.
QString who(const QObject* o) {
    QString s = QString::fromLatin1(o->metaObject()->className());
    if (!o->objectName().isEmpty()) s += QLatin1Char('#') + o->objectName();
    // Only widgets have tooltips, while the accessible tree can hand over other objects, hence the
    // cast. The tip is cut to 40 characters to keep messages short.
    if (auto* w = qobject_cast<const QWidget*>(o); w && !w->toolTip().isEmpty())
        s += QStringLiteral(" (tip: ") + w->toolTip().left(40) + QLatin1Char(')');
    return s;
}

// A name that tells something: a letter or a digit in it ("−", "▶" or "⚙" alone say nothing).
bool says_something(const QString& name) {
    // One letter or digit is enough: "▶ Play" passes at the P, while "▶" alone runs through the
    // loop and fails. An empty name fails too, as the loop never runs.
    for (QChar c : name)
        if (c.isLetterOrNumber()) return true;
    return false;
}

// Walks the accessible tree under `iface` (not into the rows of lists and tables, which are the
// list's text) and notes every control the keyboard can reach whose name says nothing.
void nameless_under(QAccessibleInterface* iface, QStringList& out, int depth = 0) {
    // An accessible child can be null, so the test sits here once and covers every recursive call.
    // The depth limit keeps a very deep or circular tree from recursing without end.
    if (!iface || depth > 60) return;
    const QAccessible::State st = iface->state();
    // Null when the interface stands for something that is not a widget; the focus proxy test
    // below is then skipped and the item is judged by its state alone.
    auto* widget = qobject_cast<QWidget*>(iface->object());
    // A widget with a focus proxy passes its focus on to another widget, so it is the other one
    // that needs the name. Hidden and disabled controls are left out, which means a result holds
    // only for what the window shows at this moment.
    if (st.focusable && !st.invisible && !st.disabled && !(widget && widget->focusProxy())) {
        const QString name = iface->text(QAccessible::Name);
        if (!says_something(name)) out << who(iface->object()) + QStringLiteral(" named '") + name + QLatin1Char('\'');
    }
    const QAccessible::Role role = iface->role();
    // This comes after the name check on purpose: a table, list or tree must still have a name of
    // its own, and only what lies beneath it is skipped.
    if (role == QAccessible::Table || role == QAccessible::List || role == QAccessible::Tree) return;
    for (int i = 0; i < iface->childCount(); ++i) nameless_under(iface->child(i), out, depth + 1);
}

// The controls Tab reaches in `win` in the order it reaches them now: Qt's own walk of the chain.
QList<QWidget*> chain_of(QWidget* win) {
    QList<QWidget*> out;
    QWidget* w = win;
    // The focus chain is a ring, so the walk normally ends on coming back to `win`. The count only
    // bounds it if that never happens.
    for (int guard = 0; guard < 5000; ++guard) {
        w = w->nextInFocusChain();
        if (w == win) break;
        // The focus policy is a set of bits, so it is masked: StrongFocus includes TabFocus and
        // passes, ClickFocus alone does not. The chain can also hold widgets that belong to
        // another window, and the last condition drops those.
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisibleTo(win) && w->isEnabled() &&
            !w->focusProxy() && w->window() == win)
            out << w;
    }
    return out;
}

// Turns widgets into text so that two tab orders can be compared and read in a failure. Two lists
// are equal only with the same texts in the same order, so a swapped pair shows up by name.
QStringList names(const QList<QWidget*>& ws) {
    QStringList out;
    for (QWidget* w : ws) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        out << who(w) + QStringLiteral(" '") + (iface ? iface->text(QAccessible::Name) : QString()) + QLatin1Char('\'');
    }
    return out;
}

// The three checks on what `win` shows now.
void check_window(QWidget* win, const QString& what, bool chain_as_is) {
    // The same checks run for many windows, so every failure below carries the name of the window
    // it came from.
    SCOPED_TRACE(what.toStdString());
    for (QAbstractItemView* view : win->findChildren<QAbstractItemView*>()) {
        // findChildren also goes into child windows, for example a combo box's popup list; those
        // views are not part of this window.
        if (view->window() != win) continue;
        // With this property on, Tab goes from cell to cell and a keyboard user cannot use it to
        // leave the table.
        EXPECT_FALSE(view->tabKeyNavigation()) << who(view).toStdString() << ": Tab moves between its cells";
    }
    QStringList nameless;
    // Gathers all the nameless controls first, so that one failure lists them all instead of
    // stopping at the first.
    nameless_under(QAccessible::queryAccessibleInterface(win), nameless);
    EXPECT_TRUE(nameless.isEmpty()) << nameless.join(QStringLiteral("\n")).toStdString();
    if (chain_as_is) {
        // Compares the order Qt really follows with the one tab_stops() gives for the same window.
        // Both are read now, so the window must already be shown and on the right page.
        EXPECT_EQ(names(chain_of(win)), names(ui::tab_stops(win)));
    }
}

// A row of the table below: the label for failure messages, and a function that builds the window
// only when its turn comes and hands its ownership to the caller.
struct Window {
    const char* name;
    std::function<std::unique_ptr<QWidget>(test::HostWindow&)> make;
};

}  // namespace

TEST(KeyboardAndScreenReader, EveryWindowOfTheProgram) {
    // Declared first and so destroyed last: the dialogs below are built on its database, settings
    // and main window.
    test::HostWindow host(QByteArray(R"({"crash_reports": false, "bgm": {"enabled": true}})"));
    ui::MainWindow& w = host.window();
    const qint64 sid = test::add_singer(host.db().con(), QStringLiteral("Aurelia"));
    test::add_song(host.db().con(), sid, QStringLiteral("Brass Lantern"));
    // Must stay above `maker`, which is built on it; locals are destroyed in reverse order, so
    // `maker` goes first.
    test::MakerHost maker_host;
    song_maker::SongMaker maker(maker_host);
    w.resize(1500, 900);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The host window gets the table and name checks only; its tab order is not compared.
    check_window(&w, QStringLiteral("the host window"), false);

    // A new window is covered by adding a row. `sid` is captured by value and `maker` by
    // reference, which holds because the table is used only inside this test.
    const Window windows[] = {
        {"Saved Singers", [](test::HostWindow& h) { return std::make_unique<ui::dialogs::SingersDialog>(h.db()); }},
        {"History", [sid](test::HostWindow& h) { return std::make_unique<ui::dialogs::HistoryDialog>(h.db(), sid); }},
        {"Column map", [](test::HostWindow&) {
             return std::make_unique<ui::dialogs::ColumnMapDialog>(
                 QStringList{QStringLiteral("Singer"), QStringLiteral("Song")},
                 QList<QStringList>{{QStringLiteral("Aurelia"), QStringLiteral("Brass Lantern")}},
                 history_import::ColumnMapping{});
         }},
        {"Singer Cleaner", [](test::HostWindow& h) { return std::make_unique<ui::singers::SingerCleanerDialog>(h->services()); }},
        {"Library Health", [](test::HostWindow& h) { return std::make_unique<ui::library_tools::HealthDialog>(h->services(), QString()); }},
        {"Songs We Didn't Have", [](test::HostWindow& h) {
             return std::make_unique<ui::library_tools::WantedDialog>(&h.window(), h.db().con(), h.settings());
         }},
        {"Add a wanted song", [](test::HostWindow& h) { return std::make_unique<ui::library_tools::AddWantedDialog>(&h.window()); }},
        {"Requests Inbox", [](test::HostWindow& h) { return std::make_unique<ui::requests_inbox::RequestsDialog>(&h.window()); }},
        {"Phone link", [](test::HostWindow&) { return std::make_unique<ui::LinkDialog>(QString()); }},
        {"Make a song", [](test::HostWindow& h) {
             return std::make_unique<ui::song_maker::MakeSongDialog>(&test::probe(h.window()).song_maker_link(), QStringLiteral("Aurelia Stone"),
                                                                     QStringLiteral("Brass Lantern"));
         }},
        {"Song Maker jobs", [&maker](test::HostWindow& h) { return std::make_unique<ui::song_maker::JobsDialog>(&h.window(), maker); }},
        {"Connect the studio", [](test::HostWindow& h) {
             return std::make_unique<ui::song_maker::ConnectStudioDialog>(&h.window(), h.settings());
         }},
        {"Video tutorials", [](test::HostWindow& h) { return std::make_unique<ui::onboarding::VideoTutorialsDialog>(&h.window()); }},
        {"Welcome", [](test::HostWindow& h) { return std::make_unique<ui::onboarding::WelcomeDialog>(&h.window()); }},
        {"Finish", [](test::HostWindow& h) { return std::make_unique<ui::onboarding::FinishDialog>(&h.window()); }},
        {"Feedback", [](test::HostWindow& h) { return std::make_unique<ui::feedback::FeedbackDialog>(h.settings()); }},
        {"Night Recap", [](test::HostWindow& h) { return std::make_unique<ui::recap::RecapDialog>(h->services()); }},
        {"House EQ", [](test::HostWindow&) { return std::make_unique<ui::EqPanel>(json::Json::object()); }},
        {"Background music", [](test::HostWindow&) { return std::make_unique<ui::bgm_window::BgmWindow>(nullptr); }},
        {"Update", [](test::HostWindow&) {
             return std::make_unique<ui::dialogs::UpdateDialog>(json::Json{{"version", "2.0"}}, QStringLiteral("1.5"));
         }},
    };
    for (const Window& win : windows) {
        // The window is destroyed at the end of each pass, before the next one is built and well
        // before the host goes.
        std::unique_ptr<QWidget> dlg = win.make(host);
        dlg->show();
        // The trace is set only inside check_window(), so the window's name has to be added here
        // by hand.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get())) << win.name;
        check_window(dlg.get(), QString::fromUtf8(win.name), true);
    }
    // The song maker's searches of the music folders end on their own.
    EXPECT_TRUE(test::wait_until([] { return ui::song_maker::running_workers() == 0; }, 20000));

    // Settings, page by page.
    ui::dialogs::SettingsDialog settings(host.settings(), &host.library(), &w);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    QTabWidget* pages = settings.findChild<QTabWidget*>();
    // An ASSERT and not an EXPECT, since the loop below uses the pointer.
    ASSERT_NE(pages, nullptr);
    for (int i = 0; i < pages->count(); ++i) {
        // Controls on the other pages are hidden, and both the name check and the tab walk skip
        // hidden controls. Each page therefore has to be made current before it is checked; a
        // single check would cover only the page that was open.
        pages->setCurrentIndex(i);
        check_window(&settings, QStringLiteral("Settings: ") + pages->tabText(i), true);
    }
}

}  // namespace VELMORA_UNITY_ID

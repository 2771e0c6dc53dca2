// The window comes back as the host left it: a layout saved by one window into the settings file
// is brought back by the next, generation by generation, with damaged values falling back to
// the built-in arrangement. Runs on two offscreen monitors (DESK 1920 x 1080 and a TV beside it).

#include "tests/support/host_window.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/ui/main_window/show/library_model.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/frame/window_layout.h"
#include "tests/support/probes.h"

#include <QDockWidget>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::MainWindow;

namespace {

constexpr int SAVED_WIDTH = 333;  // the first library column as the host left it

class LayoutMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { log::setup_logging(config::LOG_DIR()); }
    void TearDown() override { log::shutdown_logging(); }
    int logged(const QString& text) { return test::read_log().mid(_log_start).count(text); }
    qsizetype _log_start = test::read_log().size();

    // A host's own layout, written into a real settings file the way the close saves it: the
    // window moved and resized, the first column widened, Category shown, the queue dock closed.
    static QJsonObject saved_layout(QRect* geometry) {
        test::HostWindow first;
        MainWindow& w = first.window();
        w.setGeometry(QRect(140, 90, 1300, 820));
        *geometry = w.geometry();
        test::probe(w).widgets().library.lib_view->horizontalHeader()->resizeSection(0, SAVED_WIDTH);
        test::probe(w).widgets().library.lib_view->setColumnHidden(3, false);
        test::probe(w).window_layout().docks().value(QStringLiteral("queue"))->hide();
        auto text = [](const QByteArray& b) { return json::from_qstring(QString::fromLatin1(b.toBase64())); };
        first.settings().set("window_geometry", text(w.saveGeometry()));
        first.settings().set("window_state", text(w.saveState()));
        first.settings().set("library_header", text(test::probe(w).widgets().library.lib_view->horizontalHeader()->saveState()));
        first.settings().save();
        QFile f(first.settings().path());
        f.open(QIODevice::ReadOnly);
        QJsonObject saved = QJsonDocument::fromJson(f.readAll()).object();
        // The first window raised its own markers; each case writes the ones it is about.
        for (const char* key : {"layout_version", "columns_version", "layout_locked"}) saved.remove(QLatin1String(key));
        return saved;
    }

    // The restore's work deferred to the event loop has run.
    static void settle() { ASSERT_TRUE(test::wait_for_zero_timers()); }
};

}  // namespace

TEST_F(LayoutMemoryTest, SavedLayoutComesBackByGeneration) {
    QRect geometry;
    const QJsonObject saved = saved_layout(&geometry);
    const QJsonValue missing(QJsonValue::Undefined);
    struct Case {
        const char* what;
        QJsonValue layout_version, columns_version;
        bool locked;
        bool header, docks;
        QJsonValue layout_after, columns_after;
        bool fit, refit, restore_logged;
    };
    const Case cases[] = {
        {"generation 1 (no marker)", missing, missing, false, false, false, 5, 2, true, true, false},
        {"generation 2", 2, 2, false, true, false, 5, 2, false, true, false},
        {"generation 4", 4, 2, true, true, false, 5, 2, false, true, false},
        {"generation 5", 5, 2, true, true, true, 5, 2, false, false, false},
        {"generation 5 as text", QStringLiteral("5"), 2, false, true, true, QStringLiteral("5"), 2, false, false, false},
        {"generation 5, columns from before", 5, missing, false, false, true, 5, 2, true, false, false},
        {"no number", QStringLiteral("x"), 2, true, false, false, QStringLiteral("x"), 2, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject s = saved;
        if (!c.layout_version.isUndefined()) s.insert(QStringLiteral("layout_version"), c.layout_version);
        if (!c.columns_version.isUndefined()) s.insert(QStringLiteral("columns_version"), c.columns_version);
        if (c.locked) s.insert(QStringLiteral("layout_locked"), true);
        const qsizetype log_from = test::read_log().size();
        test::HostWindow host(QJsonDocument(s).toJson());
        MainWindow& w = host.window();
        QStringList deferred;
        w.hooks().on_startup_task = [&](const QString& task) { deferred << task; };
        // The start-up task due at 900 ms comes after the restore's refit, due at 800 ms.
        ASSERT_TRUE(test::wait_until([&] { return deferred.contains(QStringLiteral("_maybe_new_night")); }));

        // The geometry comes back in every case, even before a damaged marker.
        EXPECT_EQ(w.geometry(), geometry);
        QHeaderView* header = test::probe(w).widgets().library.lib_view->horizontalHeader();
        if (c.header) EXPECT_EQ(header->sectionSize(0), SAVED_WIDTH);
        else EXPECT_NE(header->sectionSize(0), SAVED_WIDTH);
        // Category is hidden whatever the saved state said; a failed restore leaves the table as built.
        EXPECT_EQ(test::probe(w).widgets().library.lib_view->isColumnHidden(3), !c.restore_logged);
        EXPECT_EQ(test::probe(w).window_layout().docks().value(QStringLiteral("queue"))->isHidden(), c.docks);
        EXPECT_EQ(deferred.contains(QStringLiteral("_fit_columns_to_width")), c.fit);
        EXPECT_EQ(deferred.count(QStringLiteral("_refit_to_screen")), c.refit ? 1 : 0);
        auto stored = [&](const char* key) {
            return QJsonDocument::fromJson(QByteArray::fromStdString(json::Json::array({host.settings().get(key)}).dump()))
                .array()
                .at(0);
        };
        EXPECT_EQ(stored("layout_version"), c.layout_after);
        EXPECT_EQ(stored("columns_version"), c.columns_after);
        const bool locked_now =
            test::probe(w).window_layout().docks().value(QStringLiteral("rotation"))->features() == QDockWidget::NoDockWidgetFeatures;
        EXPECT_EQ(locked_now, c.locked && !c.restore_logged);
        EXPECT_EQ(test::read_log().mid(log_from).count(QStringLiteral("restore layout")), c.restore_logged ? 1 : 0);
    }
}

TEST_F(LayoutMemoryTest, SavedColumnsTooNarrowForTheirTitlesAtTheTextSizeAreWidened) {
    // Columns left at 10 points came back as they were at 18: "Length" read ".ength" and
    // "DiscID" lost its last letter. Only those grow; a wider saved column stays.
    QRect geometry;
    QJsonObject s = saved_layout(&geometry);
    s.insert(QStringLiteral("layout_version"), 5);
    s.insert(QStringLiteral("columns_version"), 2);
    s.insert(QStringLiteral("font_size"), 18);
    test::HostWindow host(QJsonDocument(s).toJson());
    settle();
    QHeaderView* h = test::probe(host.window()).widgets().library.lib_view->horizontalHeader();
    EXPECT_EQ(h->sectionSize(0), SAVED_WIDTH);
    for (int c : {2, 4, 5}) EXPECT_GE(h->sectionSize(c), h->sectionSizeHint(c)) << c;
}

TEST_F(LayoutMemoryTest, ALargerTextSizeChosenInSettingsWidensColumnsTooNarrowForTheirTitles) {
    QRect geometry;
    QJsonObject s = saved_layout(&geometry);
    s.insert(QStringLiteral("layout_version"), 5);
    s.insert(QStringLiteral("columns_version"), 2);
    s.insert(QStringLiteral("font_size"), 10);
    test::HostWindow host(QJsonDocument(s).toJson());
    settle();
    QHeaderView* h = test::probe(host.window()).widgets().library.lib_view->horizontalHeader();
    h->resizeSection(4, 20);
    host.settings().set("font_size", 18);
    host->apply_theme();
    settle();
    EXPECT_EQ(h->sectionSize(0), SAVED_WIDTH);
    for (int c : {2, 4, 5}) EXPECT_GE(h->sectionSize(c), h->sectionSizeHint(c)) << c;
}

TEST_F(LayoutMemoryTest, DamagedSavedValuesLeaveTheBuiltInArrangement) {
    const QByteArray settings = R"({"layout_version": 5, "columns_version": 2,
        "window_geometry": "@@@ not a window @@@", "window_state": "Z2FyYmFnZQ==",
        "library_header": "QUJD"})";
    test::HostWindow host(settings);
    MainWindow& w = host.window();
    settle();
    EXPECT_EQ(w.size(), QSize(1500, 900));
    EXPECT_EQ(test::probe(w).widgets().library.lib_view->horizontalHeader()->sectionSize(0), 240);
    EXPECT_FALSE(test::probe(w).window_layout().docks().value(QStringLiteral("queue"))->isHidden());
    EXPECT_EQ(w.dockWidgetArea(test::probe(w).window_layout().docks().value(QStringLiteral("queue"))), Qt::RightDockWidgetArea);
    // Qt refuses what it cannot read, and says nothing.
    EXPECT_EQ(logged(QStringLiteral("restore layout")), 0);
}

TEST_F(LayoutMemoryTest, ASavedValueThatIsNoTextStopsTheRestoreThere) {
    QRect geometry;
    QJsonObject s = saved_layout(&geometry);
    s.insert(QStringLiteral("layout_version"), 5);
    s.insert(QStringLiteral("columns_version"), 2);
    s.insert(QStringLiteral("window_state"), 12);
    s.insert(QStringLiteral("layout_locked"), true);
    test::HostWindow host(QJsonDocument(s).toJson());
    MainWindow& w = host.window();
    // Geometry and header came before the dock state; the lock after it never ran.
    EXPECT_EQ(w.geometry(), geometry);
    EXPECT_EQ(test::probe(w).widgets().library.lib_view->horizontalHeader()->sectionSize(0), SAVED_WIDTH);
    EXPECT_FALSE(test::probe(w).window_layout().docks().value(QStringLiteral("queue"))->isHidden());
    EXPECT_NE(test::probe(w).window_layout().docks().value(QStringLiteral("rotation"))->features(),
              QDockWidget::NoDockWidgetFeatures);
    EXPECT_EQ(logged(QStringLiteral("restore layout")), 1);
}
}  // namespace VELMORA_UNITY_ID

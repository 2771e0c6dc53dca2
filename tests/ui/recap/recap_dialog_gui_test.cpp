/*
 * Drives the recap dialog over real settings files and a real show database, and checks what it
 * shows, draws, stores and exports. A typical test builds a Fixture, adds songs and asks for the
 * dialog, which is handed over once its songs have loaded. Edits redraw the picture held in the
 * dialog; saving, copying or remembering is what puts the venue and the names choice into the
 * settings, which are then read back from disk. File and message boxes block, so their answers are
 * armed before the call that opens them. The screen checks run in child processes, each started
 * with its own screen layout.
 */
#include "velmora/ui/recap/recap_dialog.h"

#include "velmora/config/defaults.h"
#include "velmora/config/settings.h"
#include "velmora/config/theme.h"
#include "velmora/db/showdb.h"
#include "velmora/recap/layout.h"
#include "velmora/recap/picture.h"
#include "velmora/show/manager.h"
#include "velmora/ui/host_services.h"
#include "tests/support/modal.h"
#include "tests/support/program_run.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "tests/support/show_db.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::recap::RecapDialog;

namespace {

// Real settings and show files in a fresh folder; the dialog over them, made as the host makes
// it but from services put together here, with no host window.
struct Fixture {
    // The order of these members matters: each is initialised from those above it, and they are
    // destroyed in reverse, so the show manager and the database wrapper go before the connection
    // they use.
    QString dir = test::make_temp_dir(QStringLiteral("recap_dialog"));
    QString settings_path = dir + QStringLiteral("/settings.json");
    std::unique_ptr<config::Settings> settings;
    std::unique_ptr<SQLite::Database> con = test::open_show_db(dir + QStringLiteral("/show.db"));
    db::ShowDB sdb{*con};
    show::ShowManager show{sdb};
    QStringList statuses;
    json::Json theme = json::Json{{"break_bg", "#101830"}};

    // The text is written to the file before Settings opens it, so odd or hand-edited JSON takes
    // the same loading path as a real file. That is why settings is a pointer filled in here and
    // not a plain member.
    explicit Fixture(const QByteArray& settings_json = "{}") {
        test::write_file(settings_path, settings_json);
        settings = std::make_unique<config::Settings>(settings_path);
    }
    // Songs at the given times, one singer each.
    Fixture& sung(const QStringList& times) {
        for (const QString& at : times) {
            test::HistoryRow r;
            // The time is part of the name, so different times give different singers.
            r.singer_id = test::add_singer(*con, QStringLiteral("Singer ") + at);
            r.sung_at = at;
            r.title = QStringLiteral("Moonlit Ferry");
            r.artist = QStringLiteral("The Lanterns");
            test::add_history(*con, r);
        }
        return *this;
    }
    // The callbacks capture this fixture and the services refer to its members, so the fixture
    // must outlive the dialog. Tests get this by declaring the fixture first.
    std::unique_ptr<RecapDialog> dialog() {
        const ui::HostServices host{
            .settings = *settings,
            .sdb = sdb,
            .show = show,
            .status = [this](const QString& s) { statuses << s; },
            .theme = [this] { return theme; },
            .refresh = {},
            .playing = {},
            .window = nullptr,
            .backup = {},
        };
        auto dlg = std::make_unique<RecapDialog>(host);
        // Tonight's songs are read on a worker.
        EXPECT_TRUE(test::wait_until([&] { return dlg->loaded(); }));
        return dlg;
    }
    // The settings as written to the file.
    json::Json stored() const {
        // Without the flush, a change still waiting to be written would be missed. A second
        // Settings object then reads the file, so only what reached the disk counts; the data is
        // returned by value and outlives that temporary object.
        settings->flush();
        return config::Settings(settings_path).data();
    }
};

// One night that runs past midnight: the last song falls on the 16th, yet the tests expect the
// whole night to count as Friday the 15th.
const QStringList FRIDAY_NIGHT{QStringLiteral("2024-03-15 21:00:00"), QStringLiteral("2024-03-15 23:30:00"),
                               QStringLiteral("2024-03-16 01:30:00")};

// The same picture up to antialiasing: the first renders of a process may shade text edges a
// little differently from later ones; a changed text differs at full contrast.
bool same_picture(const QImage& a, const QImage& b) {
    // Comparing sizes first also keeps the pixel reads below within both pictures.
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // One channel of one pixel is enough to fail. A channel of 16 against 60 differs by 44
            // and passes; 16 against 65 differs by 49 and does not. Alpha is not compared.
            if (std::abs(qRed(p) - qRed(q)) > 48 || std::abs(qGreen(p) - qGreen(q)) > 48 ||
                std::abs(qBlue(p) - qBlue(q)) > 48)
                return false;
        }
    return true;
}

// Answers the next file dialog with `path` (or cancels it when empty).
void answer_file_dialog(const QString& path, QString* title = nullptr, QString* suggested = nullptr) {
    // Captures by value because the answer runs after this function has returned. The strings
    // behind title and suggested belong to the caller and must still exist when the file dialog
    // opens.
    test::answer_modal<QFileDialog>([=](QFileDialog* box) {
        if (title) *title = box->windowTitle();
        // value(0) gives an empty string when nothing is selected, where indexing would be out of
        // range.
        if (suggested) *suggested = box->selectedFiles().value(0);
        if (path.isEmpty()) {
            box->reject();
            return;
        }
        EXPECT_TRUE(test::choose_in_file_dialog(box, path)) << box->selectedFiles().join(',').toStdString();
    });
}

}  // namespace

TEST(RecapDialog, EmptyHistoryShowsOnlyTheMessageAndCloseRejects) {
    Fixture f;
    auto dlg = f.dialog();
    EXPECT_EQ(dlg->windowTitle(), "Night Recap");
    EXPECT_EQ(dlg->venue, nullptr);
    EXPECT_EQ(dlg->preview, nullptr);
    const QList<QLabel*> labels = dlg->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), "No songs have been sung yet, so there's nothing to recap.\n"
                                 "After a show, come back here for a picture to post on Facebook.");
    ASSERT_EQ(dlg->findChildren<QPushButton*>().size(), 1);
    // The click is queued so that it runs inside the event loop of exec() below. Clicked directly,
    // the button would act before exec() had started, and exec() would then wait with nobody to
    // close it.
    QTimer::singleShot(0, dlg.get(), [&] { dlg->close_btn->click(); });
    EXPECT_EQ(dlg->exec(), QDialog::Rejected);
}

TEST(RecapDialog, OpensWithTheWeekdaysVenue) {
    struct Case {
        const char* name;
        QByteArray settings;
        QStringList times;
        QString venue;
        QStringList items;
    };
    const QStringList tuesday{QStringLiteral("2024-03-12 20:00:00")};
    const QStringList saturday_late{QStringLiteral("2024-03-16 23:30:00"), QStringLiteral("2024-03-17 00:45:00")};
    // The day keys count from Monday as 0, so Friday is "4", Saturday "5" and Sunday "6". In the
    // Saturday case the last song is at 00:45 on Sunday, and "Sat" must still be chosen. "Sat" is
    // also missing from the venue list: it appears as the current text without becoming an item.
    const Case cases[] = {
        {"Friday remembered", R"({"recap_venues": ["A", "B"], "recap_venue_by_day": {"4": "B"}})", FRIDAY_NIGHT,
         "B", {"A", "B"}},
        {"Tuesday not remembered: first venue", R"({"recap_venues": ["A", "B"], "recap_venue_by_day": {"4": "B"}})",
         tuesday, "A", {"A", "B"}},
        {"Saturday past midnight keeps Saturday",
         R"({"recap_venues": ["A"], "recap_venue_by_day": {"5": "Sat", "6": "Sun"}})", saturday_late, "Sat", {"A"}},
        {"an empty entry counts as none", R"({"recap_venues": ["A"], "recap_venue_by_day": {"4": ""}})",
         FRIDAY_NIGHT, "A", {"A"}},
        {"hand-edited: non-text venues skipped, a map that is no object",
         R"({"recap_venues": [5, "", null, "A", {"x": 1}], "recap_venue_by_day": "B"})", FRIDAY_NIGHT, "A", {"A"}},
        {"nothing remembered", "{}", FRIDAY_NIGHT, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.settings);
        f.sung(c.times);
        auto dlg = f.dialog();
        ASSERT_NE(dlg->venue, nullptr);
        EXPECT_EQ(dlg->venue->currentText(), c.venue);
        QStringList items;
        for (int i = 0; i < dlg->venue->count(); ++i) items << dlg->venue->itemText(i);
        EXPECT_EQ(items, c.items);
        EXPECT_TRUE(dlg->venue->isEditable());
        EXPECT_EQ(dlg->venue->insertPolicy(), QComboBox::NoInsert);
        EXPECT_EQ(dlg->venue->lineEdit()->placeholderText(), "Type the venue, or pick one you've used before (optional)");
        EXPECT_TRUE(dlg->names->isChecked());
    }
    // The cases above have no recap_names key and expect the box ticked; only a stored false
    // unticks it here.
    Fixture off(R"({"recap_names": false})");
    off.sung(FRIDAY_NIGHT);
    EXPECT_FALSE(off.dialog()->names->isChecked());
}

TEST(RecapDialog, EveryEditRedrawsWithTheTextAsTyped) {
    Fixture f;
    f.sung(FRIDAY_NIGHT);
    auto dlg = f.dialog();
    // 820 tall where the screen has room for it (the test screen is shorter).
    const int tall = std::clamp(dlg->screen()->availableGeometry().height() - 60, 460, 820);
    // With 600 pixels of free height, for example, the dialog is 540 tall and the preview 400,
    // since 140 pixels are kept for the other rows.
    EXPECT_EQ(dlg->size(), QSize(560, tall));
    EXPECT_EQ(dlg->preview->pixmap().height(), tall - 140);
    EXPECT_EQ(dlg->img.width(), recap::W);
    EXPECT_EQ(dlg->save_btn->text(), "Save picture...");
    EXPECT_TRUE(dlg->save_btn->isDefault());
    EXPECT_EQ(dlg->copy_btn->text(), "Copy picture");

    // Entry 0 is the picture before typing and entry n the one after n characters. The text has
    // five, counting the leading blank, so entry 4 shows " Doc" and entry 5 " Dock".
    QList<QImage> drawn{dlg->img};
    for (const QChar ch : QStringLiteral(" Dock")) {
        QTest::keyClicks(dlg->venue->lineEdit(), QString(ch));
        drawn << dlg->img;
    }
    EXPECT_EQ(dlg->venue->currentText(), " Dock");
    // The leading blank must reach the drawing as typed; trimming belongs to remembering the
    // venue, not to editing.
    EXPECT_TRUE(same_picture(dlg->img, recap::render(dlg->perf, QStringLiteral(" Dock"), true, f.theme, QString())));
    EXPECT_FALSE(same_picture(drawn[4], drawn[5]));  // "Doc" → "Dock"
    EXPECT_FALSE(same_picture(drawn[0], drawn[5]));

    dlg->names->setChecked(false);
    EXPECT_TRUE(same_picture(dlg->img, recap::render(dlg->perf, QStringLiteral(" Dock"), false, f.theme, QString())));
    // Nothing is stored while editing.
    EXPECT_FALSE(f.stored().contains("recap_names"));
    EXPECT_FALSE(f.stored().contains("recap_venues"));
}

TEST(RecapDialog, PreviewFollowsTheHeightAtTheNextDraw) {
    Fixture f;
    f.sung(FRIDAY_NIGHT);
    auto dlg = f.dialog();
    // The preview gets the height less 140 but no less than 300: 1000 gives 860 and 820 gives 680,
    // while 400 would give 260 and is raised to 300. Toggling the names box is what causes the
    // redraw.
    for (auto [height, preview] : {std::pair{400, 300}, std::pair{1000, 860}, std::pair{820, 680}}) {
        dlg->resize(560, height);
        dlg->names->toggle();
        EXPECT_EQ(dlg->preview->pixmap().height(), preview) << height;
    }
    dlg->resize(560, 1000);
    // Still the 680 from the last draw at a height of 820; a redraw at 1000 would have given 860.
    EXPECT_EQ(dlg->preview->pixmap().height(), 680);  // resizing alone does not redraw
}

TEST(RecapDialog, ButtonsStayOnTheScreenAtEveryTextSize) {
    // The dialog was 820 pixels tall whatever the screen: on a 768-pixel laptop Save, Copy and
    // Close stood below its edge; at 18 points the rows took more than the 140 pixels kept for them.
    Fixture f;
    f.sung(FRIDAY_NIGHT);
    for (int pt : {10, 18}) {
        // The style sheet belongs to the whole application, so it is set before the dialog is
        // built and measured. The inner block destroys that dialog before the next size is
        // applied.
        qApp->setStyleSheet(config::build_qss(config::DEFAULT_THEME(), pt));
        {
            auto dlg = f.dialog();
            const QRect room = dlg->screen()->availableGeometry();
            EXPECT_LE(dlg->height(), room.height()) << pt;
            dlg->show();
            // Forces the layout to place its rows now, so the geometry read below is current
            // without waiting for events.
            dlg->layout()->activate();
            EXPECT_LE(dlg->layout()->sizeHint().height(), dlg->height()) << pt;
            EXPECT_LE(dlg->close_btn->geometry().bottom(), dlg->height()) << pt;
        }
    }
    // Later tests in the same process would otherwise inherit the 18 point style.
    qApp->setStyleSheet(QString());
}

namespace {

// Present only in the environment of the child process. It decides which of the two screen tests
// runs and which one skips.
const char* const SCREEN = "VELMORA_TEST_RECAP_SCREEN";

}  // namespace

TEST(RecapScreenInChild, OpensSmallThenGrowsWholeOnItsScreen) {
    if (qEnvironmentVariableIsEmpty(SCREEN)) GTEST_SKIP() << "runs inside RecapScreen.WholeOnALaptopAndAScaledFullHdScreen";
    Fixture f;
    f.sung(FRIDAY_NIGHT);
    // The host window over the whole screen, the dialog over it as the host opens it.
    QWidget host;
    const QRect room = host.screen()->availableGeometry();
    host.setGeometry(room);
    host.show();
    // Put together by hand because the fixture's dialog() waits for loading, which would hide the
    // small first state, and passes no host window.
    ui::HostServices services{
        .settings = *f.settings, .sdb = f.sdb, .show = f.show, .status = [](const QString&) {},
        .theme = [&f] { return f.theme; }, .refresh = {}, .playing = {}, .window = &host, .backup = {},
    };
    RecapDialog dlg(services);
    dlg.show();  // small and centred while tonight's songs are read on a worker
    // Checked before any waiting, so the size taken next really is the one from before the songs
    // arrived.
    ASSERT_FALSE(dlg.loaded());
    const QSize small = dlg.size();
    ASSERT_TRUE(test::wait_until([&] { return dlg.loaded(); }));
    EXPECT_GT(dlg.height(), small.height() + 200);
    // The frame includes the title bar, so a dialog whose contents fit but whose frame leaves the
    // screen still fails.
    EXPECT_TRUE(room.contains(dlg.frameGeometry())) << "frame " << dlg.frameGeometry().y() << "+" << dlg.frameGeometry().height()
                                                    << " on a screen " << room.height() << " high";
    // Button positions are relative to their parent, so they are mapped to screen coordinates
    // before being compared with the free area.
    for (QPushButton* b : {dlg.save_btn, dlg.copy_btn, dlg.close_btn})
        EXPECT_TRUE(room.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()))) << b->text().toStdString();
}

TEST(RecapScreen, WholeOnALaptopAndAScaledFullHdScreen) {
    // Keeps a child process from starting children of its own.
    if (!qEnvironmentVariableIsEmpty(SCREEN)) GTEST_SKIP();
    const QString screens = QStringLiteral(VELMORA_TEST_SOURCE_DIR "/tests/ui/recap/screens/");
    const struct {
        const char* file;
        const char* scale;
    } cases[] = {{"laptop.json", "1"}, {"full_hd.json", "1.5"}};
    // Qt reads the platform and the scale factor when the application starts, so each screen needs
    // a process of its own. A scale of 1.5 leaves a screen 1080 pixels high with only 720 logical
    // pixels.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        test::expect_passes_in_child(SCREEN, QStringLiteral("RecapScreenInChild.OpensSmallThenGrowsWholeOnItsScreen"), 120000,
                                     {QStringLiteral("QT_QPA_PLATFORM=offscreen:configfile=") + screens + QLatin1String(c.file),
                                      QStringLiteral("QT_SCALE_FACTOR=") + QLatin1String(c.scale)});
    }
}

TEST(RecapDialog, RememberKeepsFifteenVenuesWithoutCaseTwins) {
    json::Json fifteen = json::Json::array();
    for (int i = 1; i <= 15; ++i) fifteen.push_back("V" + std::to_string(i));
    struct Case {
        const char* name;
        json::Json before;
        QString typed;
        json::Json venues;  // null: left unchanged
    };
    // The list is newest first and holds at most fifteen. Adding "New" to V1 to V15 keeps V1 to
    // V14 behind it and drops V15. A twin differing only in case is removed and the new spelling
    // goes to the front.
    const Case cases[] = {
        {"trimmed and first", json::Json::array({"Old"}), QStringLiteral("  The Dock  "), json::Json::array({"The Dock", "Old"})},
        {"a case twin is replaced", json::Json::array({"A", "The Blue Room", "B"}), QStringLiteral("the blue room"),
         json::Json::array({"the blue room", "A", "B"})},
        {"the oldest of fifteen drops", fifteen, QStringLiteral("New"),
         [&] {
             json::Json v = json::Json::array({"New"});
             for (int i = 1; i <= 14; ++i) v.push_back("V" + std::to_string(i));
             return v;
         }()},
        {"blank changes only the names choice", json::Json::array({"A"}), QStringLiteral("   "), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Monday's entry is there to show that remembering a Friday leaves the other days alone.
        Fixture f(QByteArray::fromStdString(
            json::Json{{"recap_venues", c.before}, {"recap_venue_by_day", {{"0", "Monday place"}}}}.dump()));
        f.sung(FRIDAY_NIGHT);
        auto dlg = f.dialog();
        dlg->venue->setCurrentText(c.typed);
        dlg->names->setChecked(false);
        dlg->remember();
        const json::Json s = f.stored();
        EXPECT_EQ(s["recap_names"], false);
        // A blank venue must neither empty the list nor add an entry for Friday, yet the names
        // choice is stored all the same.
        if (c.venues.is_null()) {
            EXPECT_EQ(s["recap_venues"], c.before);
            EXPECT_EQ(s["recap_venue_by_day"], (json::Json{{"0", "Monday place"}}));
        } else {
            EXPECT_EQ(s["recap_venues"], c.venues);
            // Friday's entry holds the trimmed text, the same string that now heads the list.
            EXPECT_EQ(s["recap_venue_by_day"], (json::Json{{"0", "Monday place"}, {"4", c.venues[0]}}));
        }
    }
}

TEST(RecapDialog, SaveWritesAPngNamedForTheNight) {
    Fixture f;
    f.sung(FRIDAY_NIGHT);
    auto dlg = f.dialog();
    dlg->venue->setCurrentText(QStringLiteral("The Dock"));
    const QString out = test::make_temp_dir(QStringLiteral("recap_out"));

    struct Case {
        QString chosen;
        QString written;
    };
    // An ending of .PNG is accepted in any case and kept as typed. Another ending is not replaced
    // but extended, so night.jpg becomes night.jpg.png.
    const Case cases[] = {
        {out + QStringLiteral("/Night.PNG"), out + QStringLiteral("/Night.PNG")},
        {out + QStringLiteral("/night.jpg"), out + QStringLiteral("/night.jpg.png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        QString title, suggested;
        answer_file_dialog(c.chosen, &title, &suggested);
        dlg->save_recap();
        EXPECT_EQ(title, "Save recap picture");
        // The suggested name carries the date on which the night began, although its last song was
        // sung on the 16th.
        EXPECT_TRUE(suggested.endsWith(QStringLiteral("/Karaoke recap 2024-03-15.png"))) << suggested.toStdString();
        QImageReader reader(c.written);
        EXPECT_EQ(reader.format(), "png");
        EXPECT_EQ(reader.size(), dlg->img.size());
        EXPECT_EQ(f.statuses.last(), QStringLiteral("Recap saved: ") + c.written);
    }
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/night.jpg")));
    const json::Json s = f.stored();
    EXPECT_EQ(s["recap_dir"], out.toStdString());
    // Two saves with the same venue leave a single entry.
    EXPECT_EQ(s["recap_venues"], json::Json::array({"The Dock"}));
    EXPECT_EQ(s["recap_venue_by_day"], (json::Json{{"4", "The Dock"}}));
    EXPECT_EQ(s["recap_names"], true);
}

TEST(RecapDialog, FailedWriteWarnsAndCancelKeepsTheMemory) {
    Fixture f;
    f.sung(FRIDAY_NIGHT);
    auto dlg = f.dialog();
    dlg->venue->setCurrentText(QStringLiteral("Pier 4"));
    const QString out = test::make_temp_dir(QStringLiteral("recap_fail"));

    // The chosen folder is gone by the time the picture is written: the write fails.
    const QString gone = out + QStringLiteral("/gone");
    QDir().mkpath(gone);
    QString warned_title, warned_text;
    // The folder must exist while the file is being chosen and vanish before the picture is
    // written, so it is removed inside the answer. Both answers are armed up front because the
    // file dialog and the warning open within the one save_recap call.
    test::answer_modal<QFileDialog>([&](QFileDialog* box) {
        EXPECT_TRUE(test::choose_in_file_dialog(box, gone + QStringLiteral("/night.png")));
        QDir(gone).removeRecursively();
    });
    test::answer_modal<QMessageBox>([&](QMessageBox* box) {
        warned_title = box->windowTitle();
        warned_text = box->text();
        box->accept();
    });
    dlg->save_recap();
    EXPECT_EQ(warned_title, "Night Recap");
    EXPECT_EQ(warned_text, "Couldn't save the picture there. Try another folder.");
    EXPECT_TRUE(f.statuses.isEmpty());
    // The folder and the status line are recorded only after a successful write, while the venue
    // is remembered even when the write fails.
    EXPECT_FALSE(f.stored().contains("recap_dir"));
    EXPECT_EQ(f.stored()["recap_venues"], json::Json::array({"Pier 4"}));

    Fixture g;
    g.sung(FRIDAY_NIGHT);
    auto cancelled = g.dialog();
    cancelled->venue->setCurrentText(QStringLiteral("Harbour Bar"));
    // The empty path cancels the dialog. The venue is stored here too, so remembering does not
    // depend on a file being chosen.
    answer_file_dialog(QString());
    cancelled->save_recap();
    EXPECT_TRUE(g.statuses.isEmpty());
    EXPECT_EQ(g.stored()["recap_venues"], json::Json::array({"Harbour Bar"}));
    EXPECT_FALSE(g.stored().contains("recap_dir"));
}

TEST(RecapDialog, CopyPutsTheFullPictureOnTheClipboard) {
    Fixture f;
    f.sung(FRIDAY_NIGHT);
    auto dlg = f.dialog();
    dlg->venue->setCurrentText(QStringLiteral("The Dock"));
    dlg->copy_btn->click();
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), dlg->img.size());
    // Both sides are brought to one pixel format, since the clipboard may return the image in a
    // different one and the comparison should be about the pixels.
    EXPECT_EQ(copied.convertToFormat(QImage::Format_ARGB32), dlg->img.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(f.statuses, QStringList{"Recap copied - paste it into a Facebook post (Ctrl+V)"});
    // Copying remembers the venue just as saving does.
    EXPECT_EQ(f.stored()["recap_venues"], json::Json::array({"The Dock"}));
}
}  // namespace VELMORA_UNITY_ID

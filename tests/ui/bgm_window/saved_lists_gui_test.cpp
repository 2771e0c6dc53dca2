// Saved playlists of the Background Music window over a real engine (made, not started) with a
// temporary home folder: the drop-down, loading a picked or opened file, saving under a typed
// name with its question, and the boxes shown when a file can't be read or written. Modal boxes
// are answered by a timer.

#include "velmora/base/log.h"
#include "velmora/bgm/engine.h"
#include "velmora/bgm/karaoke.h"
#include "velmora/platform/processes/process.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/bgm_window/palette.h"
#include "tests/support/gtest_qt.h"
#include "tests/support/wait.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"

#include <algorithm>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::bgm_window;
using bgm::BackgroundMusic;
using json::Json;

namespace {

// A fresh saved-playlists folder (in the test profile's Documents) for one test.
struct Home {
    Home() { clear(); }
    ~Home() { clear(); }
    // The folder, or a file a test put in its place.
    void clear() const {
        QDir(lists()).removeRecursively();
        QFile::remove(lists());
    }
    QString lists() const { return platform::documents_dir() + QStringLiteral("/Velmora Background Playlists"); }
    // Room for songs and playlists kept elsewhere.
    QString dir = test::make_temp_dir(QStringLiteral("home"));
};

struct Rig {
    explicit Rig(const Json& options = nullptr) {
        reset_palette();
        m = std::make_unique<BackgroundMusic>(&k, QStringLiteral("mpv"), options);
        m->set_clock([] { return 100.0; });
        m->seam()._last_tick = 100.0;
        w = std::make_unique<BgmWindow>(m.get(), nullptr, [this](const Json& o) { saves.push_back(o); });
    }
    // Lyrics requests the refresh made end before the engine goes (their workers outlive it).
    ~Rig() {
        EXPECT_TRUE(test::wait_until([&] { return m->seam()._lyr_busy.isEmpty(); })) << "lyrics requests still running";
        reset_palette();
    }
    QStringList entries() const {
        QStringList out;
        for (int i = 0; i < w->lists->count(); ++i) out << w->lists->itemText(i);
        return out;
    }
    QString name() const { return json::to_qstring(m->opt().value("bgm_list_name", Json())); }

    bgm::KaraokeView k;
    std::unique_ptr<BackgroundMusic> m;
    std::vector<Json> saves;
    std::unique_ptr<BgmWindow> w;
};

// Real song files in a folder of the home.
QStringList songs(const Home& h, int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out << test::write_file(h.dir + QStringLiteral("/music/s%1.mp3").arg(i), "x");
    return out;
}

QByteArray m3u(const QStringList& paths) { return "#EXTM3U\n" + paths.join(QLatin1Char('\n')).toUtf8() + "\n"; }

// The lines of one logger while it lives.
struct Lines {
    explicit Lines(const char* logger) : name(QString::fromLatin1(logger)) {
        id = log::add_sink([this](const log::Record& r) {
            if (r.logger == name) lines << r.text;
        });
    }
    ~Lines() { log::remove_sink(id); }
    QString name;
    int id;
    QStringList lines;
};

}  // namespace

TEST(SavedLists, TheDropDownListsPlaylistsAndSelectsByName) {
    const struct {
        const char* name;
        QStringList files;  // none at all: the folder is removed first
        const char* list_name;
        const char* select;
        QStringList entries;
        int current;
    } cases[] = {
        {"missing folder", {}, "Gig", "", {"No saved playlists yet"}, 0},
        {"mixed", {"b.M3U", "A.m3u8", "c.txt", "notes.M3U8.bak"}, "", "", {"Saved playlists...", "A", "b"}, 0},
        {"remembered name", {"b.M3U", "A.m3u8"}, "b", "", {"Saved playlists...", "A", "b"}, 2},
        {"case counts", {"b.M3U", "A.m3u8"}, "B", "", {"Saved playlists...", "A", "b"}, 0},
        {"select wins", {"b.M3U", "A.m3u8"}, "b", "A", {"Saved playlists...", "A", "b"}, 1},
        {"select matching none", {"b.M3U", "A.m3u8"}, "b", "zz", {"Saved playlists...", "A", "b"}, 0},
        {"twins", {"Party.m3u8", "Party.m3u"}, "Party", "", {"Saved playlists...", "Party", "Party"}, 1},
    };
    for (const auto& c : cases) {
        Home h;
        Rig r;
        QDir(h.lists()).removeRecursively();
        for (const QString& f : c.files) test::write_file(h.lists() + QLatin1Char('/') + f, "#EXTM3U\n");
        r.m->seam().opt["bgm_list_name"] = c.list_name;
        r.w->fill_lists(QString::fromUtf8(c.select));
        EXPECT_TRUE(QFileInfo(h.lists()).isDir()) << c.name;
        EXPECT_EQ(r.entries(), c.entries) << c.name;
        EXPECT_EQ(r.w->lists->currentIndex(), c.current) << c.name;
        EXPECT_EQ(r.w->lists->itemData(0).toString(), QString()) << c.name;
        for (int i = 1; i < r.w->lists->count(); ++i)
            EXPECT_TRUE(QFileInfo(r.w->lists->itemData(i).toString()).isFile()) << c.name;
        EXPECT_TRUE(r.saves.empty()) << c.name;  // filling loads nothing
        EXPECT_TRUE(r.m->tracks().isEmpty()) << c.name;
    }
    // Of the twins, the ".m3u" one sorts first.
    Home h;
    test::write_file(h.lists() + QStringLiteral("/Party.m3u8"), "");
    test::write_file(h.lists() + QStringLiteral("/Party.m3u"), "");
    Rig r;
    EXPECT_TRUE(r.w->lists->itemData(1).toString().endsWith(QStringLiteral("/Party.m3u")));
}

TEST(SavedLists, PickingAnEntryLoadsItEveryTimeAndTheHeaderNothing) {
    Home h;
    const QStringList s = songs(h, 2);
    test::write_file(h.lists() + QStringLiteral("/Gig.m3u8"), m3u({s[0]}));
    test::write_file(h.lists() + QStringLiteral("/Two.m3u8"), m3u({s[1], h.dir + QStringLiteral("/gone.mp3")}));
    Rig r;
    Lines lines("velmora.ui.bgm_window");

    Q_EMIT r.w->lists->activated(0);
    EXPECT_TRUE(r.saves.empty());
    EXPECT_TRUE(r.m->tracks().isEmpty());

    Q_EMIT r.w->lists->activated(1);
    EXPECT_EQ(r.m->tracks(), QStringList{s[0]});
    EXPECT_EQ(r.w->state->text(), QStringLiteral("Loaded 1 songs"));
    EXPECT_EQ(r.name(), QStringLiteral("Gig"));
    ASSERT_EQ(r.saves.size(), 1u);
    EXPECT_EQ(r.saves[0]["bgm_list_name"], "Gig");
    EXPECT_EQ(r.w->lists->currentIndex(), 1);

    r.m->set_order({});
    Q_EMIT r.w->lists->activated(1);  // the entry already shown loads again
    EXPECT_EQ(r.m->tracks(), QStringList{s[0]});
    EXPECT_EQ(r.saves.size(), 2u);
    EXPECT_TRUE(lines.lines.isEmpty());

    // A missing song: the count replaces the engine's notice, which the log keeps.
    Q_EMIT r.w->lists->activated(2);
    EXPECT_EQ(r.w->state->text(), QStringLiteral("Loaded 2 songs"));
    EXPECT_EQ(lines.lines, QStringList{QStringLiteral(
                               "bgm playlist: 1 song(s) in that playlist weren't found (moved or on another drive).")});
    EXPECT_EQ(r.w->lists->currentIndex(), 2);
}

TEST(SavedLists, AFileThatCannotBeReadChangesNothing) {
    Home h;
    const QStringList s = songs(h, 1);
    test::write_file(h.lists() + QStringLiteral("/Ok.m3u8"), m3u(s));
    QDir().mkpath(h.lists() + QStringLiteral("/Folder.m3u8"));
    test::write_file(h.lists() + QStringLiteral("/Gone.m3u8"), "");
    Rig r;
    Q_EMIT r.w->lists->activated(3);  // "Ok"
    ASSERT_EQ(r.m->tracks(), s);
    QFile::remove(h.lists() + QStringLiteral("/Gone.m3u8"));  // deleted since the box was filled
    r.w->state->setText(QStringLiteral("before"));
    for (int row : {1, 2}) {  // "Folder", "Gone"
        test::ModalAnswer ok(QStringLiteral("OK"));
        Q_EMIT r.w->lists->activated(row);
        ASSERT_TRUE(ok.answered()) << row;
        EXPECT_EQ(ok.seen().title, QStringLiteral("Background Music")) << row;
        EXPECT_TRUE(ok.seen().text.startsWith(QStringLiteral("Couldn't open that playlist:\ncan't read playlist ")))
            << ok.seen().text.toStdString();
        EXPECT_EQ(r.m->tracks(), s) << row;
        EXPECT_EQ(r.name(), QStringLiteral("Ok")) << row;
        EXPECT_EQ(r.saves.size(), 1u) << row;
        EXPECT_EQ(r.w->lists->count(), 4) << row;  // the stale entry stays until the next refill
        EXPECT_EQ(r.w->state->text(), QStringLiteral("before")) << row;
    }
}

// The window's saves that carry `list` as the list in use. The columns the window fits when it
// opens are saved 0.8 s later too, which a loaded machine reaches while a dialog is still open:
// those saves carry the list that was in use before.
size_t saves_naming(const Rig& r, const QString& list) {
    return size_t(std::count_if(r.saves.begin(), r.saves.end(), [&](const Json& o) {
        return json::to_qstring(o.value("bgm_list_name", Json())) == list;
    }));
}

TEST(SavedLists, SavingCleansTheNameAndAsksBeforeReplacingAnotherList) {
    const struct {
        const char* name;
        const char* remembered;
        QStringList answers;  // the buttons pressed, in turn
        const char* typed;
        const char* file;  // written in the folder; "" none
        bool asked;
    } cases[] = {
        {"cleaned", "", {"OK"}, R"( Gig: "Best"/Night <2>|*? )", "Gig BestNight 2.m3u8", false},
        {"only removed characters", "", {"OK"}, R"(  \/:*?"<>|  )", "", false},
        {"cancelled", "", {"Cancel"}, "Gig", "", false},
        {"an extension stays part of the name", "", {"OK"}, "Gig.m3u8", "Gig.m3u8.m3u8", false},
        {"same name replaced without asking", "Old", {"OK"}, "Old", "Old.m3u8", false},
        {"another list: No", "", {"OK", "No"}, "Old", "", true},
        {"another list: Yes", "", {"OK", "Yes"}, "Old", "Old.m3u8", true},
    };
    for (const auto& c : cases) {
        Home h;
        const QStringList s = songs(h, 2);
        test::write_file(h.lists() + QStringLiteral("/Old.m3u8"), "#EXTM3U\nold\n");
        Rig r;
        r.m->seam().tracks = s;
        r.m->seam().opt["bgm_list_name"] = c.remembered;
        const QString typed = QString::fromUtf8(c.typed);
        test::ModalAnswers answers(c.answers, [&](QWidget* w) {
            if (auto* d = qobject_cast<QInputDialog*>(w)) d->setTextValue(typed);
        });
        r.w->save_list();
        ASSERT_EQ(answers.answered(), c.answers.size()) << c.name;
        const QList<test::ModalSeen> seen = answers.seen();
        EXPECT_EQ(seen[0].title, QStringLiteral("Save playlist")) << c.name;
        const QString file = QString::fromUtf8(c.file);
        const QString stem = file.left(file.size() - 5);
        if (c.asked) {
            EXPECT_EQ(seen[1].title, QStringLiteral("Save playlist")) << c.name;
            EXPECT_EQ(seen[1].text, QStringLiteral("Replace the saved playlist 'Old'?")) << c.name;
            EXPECT_EQ(seen[1].buttons.size(), 2) << c.name;
        }
        if (file.isEmpty()) {
            EXPECT_EQ(test::read_text(h.lists() + QStringLiteral("/Old.m3u8")), QStringLiteral("#EXTM3U\nold\n"))
                << c.name;
            EXPECT_EQ(QDir(h.lists()).entryList(QDir::Files), QStringList{QStringLiteral("Old.m3u8")}) << c.name;
            EXPECT_EQ(r.name(), QString::fromUtf8(c.remembered)) << c.name;
            EXPECT_EQ(saves_naming(r, QString::fromUtf8(c.remembered)), r.saves.size()) << c.name;
            EXPECT_FALSE(r.w->state->text().startsWith(QStringLiteral("Saved"))) << c.name;
            continue;
        }
        EXPECT_EQ(test::read_text(h.lists() + QLatin1Char('/') + file), QStringLiteral("#EXTM3U\n") + s.join('\n') + '\n')
            << c.name;
        EXPECT_EQ(r.name(), stem) << c.name;
        ASSERT_FALSE(r.saves.empty()) << c.name;
        EXPECT_EQ(json::to_qstring(r.saves.back().value("bgm_list_name", Json())), stem) << c.name;
        if (stem != QString::fromUtf8(c.remembered)) {
            EXPECT_EQ(saves_naming(r, stem), 1u) << c.name;
        }
        EXPECT_EQ(r.w->lists->currentText(), stem) << c.name;
        EXPECT_EQ(r.w->state->text(), QStringLiteral("Saved '") + stem + QStringLiteral("'")) << c.name;
    }
}

TEST(SavedLists, NothingIsSavedFromAnEmptyList) {
    Home h;
    test::write_file(h.lists() + QStringLiteral("/Gig.m3u8"), "#EXTM3U\nkept\n");
    Rig r;
    r.m->seam().opt["bgm_list_name"] = "Gig";

    // Empty from the start: no dialog at all (none is answered, so one would hang the test).
    r.w->save_list();
    EXPECT_TRUE(r.saves.empty());

    // Emptied while the name dialog is open: the saved list is not replaced by an empty one.
    r.m->seam().tracks = songs(h, 1);
    test::ModalAnswer ok(QStringLiteral("OK"), [&](QWidget*) { r.m->set_order({}); });
    r.w->save_list();
    ASSERT_TRUE(ok.answered());
    EXPECT_EQ(test::read_text(h.lists() + QStringLiteral("/Gig.m3u8")), QStringLiteral("#EXTM3U\nkept\n"));
    EXPECT_TRUE(r.saves.empty());
    EXPECT_FALSE(r.w->state->text().startsWith(QStringLiteral("Saved")));
}

TEST(SavedLists, AFolderThatCannotBeMadeGivesAnEmptyBoxAndAFailedSave) {
    Home h;
    test::write_file(h.lists(), "a file where the folder should be");
    Rig r;
    EXPECT_EQ(r.entries(), QStringList{QStringLiteral("No saved playlists yet")});
    r.m->seam().tracks = songs(h, 1);
    r.m->seam().opt["bgm_list_name"] = "Before";
    test::ModalAnswers answers({QStringLiteral("OK"), QStringLiteral("OK")}, [](QWidget* w) {
        if (auto* d = qobject_cast<QInputDialog*>(w)) d->setTextValue(QStringLiteral("Gig"));
    });
    r.w->save_list();
    ASSERT_EQ(answers.answered(), 2);
    EXPECT_EQ(answers.seen()[1].title, QStringLiteral("Background Music"));
    EXPECT_TRUE(answers.seen()[1].text.startsWith(QStringLiteral("Couldn't save:\ncan't save playlist ")))
        << answers.seen()[1].text.toStdString();
    EXPECT_EQ(r.name(), QStringLiteral("Before"));
    EXPECT_TRUE(r.saves.empty());
    EXPECT_EQ(r.entries(), QStringList{QStringLiteral("No saved playlists yet")});
}

TEST(SavedLists, OpenAsksForAnyPlaylistFileStartingInTheSavedFolder) {
    Home h;
    const QStringList s = songs(h, 1);
    const QString other = test::write_file(h.dir + QStringLiteral("/dj/Set.m3u"), m3u(s));
    test::write_file(h.lists() + QStringLiteral("/Set.m3u8"), "");
    Rig r;

    QString title, start;
    QStringList filters;
    QFileDialog::Options options;
    test::answer_modal<QFileDialog>([&](QFileDialog* d) {
        title = d->windowTitle();
        filters = d->nameFilters();
        start = d->directory().absolutePath();
        options = d->options();
        d->reject();
    });
    r.w->open_list();
    EXPECT_EQ(title, QStringLiteral("Open playlist"));
    EXPECT_EQ(filters, QStringList{QStringLiteral("Playlists (*.m3u8 *.m3u)")});
    EXPECT_EQ(start, QDir(h.lists()).absolutePath());
    EXPECT_TRUE(options & QFileDialog::DontUseNativeDialog);
    EXPECT_TRUE(r.saves.empty());

    bool chosen = false;
    test::answer_modal<QFileDialog>([&](QFileDialog* d) { chosen = test::choose_in_file_dialog(d, other); });
    r.w->open_list();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(r.m->tracks(), s);
    EXPECT_EQ(r.name(), QStringLiteral("Set"));
    // A saved list of that name becomes the shown entry, though the file lies elsewhere.
    EXPECT_EQ(r.w->lists->currentText(), QStringLiteral("Set"));
    EXPECT_EQ(r.w->state->text(), QStringLiteral("Loaded 1 songs"));

    // The picker now opens where the last file was picked.
    test::answer_modal<QFileDialog>([&](QFileDialog* d) {
        start = d->directory().absolutePath();
        d->reject();
    });
    r.w->open_list();
    EXPECT_EQ(start, QDir(h.dir + QStringLiteral("/dj")).absolutePath());
}
}  // namespace VELMORA_UNITY_ID

// The rotation and queue lists of a real host window over a real show database: rebuilds keep
// the current rows without running the selection handlers, a singer who leaves is unselected,
// the completer follows the saved names, the next song's problem marks its singer, missing
// lengths go to the library's real duration worker, the playing row stays put; and the wait
// estimates and the changeover learning of the window.

#include "tests/support/probes.h"
#include "tests/support/gtest_qt.h"
#include "tests/support/host_window.h"
#include "tests/support/media.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/config/settings.h"
#include "tests/support/outside_text.h"
#include "velmora/config/tools.h"
#include "velmora/db/showdb.h"
#include "velmora/library/manager.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/show/lists.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/show/next_song_check.h"
#include "velmora/ui/main_window/show/rotation_control.h"
#include "velmora/ui/main_window/show/show_refresh.h"
#include "velmora/ui/main_window/show/wait_estimates.h"
#include "velmora/ui/main_window/show/host_logic_lists.h"
#include "velmora/ui/main_window/admin/phone_requests_host.h"
#include "velmora/phone_requests/live_requests.h"

#include <QBrush>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QStringListModel>
#include <QSignalSpy>
#include <QSet>
#include <QAbstractItemModel>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::MainWindow;

namespace {

db::SongRecord song(const QString& title, std::optional<double> duration = 200.0,
                    const QString& path = QString()) {
    db::SongRecord s;
    s.path = path.isEmpty() ? QStringLiteral("/k/") + title + QStringLiteral(".mp3") : path;
    s.artist = QStringLiteral("Artist");
    s.title = title;
    s.duration = duration;
    return s;
}

QStringList texts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

qint64 current_id(const QListWidget* list) {
    const QListWidgetItem* item = list->currentItem();
    return item ? item->data(Qt::UserRole).toLongLong() : -1;
}

}  // namespace

TEST(RotationPanel, RebuildsKeepTheCurrentRowsWithoutRunningTheSelectionHandlers) {
    test::HostWindow host;
    MainWindow& w = host.window();
    show::ShowManager& show = host.show();
    const qint64 ann = *show.add_singer(QStringLiteral("Ann"));
    const qint64 bob = *show.add_singer(QStringLiteral("Bob"));
    const qint64 q1 = show.add_song(bob, song(QStringLiteral("One")));
    const qint64 q2 = show.add_song(bob, song(QStringLiteral("Two")));
    w.selection().select(bob);
    test::probe(w).refresher().refresh_all();
    ASSERT_EQ(test::probe(w).widgets().rotation.rotation_list->count(), 2);
    ASSERT_EQ(current_id(test::probe(w).widgets().rotation.rotation_list), bob);
    EXPECT_EQ(test::probe(w).widgets().queue.lbl_queue->text(), QStringLiteral("QUEUE • Bob"));
    test::probe(w).widgets().queue.queue_list->setCurrentRow(1);
    ASSERT_EQ(current_id(test::probe(w).widgets().queue.queue_list), q2);

    int rotation_changes = 0, queue_changes = 0;
    QObject::connect(test::probe(w).widgets().rotation.rotation_list, &QListWidget::currentItemChanged, &w, [&] { ++rotation_changes; });
    QObject::connect(test::probe(w).widgets().queue.queue_list, &QListWidget::currentItemChanged, &w, [&] { ++queue_changes; });
    show.set_item_settings(q2, -2, 95);
    test::probe(w).refresher().refresh_all();
    EXPECT_EQ(rotation_changes, 0);
    EXPECT_EQ(queue_changes, 0);
    EXPECT_EQ(current_id(test::probe(w).widgets().rotation.rotation_list), bob);
    EXPECT_EQ(current_id(test::probe(w).widgets().queue.queue_list), q2);
    EXPECT_EQ(texts(test::probe(w).widgets().queue.queue_list), (QStringList{QStringLiteral("1. One – Artist   [3:20]"),
                                                QStringLiteral("2. Two – Artist   [3:20]   Key -2  Tempo 95%")}));
    // The pills were brought up to date once at the end of the rebuild.
    EXPECT_EQ(test::probe(w).widgets().queue.lbl_item_key->text(), QStringLiteral("-2"));
    EXPECT_EQ(test::probe(w).widgets().queue.lbl_item_tempo->text(), QStringLiteral("95%"));

    // The row of an item that left the queue: no current row, neutral pills.
    show.remove_song(q2);
    test::probe(w).refresher().refresh_all();
    EXPECT_EQ(current_id(test::probe(w).widgets().queue.queue_list), -1);
    EXPECT_EQ(test::probe(w).widgets().queue.lbl_item_key->text(), QStringLiteral("0"));
    EXPECT_EQ(test::probe(w).widgets().queue.lbl_item_tempo->text(), QStringLiteral("100%"));
    EXPECT_EQ(queue_changes, 0);

    // The selected singer leaves: no current row, no selection, an empty queue panel, although
    // the singer's songs are still queued.
    show.remove_from_rotation(bob);
    test::probe(w).refresher().refresh_all();
    EXPECT_FALSE(w.selection().singer().has_value());
    EXPECT_EQ(current_id(test::probe(w).widgets().rotation.rotation_list), -1);
    EXPECT_EQ(test::probe(w).widgets().queue.queue_list->count(), 0);
    EXPECT_EQ(test::probe(w).widgets().queue.lbl_queue->text(), QStringLiteral("QUEUE  (select a singer)"));
    EXPECT_EQ(test::probe(w).widgets().rotation.lbl_rot_count->text(), QStringLiteral("1 singer"));
    EXPECT_EQ(host.db().queue_count(bob), 1);
    EXPECT_EQ(host.db().queue(bob).first().id, q1);
    EXPECT_EQ(texts(test::probe(w).widgets().rotation.rotation_list), QStringList{test::isolated(" 1.  {Ann}   ▶ NEXT  (no song yet)      (0 songs)")});
    EXPECT_EQ(test::probe(w).widgets().rotation.rotation_list->item(0)->data(Qt::UserRole).toLongLong(), ann);
    EXPECT_EQ(rotation_changes, 0);
}

TEST(RotationPanel, ARefreshTouchesOnlyTheRowsThatChanged) {
    // Every refresh cleared the list and built each row anew: Next Singer with a long rotation
    // relaid out and repainted the whole list on the GUI thread.
    test::HostWindow host;
    MainWindow& w = host.window();
    show::ShowManager& show = host.show();
    QList<qint64> ids;
    for (const char* name : {"Ann", "Bob", "Cy", "Di"}) ids << *show.add_singer(QString::fromLatin1(name));
    test::probe(w).rotation_control().refresh_rotation();
    ASSERT_EQ(test::probe(w).widgets().rotation.rotation_list->count(), 4);
    const QListWidgetItem* first = test::probe(w).widgets().rotation.rotation_list->item(0);

    QAbstractItemModel* model = test::probe(w).widgets().rotation.rotation_list->model();
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    test::probe(w).rotation_control().refresh_rotation();
    EXPECT_EQ(changed.count() + inserted.count() + removed.count() + reset.count(), 0);

    // One song for Di, the last in line: only Di's row changes.
    show.add_song(ids[3], song(QStringLiteral("One")));
    test::probe(w).rotation_control().refresh_rotation();
    QSet<int> rows;
    for (const QList<QVariant>& args : changed) rows << args.at(0).toModelIndex().row();
    EXPECT_EQ(rows, QSet<int>{3});
    EXPECT_TRUE(test::probe(w).widgets().rotation.rotation_list->item(3)->text().contains(QStringLiteral("(1 song)")))
        << test::probe(w).widgets().rotation.rotation_list->item(3)->text().toStdString();
    EXPECT_EQ(test::probe(w).widgets().rotation.rotation_list->item(0), first);

    // A singer leaves: the rows after take the places, the last row goes.
    show.remove_from_rotation(ids[1]);
    test::probe(w).rotation_control().refresh_rotation();
    ASSERT_EQ(test::probe(w).widgets().rotation.rotation_list->count(), 3);
    QList<qint64> shown;
    for (int i = 0; i < 3; ++i) shown << test::probe(w).widgets().rotation.rotation_list->item(i)->data(Qt::UserRole).toLongLong();
    EXPECT_EQ(shown, (QList<qint64>{ids[0], ids[2], ids[3]}));
    EXPECT_TRUE(test::probe(w).widgets().rotation.rotation_list->item(2)->text().contains(QStringLiteral("Di")));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(reset.count(), 0);
}

TEST(RotationPanel, CompleterModelIsResetOnlyWhenTheSavedNamesChange) {
    test::HostWindow host;
    MainWindow& w = host.window();
    host.show().add_singer(QStringLiteral("bob"));
    host.show().add_singer(QStringLiteral("Ann"));
    test::probe(w).refresher().refresh_all();
    EXPECT_EQ(test::probe(w).widgets().rotation.singer_completer_model->stringList(), (QStringList{QStringLiteral("Ann"), QStringLiteral("bob")}));

    int resets = 0;
    QObject::connect(test::probe(w).widgets().rotation.singer_completer_model, &QAbstractItemModel::modelReset, &w, [&] { ++resets; });
    test::probe(w).refresher().refresh_all();
    test::probe(w).refresher().refresh_all();
    EXPECT_EQ(resets, 0);
    // A saved singer who is not in tonight's rotation is still offered.
    const qint64 cy = *host.show().add_singer(QStringLiteral("Cy"));
    host.show().remove_from_rotation(cy);
    test::probe(w).refresher().refresh_all();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(test::probe(w).widgets().rotation.singer_completer_model->stringList(),
              (QStringList{QStringLiteral("Ann"), QStringLiteral("bob"), QStringLiteral("Cy")}));
}

TEST(RotationPanel, ProblemWithTheNextSingersFirstSongMarksTheRow) {
    test::HostWindow host;
    MainWindow& w = host.window();
    show::ShowManager& show = host.show();
    const qint64 ann = *show.add_singer(QStringLiteral("Ann"));
    const qint64 bob = *show.add_singer(QStringLiteral("Bob"));
    const qint64 first = show.add_song(ann, song(QStringLiteral("One")));
    const qint64 second = show.add_song(ann, song(QStringLiteral("Two")));
    show.add_song(bob, song(QStringLiteral("Three")));
    test::probe(w).refresher().refresh_all();
    ASSERT_EQ(show.upcoming(1, false), QList<qint64>{ann});

    // The next-song check finds a problem with Ann's first song.
    const std::optional<db::QueueRow> one = host.db().queue_item(first);
    ASSERT_TRUE(one);
    test::probe(w).next_song_check().next_check_done(ui::NextCheckKey{first, one->path}, *one, QStringLiteral("File not found: One.mp3"));
    test::probe(w).rotation_control().refresh_rotation();
    const QListWidgetItem* row = test::probe(w).widgets().rotation.rotation_list->item(0);
    EXPECT_EQ(row->text(), test::isolated(" 1.  {Ann}   ▶ NEXT   ⚠ CHECK SONG FILE      (2 songs)"));
    EXPECT_EQ(row->background().color(), QColor(QStringLiteral("#b3261e")));
    EXPECT_EQ(row->foreground().color(), QColor(QStringLiteral("#ffffff")));
    EXPECT_TRUE(row->toolTip().startsWith(QStringLiteral("⚠ File not found: One.mp3\n\nAnn\nUp next\n")));
    EXPECT_FALSE(test::probe(w).widgets().rotation.rotation_list->item(1)->text().contains(QStringLiteral("CHECK")));

    // Once the songs were reordered the problem is not about the first song: no mark.
    show.reorder_queue(ann, {second, first});
    test::probe(w).rotation_control().refresh_rotation();
    row = test::probe(w).widgets().rotation.rotation_list->item(0);
    EXPECT_EQ(row->text(), test::isolated(" 1.  {Ann}   ▶ NEXT      (2 songs)"));
    EXPECT_TRUE(row->toolTip().startsWith(QStringLiteral("Ann\nUp next\n")));
    EXPECT_NE(row->background().color(), QColor(QStringLiteral("#b3261e")));
    // The second singer's tooltip has its wait: the next singer's song of 200 s and two
    // changeovers of the default 75 s.
    EXPECT_TRUE(test::probe(w).widgets().rotation.rotation_list->item(1)->toolTip().startsWith(
        QStringLiteral("Bob\nWait: 1 singer(s), about 5 min\nSung tonight: 0   Songs waiting: 1")))
        << test::probe(w).widgets().rotation.rotation_list->item(1)->toolTip().toStdString();
}

TEST(RotationPanel, PlayingRowIsMarkedAndCannotBeDragged) {
    test::HostWindow host;
    MainWindow& w = host.window();
    show::ShowManager& show = host.show();
    host.settings().set("long_song_seconds", 300);
    const qint64 ann = *show.add_singer(QStringLiteral("Ann"));
    const qint64 playing = show.add_song(ann, song(QStringLiteral("Long"), 430.0));
    show.add_song(ann, song(QStringLiteral("Also long"), 300.4));
    show.add_song(ann, song(QStringLiteral("Short"), 300.0));
    ASSERT_TRUE(show.start_item(playing));
    w.selection().select(ann);
    test::probe(w).refresher().refresh_all();
    ASSERT_EQ(test::probe(w).widgets().queue.queue_list->count(), 3);
    const QListWidgetItem* now = test::probe(w).widgets().queue.queue_list->item(0);
    EXPECT_EQ(now->text(), QStringLiteral("♪ NOW  1. Long – Artist   [7:10]   ⏱ LONG"));
    EXPECT_FALSE(now->flags() & Qt::ItemIsDragEnabled);
    EXPECT_TRUE(now->flags() & Qt::ItemIsSelectable);
    EXPECT_TRUE(now->font().bold());
    EXPECT_EQ(now->foreground().color(), QColor(QStringLiteral("#ffffff")));
    EXPECT_EQ(now->background().color(), QColor(json::to_qstring(w.theme().value("current_singer", json::Json()))));
    const QListWidgetItem* waiting_long = test::probe(w).widgets().queue.queue_list->item(1);
    EXPECT_EQ(waiting_long->text(), QStringLiteral("2. Also long – Artist   [5:00]"));
    EXPECT_TRUE(waiting_long->flags() & Qt::ItemIsDragEnabled);
    EXPECT_EQ(waiting_long->toolTip(), QStringLiteral("/k/Also long.mp3\nLong song"));
    EXPECT_EQ(waiting_long->foreground().color(), QColor(json::to_qstring(w.theme().value("long_song", json::Json()))));
    EXPECT_EQ(test::probe(w).widgets().queue.queue_list->item(2)->toolTip(), QStringLiteral("/k/Short.mp3"));
    EXPECT_TRUE(test::probe(w).widgets().queue.queue_list->item(2)->flags() & Qt::ItemIsDragEnabled);
    // The singer on stage, in the rotation.
    EXPECT_EQ(test::probe(w).widgets().rotation.rotation_list->item(0)->text(), test::isolated(" 1.  {Ann}   ♪ SINGING      (3 songs)"));
}

TEST(RotationPanel, MissingLengthGoesToTheDurationWorkerAndShowsWhenItAnswers) {
    const QString dir = test::make_temp_dir(QStringLiteral("rot-len"));
    const QString tone = test::make_tone(dir + QStringLiteral("/tone.mp3"), 3.0);
    ASSERT_FALSE(tone.isEmpty());
    const double length = test::ffprobe_duration(tone);
    ASSERT_GT(length, 2.5);

    test::HostWindow host;
    MainWindow& w = host.window();
    QList<std::pair<QString, double>> answers;
    QObject::connect(&host.library(), &library::LibraryManager::duration_ready, &w,
                     [&](const QString& path, double secs) { answers.append({path, secs}); });
    const qint64 ann = *host.show().add_singer(QStringLiteral("Ann"));
    host.show().add_song(ann, song(QStringLiteral("Tone"), std::nullopt, tone));
    host.show().add_song(ann, song(QStringLiteral("Broken"), -1.0));
    // Started once the show is written: the workers' start-up writes then meet only reads.
    host.library().start(config::find_tool(QStringLiteral("ffprobe")));
    w.selection().select(ann);
    test::probe(w).refresher().refresh_all();
    EXPECT_EQ(texts(test::probe(w).widgets().queue.queue_list), (QStringList{QStringLiteral("1. Tone – Artist   [--:--]"),
                                                QStringLiteral("2. Broken – Artist   [--:--]")}));
    // Only the row without a length was asked about (every redraw asks again while none is
    // stored, so the answer may come more than once).
    ASSERT_TRUE(test::wait_until([&] { return !answers.isEmpty(); }, 30000));
    for (const auto& [path, secs] : answers) {
        EXPECT_EQ(path, tone);
        EXPECT_NEAR(secs, length, 0.2);
    }

    // The window stores the answer on the queue rows of that file and redraws by itself.
    ASSERT_TRUE(test::wait_until(
        [&] { return test::probe(w).widgets().queue.queue_list->count() == 2 && test::probe(w).widgets().queue.queue_list->item(0)->text() == QStringLiteral("1. Tone – Artist   [0:03]"); },
        30000))
        << test::probe(w).widgets().queue.queue_list->item(0)->text().toStdString();
    const QList<db::QueueRow> rows = host.db().queue(ann);
    ASSERT_TRUE(rows[0].duration.has_value());
    EXPECT_NEAR(*rows[0].duration, length, 0.2);
    EXPECT_EQ(test::probe(w).widgets().queue.queue_list->item(1)->text(), QStringLiteral("2. Broken – Artist   [--:--]"));
}

TEST(RotationPanel, EstimatedWaitsAreTheMarqueeTexts) {
    test::HostWindow host;
    MainWindow& w = host.window();
    show::ShowManager& show = host.show();
    host.settings().set("changeover_seconds", 60);
    QList<qint64> ids;
    for (const char* name : {"Ann", "Bob", "Cy", "Di"}) ids << *show.add_singer(QString::fromUtf8(name));
    for (qint64 sid : ids) show.add_song(sid, song(QStringLiteral("S%1").arg(sid), 240.0));
    show.set_away(ids[3], true);
    // Ann goes first (60 s), Bob after Ann's song and two changeovers (360 s), Cy after two songs
    // and three changeovers (660 s); Di is on break.
    const QHash<qint64, QString> waits = test::probe(w).wait_estimates().estimated_waits(ids);
    EXPECT_EQ(waits.size(), 3);
    EXPECT_EQ(waits.value(ids[0]), QStringLiteral("up next"));
    EXPECT_EQ(waits.value(ids[1]), QStringLiteral("6 minutes"));
    EXPECT_EQ(waits.value(ids[2]), QStringLiteral("10 minutes"));
    EXPECT_FALSE(waits.contains(ids[3]));
    // Leaving Ann out of the marquee: nobody reads "up next".
    const QHash<qint64, QString> some = test::probe(w).wait_estimates().estimated_waits({ids[1]});
    EXPECT_EQ(some, (QHash<qint64, QString>{{ids[1], QStringLiteral("6 minutes")}}));
    // Nobody waiting: nothing.
    for (qint64 sid : ids) show.set_away(sid, true);
    EXPECT_TRUE(test::probe(w).wait_estimates().estimated_waits(ids).isEmpty());
}

TEST(RotationPanel, ChangeoverIsLearnedFromTheGapBetweenSongs) {
    test::HostWindow host;
    MainWindow& w = host.window();
    double now = 1000.0;
    test::probe(w.context()).set_mono_clock([&] { return now; });
    auto stored = [&] {
        host.settings().flush();
        QFile f(host.folder() + QStringLiteral("/settings.json"));
        if (!f.open(QIODevice::ReadOnly)) return QJsonValue();
        return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("changeover_seconds"));
    };
    host.settings().set("changeover_seconds", 75);

    // The first start of the program teaches nothing.
    test::probe(w).wait_estimates().learn_changeover();
    EXPECT_DOUBLE_EQ(test::probe(w).wait_estimates().changeover(), 75.0);

    struct Step {
        double gap;
        double want;  // the changeover afterwards
    };
    // 45 s and 120 s are the worked pair; 9.9 and 240.1 are refused, 10 and 240 learned.
    const Step steps[] = {{45.0, 69.0}, {120.0, 79.2}, {9.9, 79.2}, {240.1, 79.2}, {10.0, 65.4}, {240.0, 100.3}};
    for (const Step& s : steps) {
        test::probe(w).wait_estimates().set_last_song_end(now);
        now += s.gap;
        test::probe(w).wait_estimates().learn_changeover();
        EXPECT_FALSE(test::probe(test::probe(w).wait_estimates()).last_song_end().has_value()) << s.gap;  // used up, learned or not
        EXPECT_DOUBLE_EQ(test::probe(w).wait_estimates().changeover(), s.want) << s.gap;
        EXPECT_DOUBLE_EQ(stored().toDouble(), s.want) << s.gap;  // saved at once
    }

    // A second song end before the start overwrites the first: the gap runs from the later one.
    test::probe(w).wait_estimates().set_last_song_end(now);
    now += 200.0;
    test::probe(w).wait_estimates().set_last_song_end(now);
    now += 50.0;
    test::probe(w).wait_estimates().learn_changeover();
    EXPECT_DOUBLE_EQ(test::probe(w).wait_estimates().changeover(), 90.2);

    // A stored value far off is learned from its bounded form.
    host.settings().set("changeover_seconds", 400);
    test::probe(w).wait_estimates().set_last_song_end(now);
    now += 100.0;
    test::probe(w).wait_estimates().learn_changeover();
    EXPECT_DOUBLE_EQ(test::probe(w).wait_estimates().changeover(), 140.0);
}

// The changeover as stored, whatever wrote it (the learning stores up to 168 s, a hand edit
// anything): the window's waits and the waits the phones are told hold it alike, within 20 to 150.
TEST(RotationPanel, TheScreenAndThePhonesWaitTheSameChangeover) {
    test::HostWindow host;
    MainWindow& w = host.window();
    show::ShowManager& show = host.show();
    const qint64 ann = *show.add_singer(QStringLiteral("Ann"));
    const qint64 bob = *show.add_singer(QStringLiteral("Bob"));
    for (qint64 sid : {ann, bob}) show.add_song(sid, song(QStringLiteral("S%1").arg(sid), 240.0));
    phone_requests::LiveRequests* phones = test::probe(w).phone_requests_host().client();
    ASSERT_NE(phones, nullptr);
    struct Case {
        json::Json stored;
        double want;
    };
    const Case cases[] = {{168, 150}, {168.4, 150}, {"90", 90}, {" 42 ", 42}, {-5, 20}, {4, 20}, {nullptr, 75},
                          {"abc", 75}, {"", 75}, {0, 75}, {true, 75}, {json::Json::array({60}), 75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.dump());
        host.settings().set("changeover_seconds", c.stored);
        EXPECT_DOUBLE_EQ(test::probe(w).wait_estimates().changeover(), c.want);
        // Nothing plays: Ann waits one changeover, Bob Ann's song and two changeovers.
        const json::Json queue = phones->payload_json(true)["queue"];
        ASSERT_EQ(queue.size(), 2u);
        EXPECT_EQ(queue[0]["w"], qint64(c.want));
        EXPECT_EQ(queue[1]["w"], qint64(2 * c.want + 240));
        EXPECT_EQ(test::probe(w).wait_estimates().estimated_waits({ann, bob}).value(bob), ui::host_logic::fmt_wait(2 * c.want + 240));
    }
}
}  // namespace VELMORA_UNITY_ID

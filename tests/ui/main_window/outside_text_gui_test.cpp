// Names, titles and paths from outside (phones, sign-up sheets, tags, file names) in a real host
// window over a real show database: the rotation and queue rows, their tooltips, the queue's
// header, the library's tooltips and the "Already in a queue" box show them exactly as typed,
// never as markup.

#include "tests/support/host_window_test.h"
#include "tests/support/modal.h"
#include "tests/support/outside_text.h"
#include "tests/support/profile.h"
#include "velmora/db/showdb.h"
#include "velmora/library/song_rows.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/show/library_model.h"
#include "velmora/ui/main_window/show/lists.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/show/queue_control.h"
#include "velmora/ui/main_window/show/rotation_control.h"
#include "tests/support/probes.h"

#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::MainWindow;

namespace {

// The queued songs and the values expected of them both come from here, so a tooltip can be
// compared with the path that a second call gives for the same text.
db::SongRecord record(const QString& title) { return test::song_record(title, QStringLiteral(".mp3")); }

class OutsideText : public test::HostWindowTest {};

}  // namespace

TEST_F(OutsideText, ListsTooltipsAndHeadersShowNamesTitlesAndPathsAsTyped) {
    // Filled in the order of hostile_texts(), so one index finds both the singer and their text in
    // the queue loop below.
    QList<qint64> singers;
    for (const QString& text : test::hostile_texts()) {
        const qint64 sid = *show.add_singer(text);
        show.add_song(sid, record(text));
        singers << sid;
    }
    // The singers and songs went in through the show manager directly, so the list is redrawn by
    // hand before its rows are counted.
    test::probe(w).rotation_control().refresh_rotation();
    ASSERT_EQ(test::probe(w).widgets().rotation.rotation_list->count(), test::hostile_texts().size());
    for (int i = 0; i < test::probe(w).widgets().rotation.rotation_list->count(); ++i) {
        // The expected name is read back through the id stored on the row, so the check holds
        // whatever order the rotation draws its rows in.
        const QString name = sdb.singer_name(test::probe(w).widgets().rotation.rotation_list->item(i)->data(Qt::UserRole).toLongLong());
        SCOPED_TRACE(name.left(40).toStdString());
        const QString tip = test::shown(test::probe(w).widgets().rotation.rotation_list->item(i)->toolTip());
        // The line break after the name pins where it ends: a name cut short or with something
        // added fails here.
        EXPECT_TRUE(tip.startsWith(name + QLatin1Char('\n'))) << tip.left(200).toStdString();
        // One song was queued for each singer and nobody has sung, hence 0 and 1.
        EXPECT_TRUE(tip.contains(QStringLiteral("\nSung tonight: 0   Songs waiting: 1\n")));
    }
    for (int i = 0; i < singers.size(); ++i) {
        SCOPED_TRACE(test::hostile_texts()[i].left(40).toStdString());
        w.selection().select(singers[i]);
        test::probe(w).queue_control().refresh_queue();
        ASSERT_EQ(test::probe(w).widgets().queue.queue_list->count(), 1);
        EXPECT_EQ(test::shown(test::probe(w).widgets().queue.queue_list->item(0)->toolTip()), record(test::hostile_texts()[i]).path);
        // The label's own text format goes along, since the same string reads differently as plain
        // and as rich text.
        EXPECT_TRUE(test::shown(test::probe(w).widgets().queue.lbl_queue->text(), test::probe(w).widgets().queue.lbl_queue->textFormat()).contains(sdb.singer_name(singers[i])));
    }

    // The rows go straight into the model, so no library scan or database stands between the typed
    // text and the tooltip.
    QList<library::SongRow> rows;
    for (const QString& text : test::hostile_texts()) {
        library::SongRow row;
        row.path = record(text).path;
        row.artist = QStringLiteral("Art");
        row.title = text;
        rows << row;
    }
    test::probe(w).widgets().library.lib_model->set_rows(rows);
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(test::shown(test::probe(w).widgets().library.lib_model->data(test::probe(w).widgets().library.lib_model->index(i, 0), Qt::ToolTipRole).toString()), rows[i].path);
}

TEST_F(OutsideText, TheDoublesBoxShowsTitlesAndNamesAsTyped) {
    const qint64 ann = *show.add_singer(QStringLiteral("Ann"));
    for (const QString& text : test::hostile_texts()) {
        SCOPED_TRACE(text.left(40).toStdString());
        const qint64 other = *show.add_singer(text);
        show.add_song(other, record(text));
        const db::SongRecord song = record(text);
        bool asked = false;
        // Set up before queue_songs, because that call opens the box and returns only once it is
        // answered.
        test::answer_modal<QMessageBox>([&](QMessageBox* box) {
            asked = true;
            // These are the names Qt gives the labels inside a message box. Looking at the labels
            // checks what is drawn, not just the box's properties.
            const auto* main = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            const auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
            // An EXPECT and not an ASSERT: an ASSERT would leave the handler before the click
            // below and the box would stay open.
            EXPECT_TRUE(main && informative);
            if (main && informative) {
                EXPECT_EQ(test::shown(main->text(), main->textFormat()), box->text());
                const QString info = test::shown(informative->text(), informative->textFormat());
                EXPECT_EQ(info, box->informativeText());
                EXPECT_TRUE(info.contains(text)) << info.left(200).toStdString();
                EXPECT_TRUE(info.contains(sdb.singer_name(other))) << info.left(200).toStdString();
            }
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QLatin1String("Don't add")) b->click();
        });
        EXPECT_EQ(test::probe(w).queue_control().queue_songs(ann, {song}), std::optional<int>(0));
        EXPECT_TRUE(asked);
        // With this singer out of the rotation, the next round's box has only its own singer to
        // name.
        show.remove_from_rotation(other);
    }
}
}  // namespace VELMORA_UNITY_ID

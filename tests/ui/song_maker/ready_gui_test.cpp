// The "Song ready" notice, and one song made end to end through the real host window against a
// fake studio (a scripted HTTP server on 127.0.0.1) into its singer's queue.

#include "tests/support/host_window.h"
#include "tests/support/https_server.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/song_maker/jobs.h"
#include "velmora/ui/main_window/admin/song_maker_link.h"
#include "velmora/ui/song_maker/notice.h"
#include "velmora/ui/song_maker/song_maker.h"
#include "tests/support/probes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::song_maker;

namespace {

// The order of buttons() follows the box's layout, which differs between platforms, so the texts
// are sorted and a test can compare them with one fixed list.
QStringList button_texts(QMessageBox* box) {
    QStringList out;
    for (QAbstractButton* b : box->buttons()) out << b->text();
    out.sort();
    return out;
}

}  // namespace

TEST(ReadyNotice, ShowsEscapedTextAndOffersTheSongWithoutBlocking) {
    QWidget win;
    win.show();
    int taken = 0;
    // The QPointer turns null by itself once the box is deleted, which is what the waits at the
    // end of this test look for. A raw pointer would dangle there.
    QPointer<QMessageBox> offer = show_ready_notice(&win, QStringLiteral("<i>Tom</i> & Co - Hit"),
                                                    QStringLiteral("A&B <b> asked for this one."), QStringLiteral("A&B"),
                                                    [&] { ++taken; });
    // With no asker line, no singer and an empty callback there is nothing to offer, so this box
    // is expected to carry a lone OK button.
    QPointer<QMessageBox> plain = show_ready_notice(&win, QStringLiteral("Song"), QString(), QString(), {});
    ASSERT_TRUE(offer && plain);
    EXPECT_EQ(offer->windowTitle(), QStringLiteral("Song ready"));
    EXPECT_EQ(offer->textFormat(), Qt::RichText);
    // Because the box renders rich text, the song and the asker line must arrive escaped:
    // "<i>Tom</i> & Co - Hit" has to become "&lt;i&gt;Tom&lt;/i&gt; &amp; Co - Hit", or the name
    // would turn italic instead of showing its brackets. Only the notice's own <b> and <br> stay
    // as markup.
    EXPECT_EQ(offer->text(), QStringLiteral("🎵 <b>&lt;i&gt;Tom&lt;/i&gt; &amp; Co - Hit</b> is ready.<br>"
                                            "A&amp;B &lt;b&gt; asked for this one."));
    EXPECT_EQ(offer->icon(), QMessageBox::Information);
    EXPECT_EQ(offer->windowModality(), Qt::NonModal);
    EXPECT_TRUE(offer->isVisible() && plain->isVisible());  // both open at once, nothing waits
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Qt takes a single & in a button text as the shortcut mark, so the singer "A&B" must be
    // written "A&&B" to be seen as A&B. HTML escaping would be wrong here, as button texts are
    // plain.
    EXPECT_EQ(button_texts(offer), (QStringList{"Add to A&&B's queue", "Not now"}));
    ASSERT_EQ(plain->buttons().size(), 1);
    EXPECT_EQ(plain->standardButton(plain->buttons()[0]), QMessageBox::Ok);

    for (QAbstractButton* b : offer->buttons())
        if (b->text().startsWith(QLatin1String("Add"))) b->click();
    EXPECT_EQ(taken, 1);
    // The box disappears through the event loop and not inside click(), so the test waits for it.
    ASSERT_TRUE(test::wait_until([&] { return offer.isNull(); }));  // closed and gone
    plain->buttons()[0]->click();
    ASSERT_TRUE(test::wait_until([&] { return plain.isNull(); }));
    // Closing the plain box must not run the other box's callback, so the count stays at 1.
    EXPECT_EQ(taken, 1);
}

TEST(SongMakerInTheWindow, AMadeSongLandsInItsSingersQueue) {
    test::HttpsServer studio(false, true);
    ASSERT_TRUE(studio.ok());
    // The server has to be listening first, because its address goes into the settings the host
    // window is built with.
    test::HostWindow host(QStringLiteral(R"({"studio_url": "%1"})").arg(studio.url()).toUtf8());
    ui::MainWindow& win = host.window();
    win.show();
    velmora::song_maker::SongMaker& maker = get_maker(test::probe(win).song_maker_link());
    // Asking again must give the same maker, otherwise the pause set below would belong to an
    // object the window does not use. Being a child of the window, the maker is destroyed with it.
    EXPECT_EQ(&get_maker(test::probe(win).song_maker_link()), &maker);
    EXPECT_EQ(maker.parent(), &win);
    // Replaced before the job starts, so that the waits the maker makes through this hook take no
    // time.
    maker.pause = [](double) {};

    // The whole script is queued before the job starts, in the order the answers are needed: an
    // id, "ready", an empty object, "done" with a video, then the video's bytes. A changed order
    // of requests in the maker needs a changed order here.
    studio.push(test::Reply::with(200, R"({"id": "p-77"})"));
    studio.push(test::Reply::with(200, R"({"status": "ready"})"));
    studio.push(test::Reply::with(200, "{}"));
    studio.push(test::Reply::with(200, R"({"status": "done", "has_video": true})"));
    test::Reply video = test::Reply::with(200, QByteArray(70000, 'v'));
    video.content_type = "video/mp4";
    studio.push(video);

    const QString song = test::write_file(host.folder() + QStringLiteral("/in/song.mp3"), "ID3");
    const QString out = host.folder() + QStringLiteral("/New Songs");
    // The brackets in the artist are deliberate: the file name must lose them ("Avery Lane - Blue
    // Door.mp4"), while the notice must still show them, escaped.
    auto job = std::make_shared<velmora::song_maker::Job>(QStringLiteral("Avery <Lane>"), QStringLiteral("Blue Door"), song,
                                                          QString(), true, QStringLiteral("Sam"), out);
    maker.start(job);
    ASSERT_TRUE(test::wait_until([&] { return job->state() == QLatin1String("ready"); }, 30000)) << job->text().toStdString();
    const QString saved = QDir(out).filePath(QStringLiteral("Avery Lane - Blue Door.mp4"));
    EXPECT_EQ(job->result(), saved);
    EXPECT_TRUE(QFileInfo(saved).isFile());

    // The library lists the new file (its folder watcher, here written by hand).
    SQLite::Statement add(host.db().con(),
                          "INSERT INTO songs(path, root, artist, title, duration) VALUES (?, ?, 'Avery Lane', 'Blue Door', 201)");
    // The path is bound exactly as the job reported it, since the queue entry is compared with the
    // same string at the end.
    add.bind(1, saved.toStdString());
    add.bind(2, out.toStdString());
    add.exec();

    // The test holds no pointer to this box, so it looks through the top-level widgets afresh on
    // each call. The visibility check passes over a box that is closed but not yet deleted.
    auto notice = [&]() -> QMessageBox* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->windowTitle() == "Song ready")
                return box;
        return nullptr;
    };
    ASSERT_TRUE(test::wait_until([&] { return notice() != nullptr; }, 30000));
    EXPECT_TRUE(notice()->text().endsWith(QStringLiteral("<br>It's in Sam's queue.")));
    EXPECT_TRUE(notice()->text().contains(QStringLiteral("<b>Avery &lt;Lane&gt; - Blue Door</b>")));
    const auto sid = host.db().singer_id_for(QStringLiteral("Sam"));
    // Stops the test here if Sam is unknown, as the optional is dereferenced below.
    ASSERT_TRUE(sid.has_value());
    EXPECT_TRUE(host.show().rotation().contains(*sid));
    const auto queue = host.db().queue(*sid);
    ASSERT_EQ(queue.size(), 1);
    EXPECT_EQ(queue[0].path, saved);
    EXPECT_EQ(queue[0].title, QStringLiteral("Blue Door"));
    // Closed so that no "Song ready" box stays open among the application's top-level widgets.
    notice()->close();
}
}  // namespace VELMORA_UNITY_ID

// The Requests Inbox acting on real requests: the panel of the selected request, the question
// before a second singer is made for one person, adding a request to the show, unmatching a
// phone, and closing requests through the library search, Songs We Didn't Have, the Song Maker
// and dismissing. Boxes are answered as the host would.

#include "tests/support/probes.h"
#include "tests/support/modal.h"
#include "tests/support/write_lock.h"
#include "tests/ui/requests_inbox/inbox_fixture.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/songbook/wanted.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QStatusBar>
#include <QTest>
#include <QTextDocument>

#include <SQLiteCpp/Statement.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::requests_inbox::RequestsDialog;

namespace {

// No modal box may open while this lives; one that does is closed and counted.
class NoBox {
public:
    // The caption asked for matches no button in these tests, so a box that opens is noticed
    // without being given an answer.
    NoBox() : _answer(QStringLiteral("\x01"), {}, 1500) {}
    // Both halves are needed: an unanswered box still counts as opened, and its title shows that
    // it was there.
    bool none() const { return !_answer.answered() && _answer.seen().title.isEmpty(); }

private:
    test::ModalAnswer _answer;
};

// The helpers read the show database over the host's own connection, so the tests check what was
// stored and not just what the dialog displays.
class Actions : public Inbox {
protected:
    // This is the main window's status bar; the inbox has a line of its own in lbl, which the
    // busy-database test reads.
    QString status_line() { return win().statusBar()->currentMessage(); }
    // The id must belong to a stored request, because reading a column without a row throws.
    QString request_status(qint64 rid) {
        return QString::fromStdString(
            con().execAndGet("SELECT status FROM form_requests WHERE id=" + std::to_string(rid)).getString());
    }
    QList<db::QueueRow> queue_of(qint64 sid) { return host->db().queue(sid); }
    // No value means the phone is not linked at all, which is how the tests tell an unmatched
    // phone.
    std::optional<qint64> linked_to(const QString& phone) {
        SQLite::Statement st(con(), "SELECT singer_id FROM phone_links WHERE phone=?");
        st.bind(1, phone.toStdString());
        if (!st.executeStep()) return std::nullopt;
        return st.getColumn(0).getInt64();
    }
    QStringList combo() const {
        QStringList out;
        for (int i = 0; i < dlg->cb_song->count(); ++i) out << dlg->cb_song->itemText(i);
        return out;
    }
    // Captions are compared whole, emoji included. A miss is recorded as a failure with the
    // caption looked for, and null is returned.
    QPushButton* button(const QString& text) {
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    // Every wanted row as "artist | title | singers | asked".
    QStringList wanted() {
        QStringList out;
        // Makes sure the table is there, so a test that logged nothing gets an empty list and not
        // an SQL error.
        songbook::ensure_wanted_table(con());
        SQLite::Statement st(con(), "SELECT artist, title, singers, asked FROM wanted ORDER BY id");
        // The three texts are filled in by one call, so a "%" and a digit inside a title are not
        // taken for a placeholder.
        while (st.executeStep())
            out << QStringLiteral("%1 | %2 | %3 | %4")
                       .arg(QString::fromStdString(st.getColumn(0).getString()),
                            QString::fromStdString(st.getColumn(1).getString()),
                            QString::fromStdString(st.getColumn(2).getString()))
                       .arg(st.getColumn(3).getInt());
        return out;
    }
    void history(qint64 sid, int n, const QString& last) {
        // Only the last row gets the given date: n = 3 stores two songs from 2020 and one at the
        // date passed in, which makes that one the latest.
        for (int i = 0; i < n; ++i) {
            test::HistoryRow row;
            row.singer_id = sid;
            row.sung_at = i == n - 1 ? last : QStringLiteral("2020-01-01 20:00:00");
            row.title = QStringLiteral("T%1").arg(i);
            test::add_history(con(), row);
        }
    }
};

}  // namespace

// Five requests cover the ways a request can be tied to a phone or a singer. The test selects each
// in turn, then looks at what the panel keeps or drops when the list is refreshed or the selection
// moves.
TEST_F(Actions, PanelShowsThePhoneStateAndTheSongChoices) {
    const qint64 avery = singer(QStringLiteral("Avery Lane"));
    db::exec(con(), "INSERT INTO phone_links (phone, singer_id, linked_at, pushed) VALUES ('ph-known', ?, 0, 1)", avery);
    const qint64 sheet = add_request(QStringLiteral("t1"), QStringLiteral("avery lan"), QStringLiteral("ironvale fade to black"));
    const qint64 fresh = add_request(QStringLiteral("t2"), QStringLiteral("Zed"), QStringLiteral("juno reed crown"), {},
                                     QStringLiteral("ph-new"));
    const qint64 known = add_request(QStringLiteral("t3"), QStringLiteral("Ave typed"), QStringLiteral("crown"), {},
                                     QStringLiteral("ph-known"));
    // This one has no phone but carries the singer's id, so it reads as known while there is no
    // phone to unmatch.
    const qint64 sid_only = add_request(QStringLiteral("t4"), QStringLiteral("Someone"), QStringLiteral("wagon wheel"),
                                        {}, QString(), avery);
    // No library song matches these words, so the search answers with an empty list.
    const qint64 lost = add_request(QStringLiteral("t5"), QStringLiteral("Bo"), QStringLiteral("zzqx unknown tune"));
    RequestsDialog& d = open();

    // Before the worker answers: the searching placeholder, and nothing to add.
    ASSERT_EQ(d.current_id(), sheet);
    EXPECT_EQ(combo(), QStringList{QStringLiteral("(searching your library...)")});
    // The placeholder is an ordinary entry in the box; what marks it as no song is that it has no
    // data behind it.
    EXPECT_FALSE(d.cb_song->currentData().isValid());
    EXPECT_FALSE(d.btn_add->isEnabled());
    ASSERT_TRUE(settled());

    const struct {
        qint64 rid;
        QString phone;
        bool link_box;
        bool unlink;
        QString name;
        QStringList songs;
    } cases[] = {
        // A sheet request: no phone line; the name as tonight's closest singer.
        {sheet, QString(), false, false, QStringLiteral("Avery Lane"),
         {QStringLiteral("Ironvale - Fade To Black   [SC8123-05]")}},
        {fresh, QStringLiteral("📱 new phone"), true, false, QStringLiteral("Zed"),
         {QStringLiteral("Juno Reed - Crown")}},
        // A linked phone: the saved singer's name, not the one typed on the phone.
        {known, QStringLiteral("📱 known phone"), false, true, QStringLiteral("Avery Lane"),
         {QStringLiteral("Juno Reed - Crown")}},
        {sid_only, QStringLiteral("📱 known phone"), false, false, QStringLiteral("Avery Lane"),
         {QStringLiteral("Nora Wells - Wagon Wheel")}},
        {lost, QString(), false, false, QStringLiteral("Bo"), {QStringLiteral("(no match - use Search the library)")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " " + std::to_string(c.rid));
        d.select_id(c.rid);
        EXPECT_EQ(d.lbl_phone->text(), c.phone);
        EXPECT_TRUE(d.lbl_phone->toolTip().startsWith(QStringLiteral("A known phone was matched")));
        // The dialog is not shown in this test, so isVisible() would be false throughout;
        // isVisibleTo() asks whether the box would be seen if the dialog were.
        EXPECT_EQ(d.chk_link->isVisibleTo(&d), c.link_box);
        EXPECT_FALSE(d.chk_link->isChecked());
        EXPECT_EQ(d.btn_unlink->isVisibleTo(&d), c.unlink);
        EXPECT_EQ(d.ed_name->text(), c.name);
        EXPECT_EQ(combo(), c.songs);
        // The request without a match still has one entry in the song box, its hint, so Add must
        // go by the data and not by the number of entries.
        EXPECT_EQ(d.btn_add->isEnabled(), c.rid != lost);
        EXPECT_EQ(d.cb_song->currentData().isValid(), c.rid != lost);
        EXPECT_TRUE(d.lbl_duet->isHidden());
    }

    // The match list in its own order, the singer's own copy starred, the first one current.
    requests::Match own;
    own.song.artist = QStringLiteral("Juno Reed");
    own.song.title = QStringLiteral("Crown");
    own.song.discid = QStringLiteral("KX100-07");
    own.sung_before = 3;
    requests::Match other;
    other.song.artist = QStringLiteral("Aaron");
    other.song.title = QStringLiteral("Crown");
    // Stands in for the worker's answer; selecting the request again makes the panel draw from it.
    d._matches[fresh] = {own, other};
    d.select_id(fresh);
    // "Aaron" would come first by alphabet, so this shows that the order of the list is kept.
    EXPECT_EQ(combo(), (QStringList{QStringLiteral("★ Their version (sung 3x)  Juno Reed - Crown   [KX100-07]"),
                                    QStringLiteral("Aaron - Crown")}));
    EXPECT_EQ(d.cb_song->currentIndex(), 0);
    // The entry carries the whole match, so what gets added does not have to be worked out again
    // from the text.
    EXPECT_EQ(d.cb_song->currentData().value<requests::Match>(), own);

    // The link tick and a name typed over the suggestion belong to their request: kept over
    // refreshes, dropped for another request.
    d.chk_link->setChecked(true);
    d.ed_name->setText(QStringLiteral("Zed Two"));
    d.refresh();
    // A second refresh catches a tick or a name that survives one redraw but not the next.
    d.refresh();
    EXPECT_TRUE(d.chk_link->isChecked());
    EXPECT_EQ(d.ed_name->text(), QStringLiteral("Zed Two"));
    d.select_id(sheet);
    // Back to the suggestion for this request: the name typed for the other one must not follow
    // the selection.
    EXPECT_EQ(d.ed_name->text(), QStringLiteral("Avery Lane"));
    d.select_id(fresh);
    EXPECT_FALSE(d.chk_link->isChecked());
    // "Zed Two" is gone as well: leaving a request gives up what was typed for it.
    EXPECT_EQ(d.ed_name->text(), QStringLiteral("Zed"));

    // Nothing waiting: an empty panel that adds nothing; the phone line stays as it was.
    db::exec(con(), "UPDATE form_requests SET status='dismissed'");
    // Requests that are no longer 'new' leave the list at the next refresh, so the panel has
    // nothing selected.
    d.refresh();
    EXPECT_EQ(d.cb_song->count(), 0);
    EXPECT_FALSE(d.btn_add->isEnabled());
    EXPECT_EQ(d.ed_name->text(), QString());
    EXPECT_TRUE(d.lbl_duet->isHidden());
    EXPECT_EQ(d.lbl_phone->text(), QStringLiteral("📱 new phone"));
    EXPECT_TRUE(d.chk_link->isVisibleTo(&d));
}

TEST_F(Actions, DuetLineShowsNamesAsTextAndItsLinksGiveThePlainName) {
    // singer() puts Sam in tonight's rotation, while add_singer() below only saves Kim. That
    // difference decides whose turn the duet takes.
    singer(QStringLiteral("Sam"));
    const QString odd = QStringLiteral("Kim & \"Co\" <b>'x'</b>");
    const qint64 kim = test::add_singer(con(), odd);
    // The request says just "Kim"; this remembered name leads from there to the full saved name
    // with its quotes and tags.
    host->db().remember_alias(QStringLiteral("Kim"), kim);
    const qint64 bo = singer(QStringLiteral("Bo"));
    // The phone belongs to Bo, who is not part of the duet, so its link must not decide the name.
    db::exec(con(), "INSERT INTO phone_links (phone, singer_id, linked_at, pushed) VALUES ('ph', ?, 0, 1)", bo);
    add_request(QStringLiteral("t1"), QStringLiteral("Kim + Sam"), QStringLiteral("crown"), {}, QStringLiteral("ph"));
    RequestsDialog& d = open();

    // On the turn of the one not yet in the rotation, though the phone is Bo's.
    EXPECT_EQ(d.ed_name->text(), odd);
    ASSERT_FALSE(d.lbl_duet->isHidden());
    const QString line = d.lbl_duet->text();
    EXPECT_TRUE(line.contains(QStringLiteral("goes on <b>Kim &amp; &quot;Co&quot; &lt;b&gt;&#x27;x&#x27;&lt;/b&gt;</b>'s turn (Sam is already in the rotation)")))
        << line.toStdString();
    // The name holds markup, so finding it unescaped in the label would mean that the label reads
    // it as formatting.
    EXPECT_FALSE(line.contains(odd));

    // The label hands back what its links carry; each gives its own name, as typed.
    QStringList targets;
    static const QRegularExpression href(QStringLiteral("href='([^']*)'"));
    for (auto it = href.globalMatch(line); it.hasNext();) targets << it.next().captured(1);
    // One link for each partner, in the order of the names: 0 gives Kim and 1 gives Sam.
    ASSERT_EQ(targets.size(), 2);
    // Emitting the signal does what a click on the link does, without having to find its place
    // inside the label.
    Q_EMIT d.lbl_duet->linkActivated(targets[1]);
    EXPECT_EQ(d.ed_name->text(), QStringLiteral("Sam"));
    Q_EMIT d.lbl_duet->linkActivated(targets[0]);
    EXPECT_EQ(d.ed_name->text(), odd);
    Q_EMIT d.lbl_duet->linkActivated(QStringLiteral("https://example.com/"));  // nothing of ours
    // A target that is not one of the positions leaves the name as it was.
    EXPECT_EQ(d.ed_name->text(), odd);
}

TEST_F(Actions, SameSingerQuestionAsksOnlyWhenANameCouldBeASavedSingers) {
    const qint64 jerry_s = singer(QStringLiteral("Jerry S"));  // in the rotation
    // Gives the three songs and the March 2024 date that the question must show below.
    history(jerry_s, 3, QStringLiteral("2024-03-05 20:15:00"));
    // Saved but not in the rotation, and one more than the question will offer.
    for (const char* n : {"Kim A", "Kim B", "Kim C", "Kim D", "Kim E"}) test::add_singer(con(), QString::fromLatin1(n));
    // With a date that cannot be read, her line must show the count without a "last on" part.
    history(*host->db().singer_id_for(QStringLiteral("Kim C")), 1, QStringLiteral("whenever"));
    test::add_singer(con(), QStringLiteral("Rock & <Roll> Jo"));
    RequestsDialog& d = open();

    {  // The same name in other capitals, or no look-alike: no question, the name as typed.
        NoBox none;
        // The name comes back as typed, not in the saved spelling, so the caller gets what is in
        // the name box.
        EXPECT_EQ(d.confirm_singer(QStringLiteral("JERRY S")), QStringLiteral("JERRY S"));
        EXPECT_EQ(d.confirm_singer(QStringLiteral("Zed")), QStringLiteral("Zed"));
        EXPECT_TRUE(none.none());
    }

    // One look-alike: "this singer", remembered unless the host unticks it.
    d.ed_name->setText(QStringLiteral("Jerry"));
    bool ticked = false;
    // Set up before the call, because confirm_singer blocks while its box is open. The callback
    // sees the box before the button is pressed, which is how the state of the tick is caught.
    test::ModalAnswer one(QStringLiteral("Yes, it's Jerry S"),
                          [&](QWidget* w) { ticked = static_cast<QMessageBox*>(w)->checkBox()->isChecked(); });
    EXPECT_EQ(d.confirm_singer(QStringLiteral("Jerry")), QStringLiteral("Jerry S"));
    EXPECT_EQ(one.seen().title, QStringLiteral("Same singer?"));
    EXPECT_EQ(one.seen().text, QStringLiteral("Is <b>Jerry</b> the same person as this singer?<br><br>"
                                              "• <b>Jerry S</b> — in the rotation now · 3 songs sung, last on "
                                              "Mar 5, 2024"));
    // The order of the buttons is checked too: the look-alikes, then the new singer, then Cancel.
    EXPECT_EQ(one.seen().buttons,
              (QStringList{"Yes, it's Jerry S", "No, new singer “Jerry”", "Cancel"}));
    EXPECT_EQ(one.seen().default_button, QStringLiteral("Yes, it's Jerry S"));
    EXPECT_TRUE(ticked);
    // Yes also puts the saved name into the name box, so the panel agrees with the answer.
    EXPECT_EQ(d.ed_name->text(), QStringLiteral("Jerry S"));
    // Looked up in capitals though "Jerry" was typed: remembered names are found whatever their
    // case.
    EXPECT_EQ(host->db().alias_for(QStringLiteral("JERRY")), jerry_s);

    // Five look-alikes: the first four, none ticked; "No" stores nothing even when ticked.
    d.ed_name->setText(QStringLiteral("Kim"));
    test::ModalAnswer five(QStringLiteral("No, new singer “Kim”"),
                           [&](QWidget* w) {
                               auto* box = static_cast<QMessageBox*>(w);
                               ticked = box->checkBox()->isChecked();
                               box->checkBox()->setChecked(true);
                           });
    EXPECT_EQ(d.confirm_singer(QStringLiteral("Kim")), QStringLiteral("Kim"));
    // With several look-alikes the host has to ask for the name to be remembered; a default tick
    // could tie "Kim" to the wrong Kim for good.
    EXPECT_FALSE(ticked);
    // Four look-alikes, the new singer and Cancel make six; the fifth Kim is left out.
    EXPECT_EQ(five.seen().buttons.size(), 6);
    EXPECT_EQ(five.seen().buttons.front(), QStringLiteral("Yes, it's Kim C"));  // most songs sung first
    EXPECT_TRUE(five.seen().text.startsWith(QStringLiteral("Is <b>Kim</b> the same person as one of these singers?")));
    EXPECT_TRUE(five.seen().text.contains(QStringLiteral("• <b>Kim C</b> — 1 song sung<br>")));
    // Of the four Kims shown only Kim C has sung, so the other three carry this text.
    EXPECT_EQ(five.seen().text.count(QStringLiteral("no songs sung yet")), 3);
    EXPECT_EQ(host->db().alias_for(QStringLiteral("Kim")), std::nullopt);
    EXPECT_EQ(d.ed_name->text(), QStringLiteral("Kim"));

    // Names are text: escaped in the question, whole on the buttons and the check box.
    QString remember;
    test::ModalAnswer odd(QStringLiteral("Cancel"),
                          [&](QWidget* w) { remember = static_cast<QMessageBox*>(w)->checkBox()->text(); });
    // No value means cancelled, which callers must keep apart from a name: they stop there instead
    // of going on with the typed one.
    EXPECT_EQ(d.confirm_singer(QStringLiteral("Rock & <Roll>")), std::nullopt);
    EXPECT_TRUE(odd.seen().text.startsWith(QStringLiteral("Is <b>Rock &amp; &lt;Roll&gt;</b> the same person")))
        << odd.seen().text.toStdString();
    EXPECT_TRUE(odd.seen().text.contains(QStringLiteral("<b>Rock &amp; &lt;Roll&gt; Jo</b>")));
    // Only the first two are compared; buttons show plain text, so the name appears here
    // unescaped.
    EXPECT_EQ(odd.seen().buttons.mid(0, 2),
              (QStringList{"Yes, it's Rock & <Roll> Jo", "No, new singer “Rock & <Roll>”"}));
    // The check box holds its "&" doubled so that it marks no shortcut; test::caption gives the
    // text as it is seen.
    EXPECT_EQ(test::caption(remember), QStringLiteral("Remember it: when “Rock & <Roll>” signs up, it's that singer"));
}

// Goes through the answers by keyboard and by button, and ends with two database failures that
// must not keep the host from adding a singer.
TEST_F(Actions, SameSingerAnswers) {
    const qint64 jerry_s = singer(QStringLiteral("Jerry S"));
    // Saved without joining the rotation, so Jerry S, who is in it tonight, ranks first.
    const qint64 jerry_t = test::add_singer(con(), QStringLiteral("Jerry T"));
    RequestsDialog& d = open();
    // Arms one key press for the next message box, so it has to be called before the
    // confirm_singer that opens it.
    const auto press = [](Qt::Key key) {
        test::answer_modal<QMessageBox>([key](QMessageBox* box) { QTest::keyClick(box, key); });
    };

    // Enter: yes to the first in ranking order (tonight's first); two look-alikes remember nothing.
    d.ed_name->setText(QStringLiteral("Jerry"));
    press(Qt::Key_Return);
    EXPECT_EQ(d.confirm_singer(QStringLiteral("Jerry")), QStringLiteral("Jerry S"));
    EXPECT_EQ(d.ed_name->text(), QStringLiteral("Jerry S"));
    EXPECT_EQ(host->db().alias_for(QStringLiteral("Jerry")), std::nullopt);

    // Yes to the second, with the box ticked by the host: remembered.
    test::ModalAnswer second(QStringLiteral("Yes, it's Jerry T"),
                             [](QWidget* w) { static_cast<QMessageBox*>(w)->checkBox()->setChecked(true); });
    // The host set the tick this time, so the typed name is remembered for the second singer
    // although there were two to choose from.
    EXPECT_EQ(d.confirm_singer(QStringLiteral("Jerry")), QStringLiteral("Jerry T"));
    EXPECT_EQ(host->db().alias_for(QStringLiteral("Jerry")), jerry_t);

    // Escape and Cancel: none, the name field untouched.
    d.ed_name->setText(QStringLiteral("jerry"));
    press(Qt::Key_Escape);
    EXPECT_EQ(d.confirm_singer(QStringLiteral("jerry")), std::nullopt);
    test::ModalAnswer cancel(QStringLiteral("Cancel"));
    EXPECT_EQ(d.confirm_singer(QStringLiteral("jerry")), std::nullopt);
    EXPECT_TRUE(cancel.answered());
    // Neither way of backing out puts a look-alike's name into the box.
    EXPECT_EQ(d.ed_name->text(), QStringLiteral("jerry"));

    // A sign-up name that cannot be stored: the yes still counts.
    db::exec(con(), "CREATE TRIGGER no_alias BEFORE INSERT ON singer_aliases BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // With Jerry T gone one look-alike is left, so the box starts ticked and the yes really tries
    // to store the name that the trigger refuses.
    db::exec(con(), "DELETE FROM singers WHERE id=?", jerry_t);
    test::ModalAnswer refused(QStringLiteral("Yes, it's Jerry S"));  // one look-alike: ticked
    EXPECT_EQ(d.confirm_singer(QStringLiteral("Jerr")), QStringLiteral("Jerry S"));
    EXPECT_TRUE(refused.answered());
    // Confirms that the trigger did refuse it, and that the yes above was not an ordinary success.
    EXPECT_EQ(host->db().alias_for(QStringLiteral("Jerr")), std::nullopt);

    // Look-alikes that cannot be read: no question, the name as typed.
    db::exec(con(), "ALTER TABLE history RENAME TO history_away");
    NoBox none;
    // Failing to look for similar names costs the question, not the request: the host can still
    // add the singer.
    EXPECT_EQ(d.confirm_singer(QStringLiteral("Jerry")), QStringLiteral("Jerry"));
    EXPECT_TRUE(none.none());
    (void)jerry_s;
}

TEST_F(Actions, AddingQueuesTheSongWithTheNotesKeyAndMovesToTheNextRequest) {
    singer(QStringLiteral("Avery Lane"));
    const qint64 al = singer(QStringLiteral("Al"));
    // Cy has no request; with three singers in the rotation the later check on its order can catch
    // a singer who moved.
    singer(QStringLiteral("Cy"));
    const qint64 nora_req = add_request(QStringLiteral("t1"), QStringLiteral("Nora"),
                                        QStringLiteral("ironvale fade to black"), QStringLiteral("down 1 key"));
    const qint64 al_req = add_request(QStringLiteral("t2"), QStringLiteral("Al"), QStringLiteral("juno reed crown"));
    const qint64 al_again = add_request(QStringLiteral("t3"), QStringLiteral("Al"), QStringLiteral("wagon wheel"),
                                        QStringLiteral("up 1"));
    RequestsDialog& d = open();
    d.show();
    ASSERT_TRUE(settled());
    // Brought up to date once by hand, because the requests were written straight into the table.
    // The later counts must come from adding itself.
    win().update_requests_badge();
    ASSERT_EQ(test::probe(win()).widgets().requests.btn_requests->text(), QStringLiteral("📥 Requests (3)"));

    // Enter in the name box presses "Add to queue".
    ASSERT_EQ(d.current_id(), nora_req);
    QTest::keyClick(d.ed_name, Qt::Key_Return);
    // Nora was not saved before, so adding the request is what creates her and puts her in the
    // rotation.
    const std::optional<qint64> nora = host->db().singer_id_for(QStringLiteral("Nora"));
    ASSERT_TRUE(nora);
    EXPECT_TRUE(host->show().rotation().contains(*nora));
    const QList<db::QueueRow> queued = queue_of(*nora);
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued[0].path, QStringLiteral("/k/fade.cdg"));
    // "down 1 key" in the note becomes -1 on the queued song, and the status bar tells the host
    // about it.
    EXPECT_EQ(queued[0].key, -1);
    EXPECT_EQ(status_line(), QStringLiteral("Key set to -1 for Nora's song (from their note)"));
    EXPECT_EQ(request_status(nora_req), QStringLiteral("added"));
    EXPECT_EQ(test::probe(win()).widgets().requests.btn_requests->text(), QStringLiteral("📥 Requests (2)"));
    ASSERT_EQ(d.table->rowCount(), 2);
    // The next waiting request is selected by itself, so the host can press Add again without
    // touching the list.
    EXPECT_EQ(d.current_id(), al_req);
    EXPECT_EQ(d.ed_name->text(), QStringLiteral("Al"));

    // A double-click does the same. A singer already in the rotation keeps their place; a key
    // left waiting by the library search goes onto the song when the note asks for none...
    const QList<qint64> order = host->show().rotation();
    // The waiting key is held as a singer and a key, and this one is meant for Al.
    test::probe(win().selection()).set_note_key(std::pair(al, 2));
    // Nora's request has left the list, so row 0 is now Al's first one.
    Q_EMIT d.table->cellDoubleClicked(0, 3);
    EXPECT_EQ(host->show().rotation(), order);
    ASSERT_EQ(queue_of(al).size(), 1);
    EXPECT_EQ(queue_of(al)[0].path, QStringLiteral("/k/crown.cdg"));
    EXPECT_EQ(queue_of(al)[0].key, 2);
    // Using the waiting key clears it; otherwise it would go onto his next song too.
    EXPECT_EQ(test::probe(win().selection()).note_key(), std::nullopt);
    EXPECT_EQ(request_status(al_req), QStringLiteral("added"));

    // ...and the request's own note replaces it.
    test::probe(win().selection()).set_note_key(std::pair(al, 2));
    ASSERT_EQ(d.current_id(), al_again);
    d.btn_add->click();
    ASSERT_EQ(queue_of(al).size(), 2);
    // "up 1" gives 1, so the waiting 2 planted just above must not win or be added to it.
    EXPECT_EQ(queue_of(al)[1].key, 1);
    EXPECT_EQ(d.table->rowCount(), 0);
    // At zero the button drops the number and shows no "(0)".
    EXPECT_EQ(test::probe(win()).widgets().requests.btn_requests->text(), QStringLiteral("📥 Requests"));
}

TEST_F(Actions, AddingADuetOrARequestWithoutSongOrName) {
    // Sam is in the rotation and Susan is not, which is why the name box suggests Susan below.
    const qint64 sam = singer(QStringLiteral("Sam"));
    const qint64 duet = add_request(QStringLiteral("t1"), QStringLiteral("Sam & Susan"), QStringLiteral("juno reed crown"));
    const qint64 lost = add_request(QStringLiteral("t2"), QStringLiteral("Bo"), QStringLiteral("zzqx unknown tune"));
    RequestsDialog& d = open();
    ASSERT_TRUE(settled());

    ASSERT_EQ(d.ed_name->text(), QStringLiteral("Susan"));  // the duet's turn

    // Nobody named: asked for, nothing added.
    d.ed_name->setText(QStringLiteral("  \t "));
    // The text box holds only blanks, so the name must be trimmed before it is checked.
    test::ModalAnswer who(QStringLiteral("OK"));
    d.add_selected();
    EXPECT_EQ(who.seen().title, QStringLiteral("Who's singing?"));
    EXPECT_EQ(who.seen().text, QStringLiteral("Type the singer's name first."));
    // The focus goes back to the name box, so the host can type at once.
    EXPECT_EQ(d.focusWidget(), d.ed_name);
    EXPECT_EQ(request_status(duet), QStringLiteral("new"));

    // A duet goes once, on the turn in the name box; the partner gets nothing.
    d.ed_name->setText(QStringLiteral("Susan"));
    d.btn_add->click();
    const std::optional<qint64> susan = host->db().singer_id_for(QStringLiteral("Susan"));
    ASSERT_TRUE(susan);
    EXPECT_EQ(queue_of(*susan).size(), 1);
    // Sam was named in the request too, and a second copy in his queue would have the duet sung
    // twice.
    EXPECT_TRUE(queue_of(sam).isEmpty());
    EXPECT_EQ(request_status(duet), QStringLiteral("added"));

    // No song to add: neither the button, nor a double-click, nor Enter does anything.
    ASSERT_EQ(d.current_id(), lost);
    // The missing song is met with silence: no box may open for either way of adding.
    NoBox none;
    d.add_selected();
    Q_EMIT d.table->cellDoubleClicked(0, 0);
    EXPECT_TRUE(none.none());
    EXPECT_EQ(request_status(lost), QStringLiteral("new"));
    // The name box held "Bo", so this shows that the singer is not created before the song has
    // been checked.
    EXPECT_EQ(host->db().singer_id_for(QStringLiteral("Bo")), std::nullopt);
}

TEST_F(Actions, AddingLinksThePhoneOnlyWhenTicked) {
    const qint64 bo = singer(QStringLiteral("Bo"));
    // Puts Crown into Bo's queue, so adding the same file for Al raises the already-queued
    // question.
    host->show().add_song(bo, db::SongRecord{QStringLiteral("/k/crown.cdg"), QStringLiteral("Juno Reed"),
                                             QStringLiteral("Crown"), {}, 180.0});
    // Close enough to the "Jerr" typed below to raise the same-singer question.
    const qint64 jerry_s = singer(QStringLiteral("Jerry S"));
    const qint64 dup = add_request(QStringLiteral("t1"), QStringLiteral("Al"), QStringLiteral("juno reed crown"), {},
                                   QStringLiteral("ph-al"));
    const qint64 asked = add_request(QStringLiteral("t2"), QStringLiteral("Jerr"), QStringLiteral("wagon wheel"), {},
                                     QStringLiteral("ph-q"));
    const qint64 unticked = add_request(QStringLiteral("t3"), QStringLiteral("Zed"), QStringLiteral("fade to black"), {},
                                        QStringLiteral("ph-z"));
    RequestsDialog& d = open();
    ASSERT_TRUE(settled());

    // Declining a song already queued keeps the request; the singer and the link stay made.
    d.chk_link->setChecked(true);
    // Picks the refusal in the question that Add is about to open.
    test::ModalAnswer decline(QStringLiteral("Don't add"));
    d.btn_add->click();
    EXPECT_EQ(decline.seen().title, QStringLiteral("Already in a queue"));
    const std::optional<qint64> al = host->db().singer_id_for(QStringLiteral("Al"));
    ASSERT_TRUE(al);
    // Al is made and linked before the song is offered to his queue, so turning the song down does
    // not undo either.
    EXPECT_TRUE(host->show().rotation().contains(*al));
    EXPECT_EQ(linked_to(QStringLiteral("ph-al")), al);
    EXPECT_TRUE(queue_of(*al).isEmpty());
    // The request stays waiting, so the host can still pick another song for it.
    EXPECT_EQ(request_status(dup), QStringLiteral("new"));
    EXPECT_EQ(status_line(), QStringLiteral("Nothing added - that song is already queued."));

    // What the panel showed when the host pressed Add is what is added, whatever the question's
    // wait brought to the panel meanwhile.
    d.select_id(asked);
    d.chk_link->setChecked(true);
    // While the question is open the selection moves to another request and the tick is cleared,
    // as a refresh might do. Add must work from the request, song and tick it took before asking.
    test::ModalAnswer same(QStringLiteral("Yes, it's Jerry S"), [&](QWidget*) {
        d.select_id(unticked);
        d.chk_link->setChecked(false);
    });
    d.btn_add->click();
    EXPECT_TRUE(same.answered());
    EXPECT_EQ(request_status(asked), QStringLiteral("added"));
    ASSERT_EQ(queue_of(jerry_s).size(), 1);
    // Wagon Wheel belongs to the first request; Fade To Black here would mean that the panel was
    // read again after the question.
    EXPECT_EQ(queue_of(jerry_s)[0].path, QStringLiteral("/k/wagon.cdg"));
    // The link is made although the tick was cleared during the question, and it goes to the
    // singer picked there, not to the typed "Jerr".
    EXPECT_EQ(linked_to(QStringLiteral("ph-q")), jerry_s);

    // Unticked: queued without a link.
    d.select_id(unticked);
    // The box is on offer for this phone and simply not ticked, so the missing link below is the
    // host's choice.
    ASSERT_TRUE(d.chk_link->isVisibleTo(&d));
    d.btn_add->click();
    EXPECT_EQ(request_status(unticked), QStringLiteral("added"));
    EXPECT_EQ(linked_to(QStringLiteral("ph-z")), std::nullopt);
}

TEST_F(Actions, UnmatchPhoneAsksThenShowsANewPhone) {
    // A name with tags in it shows whether the question treats names as plain text.
    const qint64 avery = singer(QStringLiteral("Avery <b>Lane</b>"));
    db::exec(con(), "INSERT INTO phone_links (phone, singer_id, linked_at, pushed) VALUES ('ph-k', ?, 0, 1)", avery);
    // The request names Avery twice, through the phone's link and through the singer id stored
    // with it. Unmatching has to undo both, or the panel would go on calling the phone known.
    add_request(QStringLiteral("t1"), QStringLiteral("Ave"), QStringLiteral("crown"), {}, QStringLiteral("ph-k"),
                avery);
    const qint64 sheet = add_request(QStringLiteral("t2"), QStringLiteral("Bo"), QStringLiteral("crown"));
    RequestsDialog& d = open();
    ASSERT_FALSE(d.btn_unlink->isHidden());

    test::ModalAnswer no(QStringLiteral("No"));
    d.btn_unlink->click();
    EXPECT_TRUE(no.answered());
    EXPECT_EQ(no.seen().title, QStringLiteral("Unmatch phone"));
    EXPECT_EQ(no.seen().text, ui::requests_inbox::unmatch_text(QStringLiteral("Avery <b>Lane</b>")));
    // No changes nothing: the link stays and the panel still shows a known phone.
    EXPECT_EQ(linked_to(QStringLiteral("ph-k")), avery);
    EXPECT_EQ(d.lbl_phone->text(), QStringLiteral("📱 known phone"));

    test::ModalAnswer yes(QStringLiteral("Yes"));
    d.btn_unlink->click();
    EXPECT_TRUE(yes.answered());
    EXPECT_EQ(linked_to(QStringLiteral("ph-k")), std::nullopt);
    // Besides removing the link, unmatching leaves a row of its own for the phone in
    // phone_unlinks.
    EXPECT_EQ(con().execAndGet("SELECT COUNT(*) FROM phone_unlinks WHERE phone='ph-k'").getInt(), 1);
    EXPECT_EQ(d.lbl_phone->text(), QStringLiteral("📱 new phone"));
    EXPECT_TRUE(d.chk_link->isVisibleTo(&d));
    EXPECT_TRUE(d.btn_unlink->isHidden());
    // With the match gone the panel goes back to the name typed on the phone.
    EXPECT_EQ(d.ed_name->text(), QStringLiteral("Ave"));

    // A request without a phone has nothing to unmatch.
    d.select_id(sheet);
    NoBox none;
    // Called directly, since the button is not offered for a request that has no phone.
    d.unlink_selected();
    EXPECT_TRUE(none.none());
}

TEST_F(Actions, SearchTheLibraryHandsTheSongTextToTheSearchBox) {
    const qint64 other = singer(QStringLiteral("Other"));
    // Makes the last request, from "Jerr", raise the same-singer question; the names before it
    // have no look-alike.
    singer(QStringLiteral("Jerry S"));
    const qint64 keyed = add_request(QStringLiteral("t1"), QStringLiteral("Nora"), QStringLiteral("paper kites"),
                                     QStringLiteral("down 1 key"));
    const qint64 plain = add_request(QStringLiteral("t2"), QStringLiteral("Cy"), QStringLiteral("crown"));
    const qint64 unnamed = add_request(QStringLiteral("t3"), QString(), QStringLiteral("wagon"));
    const qint64 cancelled = add_request(QStringLiteral("t4"), QStringLiteral("Jerr"), QStringLiteral("fade"));
    RequestsDialog& d = open();
    win().show();

    // A typed name: the singer joins the rotation, is selected, and the note's key waits.
    d.search_selected();
    const std::optional<qint64> nora = host->db().singer_id_for(QStringLiteral("Nora"));
    ASSERT_TRUE(nora);
    EXPECT_TRUE(host->show().rotation().contains(*nora));
    EXPECT_EQ(win().selection().singer(), nora);
    // The note asks for one key down, but there is no song yet, so the -1 waits with Nora's id
    // until one is picked.
    EXPECT_EQ(test::probe(win().selection()).note_key(), std::optional(std::pair(*nora, -1)));
    EXPECT_EQ(test::probe(win()).widgets().library.search->text(), QStringLiteral("paper kites"));
    // The host can correct the words at once, as the search box has the focus.
    EXPECT_EQ(win().focusWidget(), test::probe(win()).widgets().library.search);
    // Closed as 'searched' and not 'added', since no song was queued.
    EXPECT_EQ(request_status(keyed), QStringLiteral("searched"));
    EXPECT_EQ(status_line(), QStringLiteral("Pick the song for Nora in the library, then add it as usual."));

    // A note without a key clears a waiting one.
    ASSERT_EQ(d.current_id(), plain);
    d.search_selected();
    // The -1 left for Nora must not end up on a later song.
    EXPECT_EQ(test::probe(win().selection()).note_key(), std::nullopt);
    EXPECT_EQ(request_status(plain), QStringLiteral("searched"));

    // No name: nobody added or selected, the waiting key kept, "them".
    ASSERT_EQ(d.current_id(), unnamed);
    ASSERT_EQ(d.ed_name->text(), QString());
    // Planted to show that a request without a name leaves another singer's waiting key alone.
    test::probe(win().selection()).set_note_key(std::pair(other, 3));
    const QList<qint64> order = host->show().rotation();
    d.search_selected();
    EXPECT_EQ(host->show().rotation(), order);
    EXPECT_EQ(test::probe(win().selection()).note_key(), std::optional(std::pair(other, 3)));
    EXPECT_EQ(test::probe(win()).widgets().library.search->text(), QStringLiteral("wagon"));
    EXPECT_EQ(request_status(unnamed), QStringLiteral("searched"));
    EXPECT_EQ(status_line(), QStringLiteral("Pick the song for them in the library, then add it as usual."));

    // The host cancels the same-singer question: nothing changes.
    ASSERT_EQ(d.current_id(), cancelled);
    test::ModalAnswer cancel(QStringLiteral("Cancel"));
    d.search_selected();
    EXPECT_TRUE(cancel.answered());
    EXPECT_EQ(request_status(cancelled), QStringLiteral("new"));
    // Still the words of the request before: cancelling must come ahead of every change, the
    // search box included.
    EXPECT_EQ(test::probe(win()).widgets().library.search->text(), QStringLiteral("wagon"));
    EXPECT_EQ(host->db().singer_id_for(QStringLiteral("Jerr")), std::nullopt);
}

// The logged text reads artist, title, singers, times asked. The first three requests are one song
// written in three ways, so they share a row whose count goes from 1 to 3; the one without a name
// raises the count and adds no singer.
TEST_F(Actions, WeDontHaveItLogsTheSongWithTheTypedName) {
    const struct {
        QString query;
        QString name;
        QString logged;
        QString message;
    } cases[] = {
        {"Nora Wells - Paper Kites", "Sam", "Nora Wells | Paper Kites | Sam | 1",
         "Added 'Nora Wells - Paper Kites' to Songs We Didn't Have"},
        // The same song again, whatever the separator: one more ask.
        {"paper kites by nora wells", "", "Nora Wells | Paper Kites | Sam | 2",
         "Added 'paper kites by nora wells' to Songs We Didn't Have"},
        {"Nora Wells – Paper Kites", "Al", "Nora Wells | Paper Kites | Sam, Al | 3",
         "Added 'Nora Wells – Paper Kites' to Songs We Didn't Have"},
        {"just a title", "", " | just a title |  | 1", "Added 'just a title' to Songs We Didn't Have"},
        {"!!!", "Bo", "", "Nothing logged - the request has no song text"},
    };
    QList<qint64> ids;
    // Every request is stored under the name "x", so a logged "Sam" or "Al" can only come from the
    // name box.
    for (const auto& c : cases) ids << add_request(QStringLiteral("t"), QStringLiteral("x"), c.query);
    RequestsDialog& d = open();
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.query.toStdString());
        // The loop leans on each request closing in turn: once one is logged, the next in order
        // has to be selected by itself.
        ASSERT_EQ(d.current_id(), ids[i]);
        d.ed_name->setText(c.name);
        d.wanted_selected();  // never asks about the singer
        // This holds for "!!!" as well: nothing can be logged for it, yet the request is closed.
        EXPECT_EQ(request_status(ids[i]), QStringLiteral("wanted"));
        EXPECT_EQ(status_line(), c.message);
        if (!c.logged.isEmpty()) {
            EXPECT_TRUE(wanted().contains(c.logged)) << wanted().join('\n').toStdString();
        }
    }
    // Five requests leave two rows: three asks share the first, the bare title has its own, and
    // "!!!" adds none.
    EXPECT_EQ(wanted().size(), 2);
    EXPECT_EQ(d.table->rowCount(), 0);
}

TEST_F(Actions, AChangeTheBusyDatabaseRefusedIsToldInTheInboxLineAndLeavesNothingHalfDone) {
    const qint64 rid =
        add_request(QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("Nora Wells - Paper Kites"));
    RequestsDialog& d = open();
    // This also makes sure the table exists while the database is still free, so the locked part
    // below is about logging the song.
    ASSERT_TRUE(wanted().isEmpty());
    // The inbox line is rich text with its apostrophes escaped; turning it into plain text lets it
    // be compared with the sentence as the host reads it.
    const auto line = [&] {
        QTextDocument doc;
        doc.setHtml(d.lbl->text());
        return doc.toPlainText();
    };
    const QString busy = QStringLiteral("Couldn't finish: the show database stayed busy. Try again in a moment.");
    d.ed_name->setText(QStringLiteral("Sam"));
    // Shortened so that the refusal comes after 300 ms instead of the usual wait.
    con().setBusyTimeout(300);
    {
        // Holds the write lock on the same database file until the block ends, so the click runs
        // into it from start to finish.
        test::WriteLockHolder holder(QString::fromStdString(con().getFilename()), -1);
        button(QStringLiteral("\U0001F4DD We don't have it"))->click();
    }
    // Back to the program's own limit, so the second click runs under normal conditions.
    con().setBusyTimeout(db::busy_timeout_ms());
    EXPECT_TRUE(line().contains(busy)) << line().toStdString();
    // Logging the song and closing the request belong together: if one were kept without the
    // other, the song would be counted twice on the next try, or lost.
    EXPECT_TRUE(wanted().isEmpty());
    EXPECT_EQ(request_status(rid), QStringLiteral("new"));
    EXPECT_EQ(d.table->rowCount(), 1);

    // Once the database is free the same click goes through and the line forgets the failure.
    button(QStringLiteral("\U0001F4DD We don't have it"))->click();
    // The row left in the list was enough to try again, with the typed name still in the box.
    EXPECT_EQ(request_status(rid), QStringLiteral("wanted"));
    // Asked once, so the refused attempt left no count behind.
    EXPECT_EQ(wanted(), QStringList{QStringLiteral("Nora Wells | Paper Kites | Sam | 1")});
    EXPECT_FALSE(line().contains(QStringLiteral("Couldn't finish"))) << line().toStdString();
}

TEST_F(Actions, BuyAndMakeItLogsTheSongAndOpensTheSongMaker) {
    singer(QStringLiteral("Jerry S"));
    const qint64 named = add_request(QStringLiteral("t1"), QStringLiteral("Jerr"), QStringLiteral("Nora Wells - Kites"));
    const qint64 unnamed = add_request(QStringLiteral("t2"), QString(), QStringLiteral("Crowns by Juno"));
    RequestsDialog& d = open();
    QStringList opened;
    // Takes the place of opening the real Song Maker and notes what it would have been given:
    // artist, title and singer.
    d.make_dialog = [&](QWidget* host_window, const QString& artist, const QString& title, const QString& singer_name) {
        EXPECT_EQ(host_window, &win());
        opened << artist + QLatin1Char('|') + title + QLatin1Char('|') + singer_name;
    };

    // Cancelling the same-singer question stops everything.
    test::ModalAnswer cancel(QStringLiteral("Cancel"));
    d.make_selected();
    EXPECT_TRUE(cancel.answered());
    EXPECT_TRUE(opened.isEmpty());
    // The question comes before anything is logged, so cancelling leaves no song in the list
    // either.
    EXPECT_TRUE(wanted().isEmpty());
    EXPECT_EQ(request_status(named), QStringLiteral("new"));

    test::ModalAnswer yes(QStringLiteral("Yes, it's Jerry S"));
    // The cancelled request is still the selected one, so this tries the same request again.
    d.make_selected();
    // The Song Maker gets the saved name chosen in the question, not the "Jerr" that was typed.
    EXPECT_EQ(opened, QStringList{QStringLiteral("Nora Wells|Kites|Jerry S")});
    EXPECT_EQ(wanted(), QStringList{QStringLiteral("Nora Wells | Kites | Jerry S | 1")});
    EXPECT_EQ(request_status(named), QStringLiteral("making"));

    // Without a name nothing is asked and the singer is empty; nobody joins the rotation.
    ASSERT_EQ(d.current_id(), unnamed);
    const QList<qint64> order = host->show().rotation();
    NoBox none;
    d.make_selected();
    EXPECT_TRUE(none.none());
    // "Crowns by Juno" is split the other way round from a dash: the title comes first and the
    // artist after "by".
    EXPECT_EQ(opened.last(), QStringLiteral("Juno|Crowns|"));
    EXPECT_EQ(request_status(unnamed), QStringLiteral("making"));
    // Making a song queues nothing yet, so the rotation has to stay as it was.
    EXPECT_EQ(host->show().rotation(), order);
}

TEST_F(Actions, DismissOneOrAllThatWereCounted) {
    RequestsDialog& d = open();
    {  // Nothing waiting: nothing asked, and the one-request actions do nothing.
        NoBox none;
        // Each action is called directly with an empty list, where there is no selected request to
        // work on.
        d.dismiss_all();
        d.close_selected(QStringLiteral("dismissed"));
        d.search_selected();
        d.wanted_selected();
        d.make_selected();
        d.add_selected();
        EXPECT_TRUE(none.none());
    }

    const qint64 one = add_request(QStringLiteral("t1"), QStringLiteral("A"), QStringLiteral("crown"));
    const qint64 two = add_request(QStringLiteral("t2"), QStringLiteral("B"), QStringLiteral("crown"));
    const qint64 three = add_request(QStringLiteral("t3"), QStringLiteral("C"), QStringLiteral("crown"));
    d.refresh();
    // The rows were written straight into the table, so the list and the badge both have to be
    // told; from here on dismissing keeps them right.
    win().update_requests_badge();
    button(QStringLiteral("Dismiss"))->click();
    EXPECT_EQ(request_status(one), QStringLiteral("dismissed"));
    EXPECT_EQ(test::probe(win()).widgets().requests.btn_requests->text(), QStringLiteral("📥 Requests (2)"));
    EXPECT_EQ(d.current_id(), two);

    // The Delete key, while the inbox is the active window.
    d.show();
    d.activateWindow();
    // The Delete key works as a shortcut, and Qt delivers shortcuts only in the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QTest::keyClick(d.table, Qt::Key_Delete);
    EXPECT_EQ(request_status(two), QStringLiteral("dismissed"));

    // "1 waiting requests"; No leaves it waiting.
    test::ModalAnswer no(QStringLiteral("No"));
    d.dismiss_all();
    EXPECT_EQ(no.seen().title, QStringLiteral("Dismiss all?"));
    EXPECT_EQ(no.seen().text, QStringLiteral("Clear all 1 waiting requests from the inbox?"));
    EXPECT_EQ(request_status(three), QStringLiteral("new"));

    // A request stored while the question is open was never counted: it stays waiting.
    qint64 late = 0;
    // The callback stores a fourth request after the count was shown but before Yes is pressed.
    test::ModalAnswer yes(QStringLiteral("Yes"), [&](QWidget*) {
        late = add_request(QStringLiteral("t4"), QStringLiteral("D"), QStringLiteral("crown"));
    });
    button(QStringLiteral("Dismiss all"))->click();
    EXPECT_TRUE(yes.answered());
    EXPECT_EQ(request_status(three), QStringLiteral("dismissed"));
    // Yes covers the requests that were counted, so one the host has not been told about must not
    // vanish with them.
    EXPECT_EQ(request_status(late), QStringLiteral("new"));
    // The late request shows up at once, in the list and on the badge.
    EXPECT_EQ(d.table->rowCount(), 1);
    EXPECT_EQ(test::probe(win()).widgets().requests.btn_requests->text(), QStringLiteral("📥 Requests (1)"));
}
}  // namespace VELMORA_UNITY_ID

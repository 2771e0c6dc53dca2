// The make-a-song dialog's music folders list: adding through the folder picker, removing,
// storing on every close, and the owned-music check that follows.

#include "tests/support/modal.h"
#include "tests/ui/song_maker/make_fixture.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// Shared steps for the folder tests. edit_folders drives one opening of the list from start to
// close, and stored() and stored_on_disk() then read back what the close left in the settings.
class MakeDialogFolders : public test::MakeDialogTest {
protected:
    // Opens the list; `act` runs on it (a click, a pick) once it shows, then closes it by `close`
    // ("Done", "Escape" or "X").
    void edit_folders(const std::function<void(QDialog*)>& act, const QString& close) {
        // The answer is registered before music_folders() is called, because a modal box holds its
        // caller until it is closed.
        test::answer_modal<QDialog>([&](QDialog* box) {
            // A box with another title is left alone: neither `act` nor the closing step runs on
            // it.
            if (box->windowTitle() != QStringLiteral("Your music folders")) return;
            act(box);
            if (close == QStringLiteral("Done")) {
                button(box, "Done")->click();
            } else if (close == QStringLiteral("Escape")) {
                // Escape goes in as a key press, so it passes through the box's own key handling.
                // A `close` text that is neither "Done" nor "Escape" ends up at box->close().
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(box, &esc);
            } else {
                box->close();
            }
        });
        dlg().music_folders();
    }
    // Compares the whole label, dots included, and gives nullptr when nothing matches. The tests
    // click the result without checking it, so a changed label has to be changed here too.
    static QPushButton* button(QDialog* box, const char* text) {
        for (auto* b : box->findChildren<QPushButton*>())
            if (b->text() == QLatin1String(text)) return b;
        return nullptr;
    }
    static QStringList rows(QDialog* box) {
        QStringList out;
        auto* list = box->findChild<QListWidget*>();
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    // Reads the settings in memory and keeps the stored order, which the comparisons rely on.
    QStringList stored() {
        QStringList out;
        for (const auto& v : host.settings().get("songmaker_music")) out << json::to_qstring(v);
        return out;
    }
    // The flush comes first so the file holds the current settings. The text is then looked for as
    // a plain substring, so it must be spelled as the file writes it.
    bool stored_on_disk(const QString& text) {
        host.settings().flush();
        return test::read_text(host.settings().path()).contains(text);
    }
};

}  // namespace

TEST_F(MakeDialogFolders, AddsAPickedFolderOnceAndStoresTheListOnEveryClose) {
    const QString dj = mkdir(QStringLiteral("DJ Music"));
    host.settings().set("songmaker_music", json::Json::array({"", dj.toStdString()}));
    open(QStringLiteral("Tom Waits"), QStringLiteral("Hold On"));
    // Taken after opening, so the later checks count just the searches that follow the folder
    // edits.
    const int before = searches();
    const QString sets = mkdir(QStringLiteral("Sets"));
    QStringList shown, after_pick, after_again;
    edit_folders(
        [&](QDialog* box) {
            shown = rows(box);
            // The click on "Add folder..." does not return until the picker is answered, so each
            // click has its own answer registered just before it.
            test::answer_modal<QFileDialog>([&](QFileDialog* pick) {
                EXPECT_EQ(pick->windowTitle(), QStringLiteral("Pick a music folder"));
                EXPECT_TRUE(test::choose_in_file_dialog(pick, sets));
            });
            button(box, "Add folder...")->click();
            after_pick = rows(box);
            test::answer_modal<QFileDialog>([&](QFileDialog* pick) { EXPECT_TRUE(test::choose_in_file_dialog(pick, dj)); });
            button(box, "Add folder...")->click();
            after_again = rows(box);
        },
        QStringLiteral("Escape"));
    EXPECT_EQ(shown, QStringList{dj});  // the empty entry is dropped
    EXPECT_EQ(after_pick, (QStringList{dj, sets}));
    EXPECT_EQ(after_again, (QStringList{dj, sets}));  // the same folder again adds nothing
    EXPECT_EQ(stored(), (QStringList{dj, sets}));  // Escape stores too
    EXPECT_TRUE(stored_on_disk(sets));
    settle();
    // The check runs again over the new folders.
    EXPECT_EQ(searches(), before + 1);
    // A search is recorded as the folders joined by ';', then '|artist|title'. The fixture's own
    // music folder comes first although it is not in the edited list, so two stored folders give
    // three here.
    EXPECT_EQ(asked_list().back(), QStringList({music, dj, sets}).join(QLatin1Char(';')) + QStringLiteral("|Tom Waits|Hold On"));

    // Nothing changed, closed by the window's button: stored and searched again all the same.
    const int answered = answers();
    // The step does nothing to the rows, so the second search can come from closing alone.
    edit_folders([](QDialog*) {}, QStringLiteral("X"));
    settle(answered + 1);
    EXPECT_EQ(stored(), (QStringList{dj, sets}));
    EXPECT_EQ(searches(), before + 2);
}

TEST_F(MakeDialogFolders, RemoveTakesTheSelectedRowOnlyAndAnEmptyListIsStored) {
    const QString a = mkdir(QStringLiteral("A")), b = mkdir(QStringLiteral("B"));
    host.settings().set("songmaker_music", json::Json::array({a.toStdString(), b.toStdString()}));
    open(QStringLiteral("Tom Waits"), QStringLiteral("Hold On"));
    QStringList after_none, after_one;
    edit_folders(
        [&](QDialog* box) {
            auto* list = box->findChild<QListWidget*>();
            // Starts from no selection at all, so the first Remove has no row to act on and [A, B]
            // must stay.
            list->clearSelection();
            button(box, "Remove")->click();
            after_none = rows(box);
            // Selecting row 0 and removing it turns [A, B] into [B], which shows that the
            // unselected row is kept.
            list->item(0)->setSelected(true);
            button(box, "Remove")->click();
            after_one = rows(box);
        },
        QStringLiteral("Done"));
    EXPECT_EQ(after_none, (QStringList{a, b}));
    EXPECT_EQ(after_one, QStringList{b});
    EXPECT_EQ(stored(), QStringList{b});

    // A second opening removes the last row, B, to reach the empty list.
    edit_folders(
        [&](QDialog* box) {
            box->findChild<QListWidget*>()->item(0)->setSelected(true);
            button(box, "Remove")->click();
        },
        QStringLiteral("Done"));
    // The type is checked as well because an empty result from stored() does not by itself tell an
    // empty array from a missing value.
    EXPECT_TRUE(host.settings().get("songmaker_music").is_array());
    EXPECT_EQ(stored(), QStringList());
    // The key has to stay in the file with an empty array, not vanish from it.
    EXPECT_TRUE(stored_on_disk(QStringLiteral("\"songmaker_music\": []")));
}
}  // namespace VELMORA_UNITY_ID

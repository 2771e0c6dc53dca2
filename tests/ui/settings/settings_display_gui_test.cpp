// The Singer Display page offscreen: stored values to shown controls, the background list and
// its file box, the picture-fit row, the path boxes' browsing and "Use my songbook".

#include "tests/support/modal.h"
#include "tests/ui/settings/settings_fixture.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/config/settings.h"
#include "velmora/songbook/songbook.h"
#include "velmora/ui/settings/color_button.h"
#include "velmora/ui/settings/dialogs.h"
#include "velmora/ui/settings/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::dialogs::SettingsDialog;
using json::Json;
namespace dl = velmora::ui::dialogs;

namespace {

std::unique_ptr<config::Settings> settings_with(const Json& stored) {
    return test::settings_file(stored, QStringLiteral("display"));
}

// Uses isHidden because the dialog is not shown in these tests and isVisible would be false
// throughout; isHidden tells whether the row itself was hidden. The label and the box must both be
// there for the row to count as shown.
bool fit_row_shown(SettingsDialog& d) { return !d.break_video_fit->isHidden() && !d._fit_label->isHidden(); }

// Answers the next file box: records its title, folder and filters, then picks `file` (or
// cancels when it is empty). Counts the boxes that opened.
struct FileBoxAnswer {
    int opened = 0;
    QString title, folder;
    QStringList filters;

    // Call this before the step that opens the box, because that step blocks until the box closes.
    // The handler keeps a pointer to this object, which must therefore outlive the box. It counts
    // the box before answering, so a cancelled one counts too.
    void next(const QString& file) {
        test::answer_modal<QFileDialog>([this, file](QFileDialog* box) {
            ++opened;
            title = box->windowTitle();
            folder = box->directory().absolutePath();
            filters = box->nameFilters();
            if (file.isEmpty()) return box->reject();
            EXPECT_TRUE(test::choose_in_file_dialog(box, file)) << box->selectedFiles().join(',').toStdString();
        });
    }
};

// Keeps the remembered media folder of one test from reaching the next.
class DisplayPage : public ::testing::Test {
protected:
    // The folder is a global shared by the file boxes, so it is put back after the test even when
    // the test changed it by hand.
    void SetUp() override { _saved_dir = dl::_last_media_dir; }
    void TearDown() override { dl::_last_media_dir = _saved_dir; }

private:
    QString _saved_dir;
};

// Returns the match numbered nth, counting from 0, or null when there are too few; the callers
// click the result unchecked. The count goes down on matching texts alone, since && skips the
// decrement for other buttons. With nth at 1 the first match lowers it to 0 and the second is
// returned.
QPushButton* button_with(QWidget* root, const QString& text, int nth = 0) {
    for (auto* b : root->findChildren<QPushButton*>())
        if (b->text() == text && nth-- == 0) return b;
    return nullptr;
}

}  // namespace

TEST_F(DisplayPage, StoredBackgroundChoosesEntriesSelectionAndPictureFitRow) {
    // The list has two entries besides the loops, "None" first and the pick entry last, which
    // makes 11. A stored file that is not a built-in loop gets an entry of its own, making 12.
    const int builtins = 9;
    // The fit row follows the file's extension whatever its case: .JPG and .gif show it, .mp4 does
    // not. An entry shows the bare file name, also for a path written with backslashes, while its
    // data keeps the stored text unchanged.
    const struct {
        const char* stored;
        int count;           // entries in the list
        const char* shown;   // the selected entry's text
        bool fit;            // picture-fit row shown
    } cases[] = {
        {"", builtins + 2, "None (plain colour)", false},
        {"soft-bokeh", builtins + 2, "Soft bokeh (built in)", false},
        {"D:\\Loops\\stage.JPG", builtins + 3, "stage.JPG", true},
        {"/loops/crowd.mp4", builtins + 3, "crowd.mp4", false},
        {"/loops/gone/still.gif", builtins + 3, "still.gif", true},  // a missing file is listed all the same
    };
    for (const auto& c : cases) {
        auto s = settings_with({{"break_video", c.stored}, {"break_video_dim", 22}});
        SettingsDialog d(*s, nullptr);
        d.ensure_all_pages();
        ASSERT_EQ(d.break_video->count(), c.count) << c.stored;
        EXPECT_EQ(d.break_video->currentText(), c.shown);
        EXPECT_EQ(d.break_video->currentData().toString(), c.stored);
        // This index is where the list returns after a cancelled pick, so it must match the
        // selection from the moment the page is built.
        EXPECT_EQ(d._last_video_i, d.break_video->currentIndex());
        EXPECT_EQ(d.break_video_dim->value(), 22) << "building the page never applies a loop's own darkening";
        EXPECT_EQ(fit_row_shown(d), c.fit) << c.stored;
        EXPECT_EQ(d.break_video->itemText(0), "None (plain colour)");
        EXPECT_EQ(d.break_video->itemText(1), "Golden spotlights (built in)");
        EXPECT_EQ(d.break_video->itemData(1).toString(), "golden-spotlight");
        EXPECT_EQ(d.break_video->itemText(c.count - 1), "Choose a video or picture...");
        EXPECT_EQ(d.break_video->itemData(c.count - 1).toString(), "__pick__");
    }
}

TEST_F(DisplayPage, BuiltInLoopsSetDarkenPickedFilesJoinTheListAndACancelGoesBack) {
    const QString dir = test::make_temp_dir(QStringLiteral("pics"));
    const QString picture = test::write_file(dir + "/bg.png", "not really a picture");
    auto s = settings_with({{"break_video_dim", 70}});
    SettingsDialog d(*s, nullptr);
    d.ensure_all_pages();
    FileBoxAnswer box;
    // The pick entry is the last one, and its index is kept because the first picked file will
    // take that very place.
    const int pick = d.break_video->count() - 1;

    // Choosing a loop by hand replaces the stored 70 with the loop's own 40, unlike building the
    // page, which keeps the stored percent.
    d.break_video->setCurrentIndex(d.break_video->findData("red-glow"));
    EXPECT_EQ(d.break_video_dim->value(), 40);
    d.break_video->setCurrentIndex(0);  // None keeps whatever Darken holds
    EXPECT_EQ(d.break_video_dim->value(), 40);
    EXPECT_EQ(box.opened, 0);

    // Pick a picture: it is inserted just above the pick entry and selected, the box opened once.
    box.next(picture);
    // Selecting the entry is what opens the file box, so the answer has to be armed already.
    d.break_video->setCurrentIndex(pick);
    EXPECT_EQ(box.opened, 1);
    EXPECT_EQ(box.title, "Background video or picture for the UP NEXT screen");
    EXPECT_EQ(box.filters.first(),
              "Videos and pictures (*.mp4 *.mov *.mkv *.webm *.avi *.png *.jpg *.jpeg *.bmp *.webp *.gif)");
    // The list had pick + 1 entries and has gained one. The new file sits at the old pick index
    // and the pick entry has moved one further down.
    ASSERT_EQ(d.break_video->count(), pick + 2);
    EXPECT_EQ(d.break_video->currentIndex(), pick);
    EXPECT_EQ(d.break_video->currentText(), "bg.png");
    EXPECT_EQ(d.break_video->currentData().toString(), picture);
    EXPECT_EQ(d.break_video->itemData(pick + 1).toString(), "__pick__");
    EXPECT_EQ(d._last_video_i, pick);
    EXPECT_TRUE(fit_row_shown(d));
    // A picked file brings no darkening of its own, so the 40 from the last loop stays.
    EXPECT_EQ(d.break_video_dim->value(), 40);

    // A built-in loop, Darken changed by hand, then a cancelled pick: back to the loop and its percent.
    d.break_video->setCurrentIndex(d.break_video->findData("stage-lights"));
    // The hand-set 5 does not survive: going back to the loop after the cancel applies the loop's
    // own 35 again.
    d.break_video_dim->setValue(5);
    box.next(QString());
    // The last index is worked out afresh because the list has grown since the pick index was
    // taken.
    d.break_video->setCurrentIndex(d.break_video->count() - 1);
    EXPECT_EQ(box.opened, 2);
    EXPECT_EQ(d.break_video->currentData().toString(), "stage-lights");
    EXPECT_EQ(d.break_video_dim->value(), 35);
    EXPECT_FALSE(fit_row_shown(d));
    EXPECT_EQ(d.break_video->count(), pick + 2);

    // Cancelling from the picked file returns to it and keeps the row.
    d.break_video->setCurrentIndex(pick);
    box.next(QString());
    d.break_video->setCurrentIndex(d.break_video->count() - 1);
    EXPECT_EQ(box.opened, 3);
    // The way back is to the entry selected before the pick entry, here the picture itself, so the
    // fit row stays too.
    EXPECT_EQ(d.break_video->currentIndex(), pick);
    EXPECT_TRUE(fit_row_shown(d));
}

TEST_F(DisplayPage, StoredValuesShowHeldInRangeWithFirstEntryFallbacks) {
    // The numbers miss their ranges on both sides: 150 shows as 100, 0 as 1, 250 as 200, 3 as 4
    // and 26 as 25. The unknown "top" and "zoom" fall back to the first entry of their lists, and
    // the tags in the title must show as typed.
    auto s = settings_with({{"break_title", "NEXT <b>UP</b>"},
                            {"qr_size", 150},
                            {"marquee_speed", 0},
                            {"break_name_scale", 250},
                            {"marquee_size_break", 3},
                            {"marquee_size_song", 26},
                            {"qr_side", "top"},
                            {"break_video_fit", "zoom"},
                            {"tip_show_qr", false},
                            {"tip_in_marquee", false},
                            {"qr_caption_color", "#102030"},
                            {"break_logo", "/pics/logo.png"}});
    SettingsDialog d(*s, nullptr);
    d.ensure_all_pages();
    EXPECT_EQ(d.break_title->text(), "NEXT <b>UP</b>");
    // This text and the two after it were not stored, so the boxes show the defaults.
    EXPECT_EQ(d.break_msg->text(), "Request slips at the KJ booth");
    EXPECT_EQ(d.qr_caption->text(), "Scan to sign up!");
    EXPECT_EQ(d.marq_prefix->text(), "SINGER ROTATION:");
    EXPECT_EQ(d.logo->text(), "/pics/logo.png");
    EXPECT_EQ(d.qr_size->value(), 100);
    EXPECT_EQ(d.marq_speed->value(), 1);
    EXPECT_EQ(d.name_scale->value(), 200);
    EXPECT_EQ(d.marq_size_break->value(), 4);
    EXPECT_EQ(d.marq_size_song->value(), 25);
    EXPECT_EQ(d.qr_side->currentText(), "Right of the singer list");
    EXPECT_EQ(d.break_video_fit->currentText(), "Fill the screen (trim the edges)");
    EXPECT_EQ(d.qr_caption_color->color, "#102030");
    EXPECT_FALSE(d.tip_show_qr->isChecked());
    // The tick box is hidden yet still carries its stored value.
    EXPECT_TRUE(d.tip_show_qr->isHidden());
    EXPECT_FALSE(d.tip_in_marquee->isChecked());
    EXPECT_TRUE(d.marq_songs->isChecked());
    EXPECT_EQ(d.qr_size->singleStep(), 5);
    EXPECT_EQ(d.name_scale->singleStep(), 10);

    // Covers the other end of the QR size, where 30 is held to 40, and two known choices, which
    // shows that the lists do follow the stored value and not just their first entry.
    auto s2 = settings_with({{"qr_size", 30}, {"qr_side", "left"}, {"break_video_fit", "stretch"}});
    SettingsDialog d2(*s2, nullptr);
    d2.ensure_all_pages();
    EXPECT_EQ(d2.qr_size->value(), 40);
    EXPECT_EQ(d2.qr_side->currentData().toString(), "left");
    EXPECT_EQ(d2.break_video_fit->currentData().toString(), "stretch");

    // Only the fixed Tips line is rich text; the muted hint is plain.
    int rich = 0;
    for (auto* label : d.findChildren<QLabel*>()) {
        if (label->text().startsWith("<b>Tips</b>")) {
            EXPECT_EQ(label->textFormat(), Qt::RichText);
            ++rich;
        }
        if (label->objectName() == "muted" && label->text().startsWith("Tip: point the QR code")) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    // Without this count the loop would pass unnoticed if the Tips label were missing or reworded.
    EXPECT_EQ(rich, 1);
}

TEST_F(DisplayPage, BrowseButtonsUseTheirFiltersAndFillOnlyThePathBox) {
    const QString dir = test::make_temp_dir(QStringLiteral("logos"));
    const QString file = test::write_file(dir + "/logo.png", "x");
    // The stored logo file does not exist, but its folder does, and the folder is what decides
    // where the box opens.
    auto s = settings_with({{"break_logo", (dir + "/old.png").toStdString()}});
    SettingsDialog d(*s, nullptr);
    d.ensure_all_pages();
    FileBoxAnswer box;

    box.next(QString());
    // The two Browse buttons share a label and are told apart by their order in the dialog. Their
    // filters differ as well, since the QR row offers webp and the logo row does not, so swapped
    // rows would be noticed.
    button_with(&d, "Browse...", 0)->click();  // QR picture row
    EXPECT_EQ(box.filters, QStringList{"Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"});
    EXPECT_EQ(box.title, "Choose file");
    EXPECT_TRUE(d.qr_image->text().isEmpty());

    box.next(file);
    button_with(&d, "Browse...", 1)->click();  // logo row
    EXPECT_EQ(box.filters, QStringList{"Images (*.png *.jpg *.jpeg *.bmp *.gif)"});
    EXPECT_EQ(box.folder, dir);  // the folder of the path already in the box
    // The path box holds the platform's own separators, while the file dialog works with forward
    // slashes.
    EXPECT_EQ(d.logo->text(), QDir::toNativeSeparators(file));

    d.qr_image->setText("/x/qr.png");
    button_with(&d, "Clear")->click();
    EXPECT_TRUE(d.qr_image->text().isEmpty());
}

TEST_F(DisplayPage, BrowseIntoNamesOnlyAnEmptyLabelAndStartsWhereTheBoxPoints) {
    const QString a = test::make_temp_dir(QStringLiteral("clips_a"));
    const QString b = test::make_temp_dir(QStringLiteral("clips_b"));
    const QString long_name = test::write_file(a + "/Airhorn Remix Extended.mp3", "x");
    const QString two_dots = test::write_file(b + "/crowd.cheer.wav", "x");
    auto s = settings_with(Json::object());
    SettingsDialog d(*s, nullptr);
    d.ensure_all_pages();
    // Free-standing boxes: browse_into works on whatever boxes it is given, so none of the
    // dialog's own fields are needed.
    QLineEdit path, label;
    FileBoxAnswer box;

    // The path box names a file in `a`: the box opens there; an empty label takes the name.
    path.setText(a + "/old.mp3");
    // The file named in the path box is not on disk, yet its folder still serves as the start.
    box.next(long_name);
    d.browse_into(&path, dl::PAD_FILTER, &label);
    EXPECT_EQ(box.folder, a);
    EXPECT_EQ(box.filters.first(), "All files (*)");
    EXPECT_EQ(path.text(), long_name);
    // The label is the file name without its extension, cut to 18 characters: "Airhorn Remix
    // Extended" has 22 and loses its last four.
    EXPECT_EQ(label.text(), "Airhorn Remix Exte");

    // An empty path box opens in the folder used last; a label of one blank is the host's.
    path.clear();
    label.setText(" ");
    // Set by hand to a folder other than the one just used, so the start folder can have come from
    // nowhere else.
    dl::_last_media_dir = b;
    box.next(two_dots);
    d.browse_into(&path, dl::PAD_FILTER, &label);
    EXPECT_EQ(box.folder, b);
    EXPECT_EQ(path.text(), two_dots);
    EXPECT_EQ(label.text(), " ");

    // A cancelled box changes neither box, even an empty label.
    label.clear();
    box.next(QString());
    d.browse_into(&path, dl::PAD_FILTER, &label);
    EXPECT_EQ(path.text(), two_dots);
    EXPECT_EQ(label.text(), "");
    EXPECT_EQ(box.opened, 3);
}

TEST_F(DisplayPage, UseMySongbookTakesTheSavedAddressOrAsksForOne) {
    // A songbook name made of blanks counts as not set up.
    auto none = settings_with({{"songbook_slug", "  "}});
    SettingsDialog d(*none, nullptr);
    d.ensure_all_pages();
    d.qr_url->setText("https://example.invalid/form");
    // Armed before the click because the message box blocks until it is answered. What it showed
    // is meaningful just when a box did appear, hence the ASSERT before the texts are read.
    test::ModalAnswer ok(QStringLiteral("OK"));
    button_with(&d, "Use my songbook")->click();
    ASSERT_TRUE(ok.answered());
    EXPECT_EQ(ok.seen().title, "QR code");
    EXPECT_TRUE(ok.seen().text.startsWith("Set up your Online Songbook first"));
    EXPECT_EQ(d.qr_url->text(), "https://example.invalid/form");

    // The stock caption, even with blanks around it, and an empty one are replaced by the songbook
    // wording. A caption the host wrote is kept.
    const struct {
        const char* caption;
        const char* after;
    } cases[] = {
        {"  Scan to sign up!  ", "Scan to find your song & sign up!"},
        {"", "Scan to find your song & sign up!"},
        {"Scan me", "Scan me"},
    };
    for (const auto& c : cases) {
        auto s = settings_with({{"songbook_slug", " Lark-Nights "}, {"qr_caption", c.caption}});
        SettingsDialog d2(*s, nullptr);
        d2.ensure_all_pages();
        d2.qr_use_songbook();
        // The stored name is trimmed and put in lower case before it joins the base address: "
        // Lark-Nights " becomes "lark-nights".
        EXPECT_EQ(d2.qr_url->text(), songbook::PAGE_BASE + "lark-nights");
        EXPECT_EQ(d2.qr_caption->text(), c.after);
    }
}
}  // namespace VELMORA_UNITY_ID

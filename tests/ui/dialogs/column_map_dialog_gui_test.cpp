/*
 * Runs ColumnMapDialog with real widgets: each test builds a dialog from fixed headers and rows,
 * then reads its preview table, its combos and the mapping it leaves behind. Two number ranges
 * meet here: a combo index counts from 1 for the first header and uses 0 for no column, while the
 * mapping holds zero-based column numbers. The tests that call exec() block there, so they queue
 * the button click beforehand and check the mapping after it returns.
 */
#include "velmora/ui/dialogs/column_map_dialog.h"

#include "tests/support/modal.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::history_import::ColumnMapping;
using velmora::ui::dialogs::ColumnMapDialog;

namespace {

const QStringList HEADERS = {"Singer", "When", "Song", "Band", "File", "Notes"};

// Row 0 is added whatever n is, so n = 3 gives one short row and two rows of 8 cells. Together
// they cover both too few and too many cells for the 6 headers.
QList<QStringList> make_rows(int n) {
    QList<QStringList> rows;
    rows << QStringList({"Ann", "2024-01-01", QString(60, QLatin1Char('t')), "Band A"});  // short: 4 of 6
    for (int i = 1; i < n; ++i)
        rows << QStringList({"Bo", "2024-01-02", "Song", "Band", "/f.cdg", "note", "beyond", "more"});
    return rows;
}

QPushButton* import_button(ColumnMapDialog& d) {
    return d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

}  // namespace

TEST(ColumnMapDialog, CountPreviewAndChoices) {
    const ColumnMapping guess = {{"singer", 0}, {"title", std::nullopt}, {"artist", 3}};
    ColumnMapDialog d(HEADERS, make_rows(1234), guess);
    EXPECT_EQ(d.windowTitle(), "Match the columns");
    EXPECT_TRUE(d.findChildren<QLabel*>().front()->text().startsWith("Found 1,234 rows."));
    // The preview stops at 8 of the 1234 rows; the smaller dialog below shows all 3 of its rows.
    EXPECT_EQ(d.preview->rowCount(), 8);
    EXPECT_EQ(d.preview->columnCount(), 6);
    EXPECT_EQ(d.preview->item(1, 5)->text(), "note");  // cells past the last header are not shown
    EXPECT_EQ(d.preview->item(0, 4), nullptr);          // a short row leaves its cells empty
    EXPECT_EQ(d.preview->maximumHeight(), 260);

    QComboBox* singer = d.combos.value("singer");
    // Six headers plus the leading entry for no column, so header i sits at index i + 1.
    ASSERT_EQ(singer->count(), 7);
    EXPECT_EQ(singer->itemText(0), "(not in this file)");
    EXPECT_EQ(singer->itemText(1), "Singer   e.g. Ann");
    // The first row's 60 letters are cut to 40 in the sample.
    EXPECT_EQ(singer->itemText(3), QStringLiteral("Song   e.g. ") + QString(40, QLatin1Char('t')));
    EXPECT_EQ(singer->itemText(5), "File   e.g. ");  // the first row has no such cell
    EXPECT_EQ(singer->currentIndex(), 1);
    EXPECT_EQ(d.combos.value("title")->currentIndex(), 0);
    EXPECT_EQ(d.combos.value("artist")->currentIndex(), 4);
    EXPECT_EQ(d.combos.value("date")->currentIndex(), 0);  // missing from the guess
    EXPECT_EQ(d.combos.keys().size(), 8);

    ColumnMapDialog small(HEADERS, make_rows(3), {});
    EXPECT_EQ(small.preview->rowCount(), 3);
    EXPECT_TRUE(small.findChildren<QLabel*>().front()->text().startsWith("Found 3 rows."));
}

TEST(ColumnMapDialog, ImportAcceptsOnlyEnoughColumns) {
    const ColumnMapping guess = {{"singer", 0}, {"title", 2}};
    struct Case {
        const char* what;
        int singer, title, path;
        bool accepted;
    };
    // The numbers are combo indexes: path 5 picks "File" and must be stored as column 4, and 0
    // means not chosen.
    const Case cases[] = {
        {"singer and file, no title", 1, 0, 5, true},
        {"title without singer", 0, 3, 0, false},
        {"singer alone", 1, 0, 0, false},
        {"the same column twice", 3, 3, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ColumnMapDialog d(HEADERS, make_rows(3), guess);
        // The guess presets title to index 3, so a 0 has to be set explicitly too.
        d.combos.value("singer")->setCurrentIndex(c.singer);
        d.combos.value("title")->setCurrentIndex(c.title);
        d.combos.value("path")->setCurrentIndex(c.path);
        QString warning;
        if (!c.accepted) {
            // This must be arranged before exec(), since the warning opens during the click.
            test::answer_modal<QMessageBox>([&](QMessageBox* box) {
                warning = box->windowTitle() + QLatin1Char('|') + box->text();
                box->accept();
                // Refused: still open; then give up.
                QTimer::singleShot(0, &d, [&] { d.reject(); });
            });
        }
        QTimer::singleShot(0, &d, [&] { import_button(d)->click(); });
        const int result = d.exec();
        EXPECT_EQ(result, c.accepted ? QDialog::Accepted : QDialog::Rejected);
        if (c.accepted) {
            // Each of the eight fields gets an entry on acceptance, so a field without a column is
            // present but holds nullopt, as "tempo" does.
            EXPECT_EQ(d.mapping.size(), 8);
            EXPECT_EQ(d.mapping.value("singer"), std::optional<int>(c.singer - 1));
            EXPECT_EQ(d.mapping.value("path"), c.path ? std::optional<int>(c.path - 1) : std::nullopt);
            EXPECT_TRUE(d.mapping.contains("tempo"));
            EXPECT_FALSE(d.mapping.value("tempo").has_value());
        } else {
            EXPECT_EQ(warning, "Match the columns|Pick the Singer name column and either the Song title or File name column.");
            // The refused choices were not written back: the mapping still has its two guessed
            // entries.
            EXPECT_EQ(d.mapping, guess);
        }
    }
}

TEST(ColumnMapDialog, CancelKeepsTheGuess) {
    const ColumnMapping guess = {{"singer", 0}, {"title", 2}};
    ColumnMapDialog d(HEADERS, make_rows(3), guess);
    // Index 4 stands for column 3, a choice that differs from the guess and must be dropped on
    // Cancel.
    d.combos.value("singer")->setCurrentIndex(4);
    QTimer::singleShot(0, &d, [&] { d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click(); });
    EXPECT_EQ(d.exec(), QDialog::Rejected);
    EXPECT_EQ(d.mapping, guess);
}
}  // namespace VELMORA_UNITY_ID

// The helpers that show outside text exactly: tooltips read back as the text (line breaks and
// runs of spaces kept), labels and every text label of a message box drawn as plain text.

#include "tests/support/modal.h"
#include "tests/support/outside_text.h"
#include "velmora/ui/widgets/tooltip.h"

#include <QLabel>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// The hostile names, a plain path and lines with runs of spaces.
QStringList texts() {
    return test::hostile_texts() +
           QStringList{QStringLiteral("/k/AC,DC - T.N.T.mp3"), QStringLiteral("<b>Bo</b>\nWait: 2\n\n  indented")};
}

}  // namespace

TEST(PlainText, TooltipsReadBackAsTheTextAndPlainOnesStayAsTheyAre) {
    for (const QString& text : texts()) {
        SCOPED_TRACE(text.left(40).toStdString());
        EXPECT_EQ(test::shown(ui::plain_tooltip(text)), text);
        if (!Qt::mightBeRichText(text)) {
            EXPECT_EQ(ui::plain_tooltip(text), text);
        }
    }
}

TEST(PlainText, LabelsAndEveryTextOfABoxArePlain) {
    for (const QString& text : texts()) {
        SCOPED_TRACE(text.left(40).toStdString());
        QLabel label;
        ui::set_plain_text(&label, text);
        EXPECT_EQ(label.textFormat(), Qt::PlainText);
        EXPECT_EQ(label.text(), text);

        bool seen = false;
        test::answer_modal<QMessageBox>([&](QMessageBox* box) {
            seen = true;
            const auto* main = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            const auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
            ASSERT_TRUE(main && informative);
            EXPECT_EQ(test::shown(main->text(), main->textFormat()), text);
            EXPECT_EQ(test::shown(informative->text(), informative->textFormat()), QStringLiteral("Also: ") + text);
            box->reject();
        });
        ui::plain_box(nullptr, QMessageBox::Warning, QStringLiteral("Title"), text, QMessageBox::Ok,
                      QStringLiteral("Also: ") + text);
        EXPECT_TRUE(seen);
    }
}
}  // namespace VELMORA_UNITY_ID

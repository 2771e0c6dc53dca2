/*
 * Runs the dialog that takes the link to the form's sheet and checks what each way of closing it
 * leaves behind, then its texts and its size. The answer comes in two parts, the result of exec()
 * and the text left in the edit box, and a caller needs both: Disconnect is accepted with an empty
 * text.
 */
#include "velmora/ui/requests_inbox/link_dialog.h"

#include "velmora/config/defaults.h"
#include "velmora/config/theme.h"
#include "velmora/requests/sheet_fetch.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLayout>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace VELMORA_UNITY_ID {
using velmora::ui::LinkDialog;

TEST(LinkDialog, EachWayOutLeavesTheExpectedAnswer) {
    const QString stored = QStringLiteral("https://example.org/spreadsheets/d/e/K/pubhtml");
    struct Case {
        const char* what;
        std::function<void(LinkDialog&)> act;
        // Cancel leaves the edited text in the box, so the result has to be looked at before the
        // text is used.
        int result;
        QString text;
    };
    const Case cases[] = {
        {"ok after editing",
         [](LinkDialog& d) {
             d.edit->setText(QStringLiteral("<b>new</b>"));
             d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
         },
         QDialog::Accepted, QStringLiteral("<b>new</b>")},
        {"disconnect", [](LinkDialog& d) { d.btn_off->click(); }, QDialog::Accepted, QString()},
        {"cancel after editing",
         [](LinkDialog& d) {
             d.edit->setText(QStringLiteral("changed"));
             d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
         },
         QDialog::Rejected, QStringLiteral("changed")},
        {"escape",
         [](LinkDialog& d) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             // Sent straight to the dialog, so the case does not depend on which window has the
             // keyboard focus.
             QCoreApplication::sendEvent(&d, &esc);
         },
         QDialog::Rejected, stored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkDialog d(stored);
        EXPECT_EQ(d.edit->text(), stored);
        // Queued before exec() because exec() blocks until the dialog closes; the zero timer fires
        // once its event loop runs.
        QTimer::singleShot(0, &d, [&] { c.act(d); });
        EXPECT_EQ(d.exec(), c.result);
        EXPECT_EQ(d.edit->text(), c.text);
    }
}

TEST(LinkDialog, LayoutAndTexts) {
    // Braces matter: with round brackets this line would declare a function.
    LinkDialog d{QString()};
    EXPECT_EQ(d.windowTitle(), "Connect your Google Form");
    EXPECT_TRUE(d.edit->text().isEmpty());
    EXPECT_EQ(d.edit->placeholderText(),
              QStringLiteral("https://%1/spreadsheets/d/e/.../pubhtml").arg(QLatin1String(velmora::requests::SHEETS_HOST)));
    EXPECT_EQ(d.btn_off->text(), "Disconnect");
    // A button with the reset role neither accepts nor rejects by itself, so the dialog has to act
    // on the click.
    EXPECT_EQ(d.findChild<QDialogButtonBox*>()->buttonRole(d.btn_off), QDialogButtonBox::ResetRole);
    // This finds the first label in the dialog; another label created ahead of the help would be
    // checked instead.
    const auto* help = d.findChild<QLabel*>();
    EXPECT_EQ(help->textFormat(), Qt::RichText);
    EXPECT_TRUE(help->wordWrap());
    EXPECT_EQ(d.size(), QSize(560, 300));
}

TEST(LinkDialog, TallEnoughForItsHelpAtEveryTextSize) {
    // At 18 points the wrapped help wanted more than the 300 pixels the dialog opened with, and
    // its last lines ran under the link box.
    for (int pt : {10, 18}) {
        // Set before the dialog is built, so its opening size is worked out with this text size.
        qApp->setStyleSheet(velmora::config::build_qss(velmora::config::DEFAULT_THEME(), pt));
        LinkDialog d(QString(), nullptr);
        // The help wraps, so the height it needs depends on the width; this asks the layout at the
        // width the dialog really has.
        EXPECT_GE(d.height(), d.layout()->totalHeightForWidth(d.width())) << pt;
        EXPECT_GE(d.height(), 300) << pt;
        EXPECT_EQ(d.width(), 560) << pt;
    }
    // The style sheet belongs to the whole application and would carry over into later tests.
    qApp->setStyleSheet(QString());
}
}  // namespace VELMORA_UNITY_ID

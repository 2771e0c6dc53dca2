// A one-line text that changes while the program runs: it never widens its window, is cut with an
// ellipsis where it has too little room (its whole text then the tooltip), and follows resizes.

#include "velmora/ui/widgets/elided_text.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

TEST(ElidedText, CutWithItsWholeTextInTheTooltipAndNeverWider) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* label = new QLabel;
    auto* button = new QPushButton(QStringLiteral("History"));
    row->addWidget(label, 1);
    row->addWidget(button);
    const QString long_text = QStringLiteral("QUEUE • ") + QString(QStringLiteral("Bartholomew ")).repeated(8);

    // Not shown yet: the whole text, no tip.
    ui::set_elided_text(label, long_text);
    EXPECT_EQ(label->text(), long_text);
    EXPECT_EQ(label->toolTip(), QString());
    EXPECT_EQ(ui::elided_full_text(label), long_text);

    window.resize(300, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Its text asks for no width: the window keeps the size it was given.
    EXPECT_LE(window.minimumSizeHint().width(), 300);
    EXPECT_EQ(window.width(), 300);
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
    EXPECT_EQ(label->toolTip(), long_text);
    EXPECT_EQ(ui::elided_full_text(label), long_text);

    // Room enough: whole again, no tip; a short text likewise.
    window.resize(label->fontMetrics().horizontalAdvance(long_text) + button->width() + 80, 60);
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->text() == long_text; }));
    EXPECT_EQ(label->toolTip(), QString());
    window.resize(300, 60);
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->text() != long_text; }));
    ui::set_elided_text(label, QStringLiteral("QUEUE • Ann"));
    EXPECT_EQ(label->text(), QStringLiteral("QUEUE • Ann"));
    EXPECT_EQ(label->toolTip(), QString());
    EXPECT_EQ(label->textFormat(), Qt::PlainText);

    // A label with a tooltip of its own keeps it while cut.
    auto* note = new QLabel;
    note->setToolTip(QStringLiteral("Key and tempo changes are saved"));
    row->addWidget(note, 1);
    ui::set_elided_text(note, long_text);
    ASSERT_TRUE(QTest::qWaitFor([&] { return note->text().endsWith(QChar(0x2026)); }));
    EXPECT_EQ(note->toolTip(), QStringLiteral("Key and tempo changes are saved"));
}

}  // namespace VELMORA_UNITY_ID

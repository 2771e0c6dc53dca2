// The house EQ window offscreen: what it shows for a record, when `changed` comes and with
// what, "Flat (reset)", apply, and the preset box: order, sync, pick, save and delete, with the
// name box, the information box and the question answered by the test.

#include "velmora/ui/eq/eq_panel.h"
#include "tests/support/gtest_qt.h"
#include "tests/support/modal.h"
#include "tests/support/wait.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::EqPanel;

namespace {

json::Json rec(int low, int mid, int mid_f, int high) {
    return json::Json{{"low", low}, {"mid", mid}, {"mid_f", mid_f}, {"high", high}};
}

json::Json arg(const QSignalSpy& spy, int i) { return spy.at(i).at(0).value<json::Json>(); }

QStringList box_texts(const EqPanel& p) {
    QStringList out;
    for (int i = 0; i < p.preset->count(); ++i) out << p.preset->itemText(i);
    return out;
}

// What the preset side asked, and the answers it gets.
struct Prompts {
    std::optional<QString> typed;
    bool yes = false;
    QStringList asked;  // "title|label|text" of each box shown

    void install(EqPanel& p) {
        p.prompts.get_text = [this](QWidget*, const QString& title, const QString& label, const QString& text) {
            asked << title + u'|' + label + u'|' + text;
            return typed;
        };
        p.prompts.information = [this](QWidget*, const QString& title, const QString& text) {
            asked << title + u'|' + text;
        };
        p.prompts.ask_yes_no = [this](QWidget*, const QString& title, const QString& text) {
            asked << title + u'|' + text;
            return yes;
        };
    }
};

// A user's choice in the preset box.
void choose(EqPanel& p, int i) {
    p.preset->setCurrentIndex(i);
    Q_EMIT p.preset->activated(i);
}

}  // namespace

TEST(EqPanel, ShowsTheCleanedRecordAndEmitsNothing) {
    const json::Json given = {{"mid", 20}, {"mid_f", 9000}, {"extra", "kept"}};
    json::Json presets = json::Json::object();
    presets["loud"] = rec(30, 0, 0, -30);
    EqPanel p(given, nullptr, presets);
    QSignalSpy changed(&p, &EqPanel::changed);
    QSignalSpy stored(&p, &EqPanel::presets_changed);

    EXPECT_EQ(given, (json::Json{{"mid", 20}, {"mid_f", 9000}, {"extra", "kept"}}));
    EXPECT_EQ(p.eq.dump(), R"({"low":0,"mid":12,"mid_f":6000,"high":0,"extra":"kept"})");
    EXPECT_EQ(p.custom.dump(), R"({"loud":{"low":12,"mid":0,"mid_f":1000,"high":-12}})");
    EXPECT_EQ(p.windowTitle(), QStringLiteral("EQ"));
    EXPECT_TRUE(p.windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(p.sliders["mid"]->value(), 12);
    EXPECT_EQ(p.sliders["low"]->value(), 0);
    EXPECT_EQ(p.vals["mid"]->text(), QStringLiteral("+12 dB"));
    EXPECT_EQ(p.vals["high"]->text(), QStringLiteral("0 dB"));
    EXPECT_EQ(p.freq->value(), 100);
    EXPECT_EQ(p.freq_lbl->text(), QStringLiteral("6 kHz"));
    EXPECT_EQ(p.mid_sub->text(), QStringLiteral("6 kHz"));
    EXPECT_TRUE(p.btn_flat->isEnabled());
    for (const char* k : {"low", "mid", "high"}) {
        const QSlider* s = p.sliders[k];
        EXPECT_EQ(s->minimum(), -12);
        EXPECT_EQ(s->maximum(), 12);
        EXPECT_EQ(s->singleStep(), 1);
        EXPECT_EQ(s->pageStep(), 3);
        EXPECT_EQ(s->tickInterval(), 3);
        EXPECT_EQ(s->tickPosition(), QSlider::TicksBothSides);
    }
    EXPECT_EQ(box_texts(p).first(), QStringLiteral("Custom (not saved)"));
    EXPECT_EQ(p.preset->currentIndex(), 0);
    EXPECT_FALSE(p.btn_del->isEnabled());
    EXPECT_FALSE(p._emit_t->isActive());
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(stored.count(), 0);

    // The page step, the keyboard's way, moves 3 dB.
    p.sliders["low"]->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(p.vals["low"]->text(), QStringLiteral("+3 dB"));
}

TEST(EqPanel, MovesAreCoalescedIntoOneChange) {
    EqPanel p(rec(0, 0, 1000, 0));
    QSignalSpy changed(&p, &EqPanel::changed);
    bool same_object = false;
    QObject::connect(&p, &EqPanel::changed, &p, [&](const json::Json& e) { same_object = same_object || &e == &p.eq; });

    // Three LOW moves 20 ms apart: the read-out follows each; one record, with the third value.
    QElapsedTimer gap;
    qint64 longest = 0;
    for (int v : {2, 4, 6}) {
        if (v != 2) {
            gap.start();
            QTest::qWait(20);  // a hand's pace: real time, inside the 60 ms delay (longer gaps are allowed for below)
            longest = std::max(longest, gap.elapsed());
        }
        p.sliders["low"]->setValue(v);
        EXPECT_EQ(p.vals["low"]->text(), QStringLiteral("+%1 dB").arg(v));
        EXPECT_EQ(p.eq["low"], v);
    }
    ASSERT_TRUE(test::wait_until([&] { return !p._emit_t->isActive(); }));
    if (longest < 55) {
        EXPECT_EQ(changed.count(), 1) << "moves were " << longest << " ms apart at most";
    }
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(arg(changed, changed.count() - 1), rec(6, 0, 1000, 0));
    EXPECT_FALSE(same_object) << "changed must carry a copy of the panel's record";

    // LOW then HIGH before the timer runs out: one record holding both.
    changed.clear();
    p.sliders["low"]->setValue(-1);
    p.sliders["high"]->setValue(5);
    ASSERT_TRUE(test::wait_until([&] { return changed.count() == 1; }));
    const json::Json delivered = arg(changed, 0);
    EXPECT_EQ(delivered, rec(-1, 0, 1000, 5));
    EXPECT_FALSE(p._emit_t->isActive());

    // The mid frequency moves alone too, with MID at 0.
    changed.clear();
    p.freq->setValue(23);
    EXPECT_EQ(p.freq_lbl->text(), QStringLiteral("350 Hz"));
    EXPECT_EQ(p.mid_sub->text(), QStringLiteral("350 Hz"));
    EXPECT_EQ(changed.count(), 0);
    ASSERT_TRUE(test::wait_until([&] { return changed.count() == 1; }));
    EXPECT_EQ(arg(changed, 0), rec(-1, 0, 350, 5));
    p.freq->setValue(51);
    EXPECT_EQ(p.eq["mid_f"], 980);  // a move to position 51 gives 980 Hz, not 1000
    EXPECT_EQ(delivered, rec(-1, 0, 1000, 5));
}

TEST(EqPanel, FlatEmitsAtOnceAndKeepsTheMidFrequency) {
    EqPanel p(rec(3, -2, 350, -1));
    QSignalSpy changed(&p, &EqPanel::changed);
    const int freq_pos = p.freq->value();
    p.sliders["mid"]->setValue(-3);  // the timer is counting when Flat comes
    p.btn_flat->click();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(arg(changed, 0), rec(0, 0, 350, 0));
    for (const char* k : {"low", "mid", "high"}) {
        EXPECT_EQ(p.sliders[k]->value(), 0);
        EXPECT_EQ(p.vals[k]->text(), QStringLiteral("0 dB"));
    }
    EXPECT_EQ(p.freq->value(), freq_pos);
    EXPECT_FALSE(p.btn_flat->isEnabled());
    EXPECT_EQ(p.preset->currentText(), QStringLiteral("Flat"));
    // The move's timer still runs out, with the same flat values.
    ASSERT_TRUE(test::wait_until([&] { return changed.count() == 2; }));
    EXPECT_EQ(arg(changed, 1), rec(0, 0, 350, 0));
    // Any gain not 0 enables the button again; the mid frequency never does.
    p.freq->setValue(80);
    EXPECT_FALSE(p.btn_flat->isEnabled());
    p.sliders["high"]->setValue(1);
    EXPECT_TRUE(p.btn_flat->isEnabled());
}

TEST(EqPanel, ApplyShowsARecordSilentlyAndKeepsItsMidFrequency) {
    EqPanel p(rec(0, 0, 1000, 0));
    QSignalSpy changed(&p, &EqPanel::changed);
    p.apply(json::Json{{"low", "4"}, {"mid", 2.5}, {"mid_f", 1000}, {"high", -20}});
    EXPECT_EQ(p.eq, rec(4, 2, 1000, -12));
    EXPECT_EQ(p.freq->value(), 51);
    EXPECT_EQ(p.sliders["high"]->value(), -12);
    EXPECT_EQ(p.vals["high"]->text(), QStringLiteral("-12 dB"));
    EXPECT_EQ(p.freq_lbl->text(), QStringLiteral("1 kHz"));
    EXPECT_FALSE(p._emit_t->isActive());
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);
}

TEST(EqPanel, ClosingRightAfterAMoveStillDeliversIt) {
    EqPanel p(rec(0, 0, 1000, 0));
    QSignalSpy changed(&p, &EqPanel::changed);
    p.show();
    p.sliders["low"]->setValue(7);
    for (QPushButton* b : p.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Close")) b->click();
    EXPECT_FALSE(p.isVisible());
    ASSERT_TRUE(test::wait_until([&] { return changed.count() == 1; }));
    EXPECT_EQ(arg(changed, 0)["low"], 7);
}

TEST(EqPanel, PresetBoxOrderSyncAndPick) {
    json::Json presets = json::Json::object();
    presets["charlie"] = rec(1, 0, 1000, 1);
    presets["Beta"] = rec(0, 0, 700, 0);  // all gains 0: matches wherever the mid frequency is
    presets["alpha"] = rec(-2, 3, 2500, 1);
    EqPanel p(rec(0, 0, 1000, 0), nullptr, presets);
    QSignalSpy changed(&p, &EqPanel::changed);
    EXPECT_EQ(box_texts(p), (QStringList{"Custom (not saved)", "Flat", "Clear vocals", "Cut the mud",
                                         "Tame harsh tracks", "Warm", "Bass boost", "Small speakers",
                                         QStringLiteral("\u2605 alpha"), QStringLiteral("\u2605 Beta"),
                                         QStringLiteral("\u2605 charlie")}));
    EXPECT_EQ(p.preset->itemData(0), QVariant());
    EXPECT_EQ(p.preset->itemData(8).toString(), QStringLiteral("alpha"));
    // Saved presets are searched first: "Beta" rather than "Flat".
    EXPECT_EQ(p.preset->currentText(), QStringLiteral("\u2605 Beta"));
    EXPECT_TRUE(p.btn_del->isEnabled());

    // A built-in chosen by the host stays selected although "alpha" holds the same values.
    choose(p, 2);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(arg(changed, 0), rec(-2, 3, 2500, 1));
    EXPECT_EQ(p.preset->currentText(), QStringLiteral("Clear vocals"));
    EXPECT_FALSE(p.btn_del->isEnabled());
    // Choosing it again sends it again.
    choose(p, 2);
    EXPECT_EQ(changed.count(), 2);

    // One step away: no preset matches; one step back: the saved one is found first.
    p.sliders["high"]->setValue(2);
    EXPECT_EQ(p.preset->currentIndex(), 0);
    EXPECT_FALSE(p.btn_del->isEnabled());
    p.sliders["high"]->setValue(1);
    EXPECT_EQ(p.preset->currentText(), QStringLiteral("\u2605 alpha"));
    EXPECT_TRUE(p.btn_del->isEnabled());

    // "Custom (not saved)" changes nothing; the box changed by the program applies nothing.
    const json::Json before = p.eq;
    const int sent = changed.count();
    choose(p, 0);
    EXPECT_EQ(p.eq, before);
    p.preset->setCurrentIndex(6);
    EXPECT_EQ(p.eq, before);
    EXPECT_EQ(changed.count(), sent);

    // After Flat the saved all-zero "Beta" is found before the built-in "Flat".
    choose(p, 10);  // charlie
    p.flat();
    EXPECT_EQ(p.preset->currentText(), QStringLiteral("\u2605 Beta"));
}

TEST(EqPanel, SavingPresets) {
    json::Json presets = json::Json::object();
    presets["Bar"] = rec(1, 0, 1000, 0);
    presets["Attic"] = rec(2, 0, 1000, 0);
    EqPanel p(rec(2, 0, 1000, 0), nullptr, presets);
    Prompts box;
    box.install(p);
    QSignalSpy stored(&p, &EqPanel::presets_changed);
    QSignalSpy changed(&p, &EqPanel::changed);
    EXPECT_EQ(p.preset->currentText(), QStringLiteral("\u2605 Attic"));

    struct Case {
        const char* name;
        std::optional<QString> typed;
        QStringList asked;  // what was shown after the name box
        bool saved;
    };
    const QString emoji = QString::fromUtf8("\xf0\x9f\x8e\xa4");
    const QString forty = emoji + QStringLiteral(" ") + QString(38, QLatin1Char('k'));
    const QString ask = QStringLiteral("Save EQ preset|Name for this EQ (for example the venue):|Attic");
    const Case refused[] = {
        {"cancelled", std::nullopt, {ask}, false},
        {"blanks only", QStringLiteral("   "), {ask}, false},
        {"a built-in name", QStringLiteral(" Flat "),
         {ask, QStringLiteral("EQ|That name is one of the built-in presets. Pick another name.")}, false},
    };
    for (const Case& c : refused) {
        box.asked.clear();
        box.typed = c.typed;
        p.save_preset();
        EXPECT_EQ(box.asked, c.asked) << c.name;
        EXPECT_EQ(stored.count(), 0) << c.name;
        EXPECT_EQ(p.custom.size(), 2u) << c.name;
    }

    // The same word in lower case is a name of the host's own.
    box.typed = QStringLiteral("flat");
    p.save_preset();
    ASSERT_EQ(stored.count(), 1);
    EXPECT_EQ(arg(stored, 0).dump(), R"({"Bar":{"low":1,"mid":0,"mid_f":1000,"high":0},)"
                                     R"("Attic":{"low":2,"mid":0,"mid_f":1000,"high":0},)"
                                     R"("flat":{"low":2,"mid":0,"mid_f":1000,"high":0}})");
    // The one just saved is selected, although "Attic" holds the same values and sorts first.
    EXPECT_EQ(p.preset->currentText(), QStringLiteral("\u2605 flat"));
    EXPECT_TRUE(p.btn_del->isEnabled());

    // A long name is cut to 30 code points; the emoji counts as one.
    box.typed = forty;
    p.save_preset();
    const QString cut = emoji + QStringLiteral(" ") + QString(28, QLatin1Char('k'));
    ASSERT_EQ(stored.count(), 2);
    EXPECT_TRUE(arg(stored, 1).contains(cut.toStdString()));
    EXPECT_EQ(p.preset->currentData().toString(), cut);
    EXPECT_EQ(changed.count(), 0);  // saving sends no EQ

    // Saving under an existing name replaces its values in its place, without a question.
    p.sliders["low"]->setValue(-5);
    choose(p, p.preset->findData(QStringLiteral("Bar")));
    EXPECT_EQ(p.eq["low"], 1);
    p.sliders["mid"]->setValue(4);
    box.asked.clear();
    box.typed = QStringLiteral("Bar");
    p.save_preset();
    EXPECT_EQ(box.asked, (QStringList{QStringLiteral("Save EQ preset|Name for this EQ (for example the venue):|")}))
        << "the suggestion is empty: the box showed Custom (not saved)";
    ASSERT_EQ(stored.count(), 3);
    const json::Json all = arg(stored, 2);
    EXPECT_EQ(all.begin().key(), "Bar");
    EXPECT_EQ(all["Bar"], rec(1, 4, 1000, 0));
    EXPECT_EQ(p.preset->currentText(), QStringLiteral("\u2605 Bar"));
    // The next save suggests the selected saved name.
    box.asked.clear();
    box.typed = std::nullopt;
    p.save_preset();
    EXPECT_EQ(box.asked.value(0), QStringLiteral("Save EQ preset|Name for this EQ (for example the venue):|Bar"));
}

TEST(EqPanel, DeletingPresets) {
    json::Json presets = json::Json::object();
    presets["Warm"] = rec(1, 1, 1000, 1);  // named like a built-in (only through the settings file)
    presets["Dock"] = rec(1, 1, 1000, 1);
    EqPanel p(rec(0, 0, 1000, 0), nullptr, presets);
    Prompts box;
    box.install(p);
    QSignalSpy stored(&p, &EqPanel::presets_changed);
    QSignalSpy changed(&p, &EqPanel::changed);
    EXPECT_EQ(box_texts(p).mid(8), (QStringList{QStringLiteral("\u2605 Dock"), QStringLiteral("\u2605 Warm")}));

    // The plain "Warm" entry applies the saved values, and the box moves to the first saved match.
    choose(p, 5);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(arg(changed, 0), rec(1, 1, 1000, 1));
    EXPECT_EQ(p.preset->currentText(), QStringLiteral("\u2605 Dock"));

    // No: nothing changes.
    choose(p, 9);
    EXPECT_EQ(p.preset->currentText(), QStringLiteral("\u2605 Warm"));
    EXPECT_TRUE(p.btn_del->isEnabled());
    box.yes = false;
    p.btn_del->click();
    EXPECT_EQ(box.asked, (QStringList{QStringLiteral("EQ|Delete the preset \"Warm\"?")}));
    EXPECT_EQ(stored.count(), 0);
    EXPECT_EQ(p.custom.size(), 2u);

    // Yes: the preset goes, the EQ stays, the box finds the next match.
    box.yes = true;
    p.btn_del->click();
    ASSERT_EQ(stored.count(), 1);
    EXPECT_EQ(arg(stored, 0).dump(), R"({"Dock":{"low":1,"mid":1,"mid_f":1000,"high":1}})");
    EXPECT_EQ(p.eq, rec(1, 1, 1000, 1));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(box_texts(p).size(), 9);
    EXPECT_EQ(p.preset->currentText(), QStringLiteral("\u2605 Dock"));

    // Deleting the last match leaves "Custom (not saved)"; Delete is then disabled and does nothing.
    p.btn_del->click();
    EXPECT_EQ(stored.count(), 2);
    EXPECT_EQ(p.preset->currentIndex(), 0);
    EXPECT_FALSE(p.btn_del->isEnabled());
    box.asked.clear();
    p.delete_preset();
    EXPECT_TRUE(box.asked.isEmpty());
    EXPECT_EQ(stored.count(), 2);
}

TEST(EqPanel, ASavedPresetNamedLikeABuiltInCanBeDeletedFromThePlainEntry) {
    const json::Json warm = rec(3, -2, 2500, -1);  // the built-in's own values
    json::Json presets = json::Json::object();
    presets["Warm"] = warm;
    EqPanel p(warm, nullptr, presets);
    Prompts box;
    box.install(p);
    box.yes = true;
    EXPECT_EQ(p.preset->currentText(), QStringLiteral("\u2605 Warm"));
    choose(p, 5);
    EXPECT_EQ(p.preset->currentText(), QStringLiteral("Warm"));
    EXPECT_TRUE(p.btn_del->isEnabled());
    p.btn_del->click();
    EXPECT_TRUE(p.custom.empty());
    EXPECT_EQ(p.preset->currentText(), QStringLiteral("Warm"));
    EXPECT_FALSE(p.btn_del->isEnabled());
}

TEST(EqPanel, TheRealQuestionShowsTheNameAsTyped) {
    json::Json presets = json::Json::object();
    presets["<b>Main</b> & bar"] = rec(4, 0, 1000, 0);
    EqPanel p(rec(4, 0, 1000, 0), nullptr, presets);
    QSignalSpy stored(&p, &EqPanel::presets_changed);
    bool plain = false;
    test::ModalAnswer answer(QStringLiteral("No"), [&](QWidget* w) {
        auto* m = qobject_cast<QMessageBox*>(w);
        plain = m && m->textFormat() == Qt::PlainText;
    });
    p.delete_preset();
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(answer.seen().title, QStringLiteral("EQ"));
    EXPECT_EQ(answer.seen().text, QStringLiteral("Delete the preset \"<b>Main</b> & bar\"?"));
    EXPECT_EQ(answer.seen().buttons.size(), 2);
    EXPECT_TRUE(plain);
    EXPECT_EQ(stored.count(), 0);
}
}  // namespace VELMORA_UNITY_ID

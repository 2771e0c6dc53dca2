// The Songbook page's texts: the "Last updated" line, the publish result and the fix's message.

#include "velmora/config/setting_rows.h"
#include "velmora/songbook/songbook.h"
#include "velmora/ui/settings/songbook_page.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;
namespace dl = ui::dialogs;

// The line must keep English month names, AM/PM and comma grouping even when the default locale is
// German, which would group 1234567 with dots.
TEST(SongbookPageText, LastUpdatedLineInEnglishWhateverTheLocale) {
    // A default-constructed QLocale copies the current default, so this holds what the last line
    // of the test puts back.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // 5 March, 21:41 local time.
    const QDateTime at(QDate(2026, 3, 5), QTime(21, 41, 7));
    // The time is built as local time and shown as local time, so the expected text holds in any
    // time zone. The 7 seconds don't appear in the line.
    const double secs = double(at.toSecsSinceEpoch());
    struct Case {
        const char* what;
        // Both values are raw JSON, so a row can hold null, a number or a text, as a settings file
        // might.
        Json at, count;
        QString line;
    };
    // Null, zero and an empty text all mean there is no publish time, and then the line is empty
    // even though the count is 12. With a time present, a missing count reads as 0, and digits
    // stored as text count like numbers.
    const Case cases[] = {
        {"never published", nullptr, 12, QString()},
        {"zero", 0, 12, QString()},
        {"empty text", "", 12, QString()},
        {"grouped count", secs, 1234567, QStringLiteral("Last updated Mar 05, 09:41 PM (1,234,567 songs).")},
        {"missing count", secs, nullptr, QStringLiteral("Last updated Mar 05, 09:41 PM (0 songs).")},
        {"time and count as texts", QString::number(secs, 'f', 0).toStdString(), "12", QStringLiteral("Last updated Mar 05, 09:41 PM (12 songs).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Going through read_setting puts its handling of null and text values under test together
        // with the line itself.
        EXPECT_EQ(dl::last_updated_line(velmora::config::read_setting(velmora::config::setting::SongbookPublishedAt, &c.at),
                                        velmora::config::read_setting(velmora::config::setting::SongbookCount, &c.count)),
                  c.line);
    }
    // Five past midnight must read 12:05 AM, not 00:05. A count of one still says "songs".
    const QDateTime morning(QDate(2026, 11, 20), QTime(0, 5));
    EXPECT_EQ(dl::last_updated_line(double(morning.toSecsSinceEpoch()), 1), QStringLiteral("Last updated Nov 20, 12:05 AM (1 songs)."));
    // The default locale belongs to the whole process, so later tests would format in German
    // without this.
    QLocale::setDefault(before);
}

TEST(SongbookPageText, PublishResultEscapesWhatComesFromOutsideAndTipsAboutTheForm) {
    const QString host = QStringLiteral("https://") + songbook::FORM_HOST();
    // The apostrophe and the tag make this address able to break out of a quoted attribute or add
    // markup if it were inserted raw.
    const QString page = songbook::PAGE_BASE + QStringLiteral("bob's<b>");
    // The address is escaped in two ways. Inside the single-quoted href the apostrophe must become
    // &#39;, or it would end the attribute; in the visible text it can stay, and only the angle
    // brackets are escaped.
    const QString link = QStringLiteral(" Your link: <a href='") + songbook::PAGE_BASE +
                         QStringLiteral("bob&#39;s&lt;b&gt;'>") + songbook::PAGE_BASE + QStringLiteral("bob's&lt;b&gt;</a>");
    const QString tip = QStringLiteral("<br>Tip: your form link doesn't have SONG pre-filled, so singers will paste the song in themselves.");
    EXPECT_EQ(dl::publish_result_line(true, QStringLiteral("Songbook updated: 2 songs."), page, QString()),
              QStringLiteral("\u2714 Songbook updated: 2 songs.") + link);
    // The tip needs a form link without SONG. No form link at all, as above, or one with SONG, as
    // below, gives the result without it.
    EXPECT_EQ(dl::publish_result_line(true, QStringLiteral("Songbook updated: 2 songs."), page, host + QStringLiteral("/forms/d/e/X/viewform")),
              QStringLiteral("\u2714 Songbook updated: 2 songs.") + link + tip);
    EXPECT_EQ(dl::publish_result_line(true, QStringLiteral("ok"), page, host + QStringLiteral("/forms/d/e/X/viewform?usp=pp_url&entry.1=SONG")),
              QStringLiteral("\u2714 ok") + link);
    // A failure shows no page link even though an address is passed, and its message is escaped
    // because it can hold text from elsewhere.
    EXPECT_EQ(dl::publish_result_line(false, QStringLiteral("<img src=x> & more"), page, QString()),
              QStringLiteral("\u26a0 &lt;img src=x&gt; &amp; more"));
    EXPECT_EQ(dl::take_down_line(false, QStringLiteral("a<b")), QStringLiteral("\u26a0 a&lt;b"));
    // An absent answer means the check couldn't be made, so the message stands without a mark;
    // `false` is a real refusal and gets the cross.
    EXPECT_EQ(dl::slug_check_line(std::nullopt, QStringLiteral("Couldn't check right now.")), QStringLiteral("Couldn't check right now."));
    EXPECT_EQ(dl::slug_check_line(false, QStringLiteral("Taken")), QStringLiteral("\u2716 Taken"));
}

TEST(SongbookPageText, FixMessageAddsTheLinkStepOnlyWhenTheFormSurelyLacksIt) {
    const QString done = QStringLiteral("Done! Host made your sign-up link, so tapping a song fills it into your form. Host used \"Song\".");
    const QString more = QStringLiteral("\n\nOne more step: your form doesn't link to your songbook yet.");
    const QString save = QStringLiteral("\n\nClick Save & Publish Now to use the new link.");
    struct Case {
        const char* what;
        QString link, slug;
        // Three states: linked, not linked, and unknown when empty. Unknown must not be told as
        // "not linked".
        std::optional<bool> linked;
        bool one_more;
    };
    // The extra step needs both a sure "not linked" and an address to link to, so just the first
    // row gets it.
    const Case cases[] = {
        {"not linked, address set", QStringLiteral("L"), QStringLiteral("my-show"), false, true},
        {"not linked, no address", QStringLiteral("L"), QString(), false, false},
        {"cannot tell", QStringLiteral("L"), QStringLiteral("my-show"), std::nullopt, false},
        {"linked", QStringLiteral("L"), QStringLiteral("my-show"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString m = dl::form_fix_message(c.link, QStringLiteral("Host used \"Song\"."), c.linked, c.slug);
        // The start is checked up to the paragraph after the opening, so a wrongly added step
        // can't slip in before the save line. When the step is expected, the instructions between
        // it and the closing line are left open.
        EXPECT_TRUE(m.startsWith(done + (c.one_more ? more : save)));
        EXPECT_TRUE(m.endsWith(save));
    }
    // A failure shows its sentence alone.
    EXPECT_EQ(dl::form_fix_message(QString(), QStringLiteral("No song question."), false, QStringLiteral("x")),
              QStringLiteral("No song question."));
}
}  // namespace VELMORA_UNITY_ID

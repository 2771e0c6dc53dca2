// The technical summary over seeded logs, and the pure pieces of the feedback form: the request
// body and the mail link.

#include "tests/support/profile.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/net/crash_report/reporter.h"
#include "velmora/ui/feedback/form.h"
#include "velmora/ui/feedback/tech_details.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::ui::feedback;
using json::Json;

namespace {

// The whole summary when no log line qualifies, with no line break at its end. The tests add the
// heading and the kept lines to it.
QString head() { return QStringLiteral("Velmora Host 1.5.90\n") + os_line(); }

// The number goes in first as the seconds, wrapped at 60 and padded to two digits. Level and text
// then go in together in one call, so a percent sign and digit inside the text are not taken for a
// place to fill.
QString record(const char* level, const QString& text, int n = 0) {
    return QStringLiteral("2026-12-17 20:15:%1,127 %2 [MainThread] velmora.x: %3")
        .arg(n % 60, 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(level), text);
}

// Each call writes to a folder of its own, so the cases cannot read one another's lines.
QString log_file(const QByteArray& bytes) {
    return test::write_file(test::make_temp_dir(QStringLiteral("techlog")) + QStringLiteral("/velmorahost.log"), bytes);
}

}  // namespace

TEST(TechDetails, SystemLines) {
    EXPECT_TRUE(os_line().startsWith(QStringLiteral("Linux "))) << os_line().toStdString();
    EXPECT_TRUE(os_line().endsWith(QLatin1Char(')')));
    // The system line is the short field sent as "os" followed by details in brackets. The field
    // has to stay within the 80 characters that feedback_body allows, or it would arrive cut.
    EXPECT_TRUE(os_line().startsWith(os_field() + QStringLiteral(" (")));
    EXPECT_LE(os_field().size(), 80);
    // A log that does not exist is no error; it gives the same text as a log without warnings.
    EXPECT_EQ(tech_details_of(test::make_temp_dir(QStringLiteral("none")) + QStringLiteral("/velmorahost.log")), head());
}

TEST(TechDetails, WhichLinesQualify) {
    QStringList lines;
    for (int n = 1; n <= 30; ++n) lines << record(n % 2 ? "WARNING" : "ERROR", QStringLiteral("problem %1").arg(n), n);
    QStringList warnings_6_to_30;
    // Thirty lines qualify and 25 are kept, so problems 1 to 5 drop out. The list counts from 0,
    // which puts problem n at n - 1.
    for (int n = 6; n <= 30; ++n) warnings_6_to_30 << lines[n - 1];

    struct Case {
        const char* name;
        QByteArray log;
        QStringList kept;
    };
    // A line qualifies by holding WARNING or ERROR with a blank on both sides, wherever it stands:
    // "x WARNING y" counts although it is no log record, and a line that starts with "WARNING:"
    // does not. Lines from the status bar are left out in spite of their level. CR, CR LF, U+2028
    // and the vertical tab each end a line.
    const Case cases[] = {
        {"only info and critical", (record("INFO", "fine") + "\n" + record("CRITICAL", "boom") + "\nWARNING: no blank before\n" +
                                    "Traceback line without a level\n")
                                       .toUtf8(),
         {}},
        {"thirty: the last 25, oldest first", lines.join(QLatin1Char('\n')).toUtf8() + "\n", warnings_6_to_30},
        {"status lines never, an INFO line holding ERROR does",
         (record("WARNING", "status: Could not play") + "\n" + record("INFO", "mpv said ERROR here") + "\n").toUtf8(),
         {record("INFO", "mpv said ERROR here")}},
        {"CR LF and other boundaries",
         (record("WARNING", "one") + "\r\n" + record("ERROR", "two") + "\r" + record("ERROR", "three") +
          QStringLiteral("\u2028") + record("ERROR", "four") + "\x0b" + "x WARNING y\r\n")
             .toUtf8(),
         {record("WARNING", "one"), record("ERROR", "two"), record("ERROR", "three"), record("ERROR", "four"),
          "x WARNING y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString got = tech_details_of(log_file(c.log));
        // Without a kept line the heading is left out too.
        if (c.kept.isEmpty())
            EXPECT_EQ(got, head());
        else
            EXPECT_EQ(got, head() + QStringLiteral("\nRecent warnings:\n") + c.kept.join(QLatin1Char('\n')));
    }
}

TEST(TechDetails, ReadsOnlyTheTailAndCutsAtWholeCharacters) {
    // The 60,000-byte window starts inside a two-byte character of a long warning line.
    QByteArray big = (record("INFO", QString(40000, QLatin1Char('x'))) + "\n").toUtf8();
    // The line has 80014 bytes, 80015 with its line break, so a window of 60000 starts 20015 bytes
    // into it. Each é takes two bytes from offset 0 on, and an odd offset is therefore the second
    // half of one.
    const QByteArray tail_line = (QString(40000, QChar(0xe9)) + QStringLiteral(" WARNING tail.")).toUtf8();
    big += tail_line + "\n";
    ASSERT_EQ((big.size() - 60000 - (big.size() - tail_line.size() - 1)) % 2, 1);  // inside a character
    const QString got = tech_details_of(log_file(big));
    const QStringList lines = got.split(QLatin1Char('\n'));
    // Two lines of the head, the heading and one warning. The long INFO line lies wholly before
    // the window.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[2], "Recent warnings:");
    // The half character at the start is decoded as U+FFFD, and what is left of the line still
    // qualifies because its level stands near the end.
    EXPECT_TRUE(lines[3].startsWith(QChar(0xfffd))) << lines[3].left(5).toStdString();

    // A summary past 4000 characters is cut inside a run of emoji: whole characters, counted as
    // one each. The padding line puts the cut there whatever the system line's length.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    QString emoji_lines;
    // These 24 lines and the padding line make 25, the most that are kept; one more would push the
    // padding out and move the cut. Together they stay well under the 60,000 bytes that are read.
    for (int n = 0; n < 24; ++n) emoji_lines += QStringLiteral(" WARNING ") + emoji.repeated(300) + "\n";
    int pad = 0;
    // An emoji line is 310 characters long with its line break, so 400 tries cover more than one
    // full round and must meet a place that fits.
    for (; pad < 400; ++pad) {
        const QList<uint> whole =
            (head() + "\nRecent warnings:\n ERROR " + QString(pad, QLatin1Char('p')) + "\n" + emoji_lines).toUcs4();
        // Counted from 0, the cut falls between 3999 and 4000. With an emoji on both sides, a
        // count by UTF-16 units would give a different length.
        if (whole.value(3998) == 0x1F600 && whole.value(3999) == 0x1F600 && whole.value(4000) == 0x1F600) break;
    }
    const QString cut = tech_details_of(log_file((" ERROR " + QString(pad, QLatin1Char('p')) + "\n" + emoji_lines).toUtf8()));
    EXPECT_EQ(cut.toUcs4().size(), 4000);
    EXPECT_TRUE(cut.isValidUtf16());
    EXPECT_TRUE(cut.endsWith(emoji + emoji));
}

TEST(TechDetails, NoNameAddressOrHomePathSurvives) {
    const QString home = QDir::homePath();
    const QString log = record("WARNING", "Could not open " + home + "/Music/Jane_Doe-Secret_Song.mp3") + "\n" +
                        record("ERROR", "singer 'Jane Doe' sent jane.doe@example.com") + "\n" +
                        record("ERROR", "title \"Secret Song\" failed") + "\n";
    const QString got = tech_details_of(log_file(log.toUtf8()));
    // The checks below would also pass on an empty summary, so this one makes sure that the lines
    // came through.
    EXPECT_TRUE(got.contains(QStringLiteral("Recent warnings:")));
    for (const char* gone : {"Jane", "Secret", "jane.doe", "example.com"}) EXPECT_FALSE(got.contains(QLatin1String(gone))) << gone;
    // A very short home folder such as "/" may turn up in any text, so its absence would prove
    // nothing.
    if (home.size() > 3) {
        EXPECT_FALSE(got.contains(home));
    }
}

// The program's own warning lines with singers' names, song titles and paths with spaces on
// several roots: neither the crash report's log excerpt nor the feedback form's details (which
// are what the form sends) keep any of them.
TEST(TechDetails, ReportAndFeedbackKeepNoNameOrPathFromTheProgramsLines) {
    const QString home = QDir::homePath();
    // Names, titles and folders hold blanks here. A scrubber that ended a path at the first blank
    // would leave the second half of a name behind, which is why both halves are looked for below.
    const QStringList lines = {
        record("WARNING", "Next song check: Zelda Quark's 'Moon River' - file not found", 1),
        record("WARNING", "Host was closed during 'Moon River' (Zelda Quark) at 1:02 - offering to resume", 2),
        record("WARNING", "Queued song not found anywhere in the library: /media/Zelda Quark/Zelda Quark & Ymir Blue - Duet.mp4", 3),
        record("WARNING", "bgm: couldn't play " + home + "/Party Music/Ymir Blue - Moon River.mp3: file not found", 4),
        record("WARNING", "Watch limit reached under /run/media/Zelda Quark", 5),
        record("ERROR", "Error in _on_play: Couldn't read D:\\Zelda Quark\\Moon River.cdg: gone", 6),
        record("WARNING", "Relocated queued song /mnt/Old Drive/Ymir Blue.zip -> /srv/New Drive/Ymir Blue.zip", 7),
    };
    const QString main_log = config::join(config::LOG_DIR(), QStringLiteral("velmorahost.log"));
    test::write_file(main_log, (lines.join('\n') + '\n').toUtf8());

    config::Settings settings(test::make_temp_dir() + QStringLiteral("/settings.json"));
    const net::crash_report::CrashReporter reporter(settings);
    // Both texts come from the same log file, so one set of checks holds for the crash report and
    // the feedback form alike.
    for (const QString& sent : {reporter.recent_log(), tech_details()}) {
        for (const char* gone : {"Zelda", "Quark", "Ymir", "Blue", "Moon", "River", "media", "Drive", "Party", "Duet"})
            EXPECT_FALSE(sent.contains(QLatin1String(gone))) << gone << "\n" << sent.toStdString();
        if (home.size() > 3) {
            EXPECT_FALSE(sent.contains(home));
        }
        // The placeholders show that the lines were kept with their meaning, such as the kind of
        // file and the reason, and not simply dropped.
        for (const char* kept : {"<singer>'s '<title>' - file not found", "library: <file.mp4>",
                                 "couldn't play <file.mp3>: file not found", "<file.zip> -> <file.zip>", "<file.cdg>: gone"})
            EXPECT_TRUE(sent.contains(QLatin1String(kept))) << kept << "\n" << sent.toStdString();
    }
}

TEST(TechDetails, TheProgramsLogOnlyNotItsOlderCopies) {
    const QString main_log = config::join(config::LOG_DIR(), QStringLiteral("velmorahost.log"));
    // The folder is shared with other tests, and a log left there by one of them would hide
    // whether the older copy is read.
    QFile::remove(main_log);
    test::write_file(main_log + QStringLiteral(".1"), (record("ERROR", "old") + "\n").toUtf8());
    EXPECT_EQ(tech_details(), head());
    test::write_file(main_log, (record("ERROR", "new") + "\n").toUtf8());
    EXPECT_EQ(tech_details(), head() + QStringLiteral("\nRecent warnings:\n") + record("ERROR", "new"));
}

TEST(FeedbackBody, FieldsInOrderTrimmedAndCut) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // Trimming comes before the cut, so the blanks in front do not use up any of the 4000
    // characters: 3999 letters and the first emoji fit, and the second emoji is dropped.
    const QString message = QStringLiteral("  \n") + QString(3999, QLatin1Char('m')) + emoji + emoji + QStringLiteral(" \t");
    const Json body = feedback_body("problem", "Songbook", message, "  host@example.com ", QString(90, QLatin1Char('o')),
                                    "tech text");
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"kind", "topic", "message", "email", "os", "tech"}));
    const QString sent = json::to_qstring(body["message"]);
    EXPECT_EQ(sent, QString(3999, QLatin1Char('m')) + emoji);
    EXPECT_EQ(body["email"], "host@example.com");
    EXPECT_EQ(body["os"], std::string(80, 'o'));
    EXPECT_EQ(body["tech"], "tech text");
    EXPECT_NO_THROW(json::dumps(body));
}

TEST(FeedbackMail, LinkCarriesOnlySubjectAndBody) {
    EXPECT_TRUE(mail_link("General", "hi").toString(QUrl::FullyEncoded).contains("subject=Host%20feedback%20%28General%29&body=hi"));
    struct Case {
        QString body;
        QByteArray encoded;
    };
    // In a mail link, an & in the text would start a new field, a # would end the query, and a +
    // may be read as a blank, so all of them are encoded. The slash and the marks _ ~ . - can stay
    // as they are.
    const Case cases[] = {
        {"a&cc=boss@example.com", "a%26cc%3Dboss%40example.com"},
        {"cut #here % 100", "cut%20%23here%20%25%20100"},
        {QStringLiteral("caf\u00e9\nline/two_~.-"), "caf%C3%A9%0Aline/two_~.-"},
        {"?body=x+y", "%3Fbody%3Dx%2By"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        const QUrl link = mail_link("Background Music (beta)", c.body);
        ASSERT_TRUE(link.isValid());
        EXPECT_EQ(link.scheme(), "mailto");
        EXPECT_EQ(link.path(), SUPPORT);
        EXPECT_TRUE(link.toEncoded().endsWith("&body=" + c.encoded)) << link.toEncoded().toStdString();
        const QUrlQuery q(link);
        // Two fields and no more: the "&cc=" typed into the first body must not become a
        // recipient.
        EXPECT_EQ(q.queryItems().size(), 2);
        EXPECT_EQ(q.queryItemValue("subject", QUrl::FullyDecoded), "Host feedback (Background Music (beta))");
        EXPECT_EQ(q.queryItemValue("body", QUrl::FullyDecoded), c.body);
    }
}

TEST(FeedbackMail, TextIsMessageThenSummaryCutTo1800) {
    EXPECT_EQ(mail_text("  hello \n", false, "ignored"), "hello");
    EXPECT_EQ(mail_text("hello", true, "Velmora Host 1.5.90"), "hello\n\n---\nVelmora Host 1.5.90");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString long_text = mail_text(emoji.repeated(1000), true, QString(5000, QLatin1Char('t')));
    EXPECT_EQ(long_text.toUcs4().size(), 1800);
    // The limit counts code points over the whole text: 1000 emoji and 6 characters of separator
    // leave 794 of the 1800 for the summary. The message comes first, so the summary is what gives
    // way.
    EXPECT_EQ(long_text, emoji.repeated(1000) + QStringLiteral("\n\n---\n") + QString(794, QLatin1Char('t')));
}

TEST(FeedbackNote, ServiceTextIsShownAsWritten) {
    // The note is shown as rich text, so the service's markup has to be escaped; the mail link
    // that the note adds itself is the only live one.
    EXPECT_EQ(failure_note("<b>down</b> & <a href='x'>out</a>"),
              "It didn't go through (&lt;b&gt;down&lt;/b&gt; &amp; &lt;a href='x'&gt;out&lt;/a&gt;). You can "
              "try again, or <a href='mail'>send it by email instead</a>.");
}
}  // namespace VELMORA_UNITY_ID

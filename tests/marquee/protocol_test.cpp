// The marquee helper's wire format: lines cut from a byte stream, the pure-ASCII line written
// for any text, the truth of a member, the full state and the helper's command line.

#include "velmora/marquee/protocol.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using marquee::Json;

// The result of take_line is optional, so "no whole line yet" and "an empty line" stay two
// different answers. Bytes after the last line feed are kept and joined to whatever the next
// append brings.
TEST(MarqueeWire, LinesAreHandedOutOnlyWhenTheirLineFeedHasArrived) {
    marquee::LineBuffer buf;
    buf.append("{\"text\": \"Ann");
    EXPECT_FALSE(buf.take_line());
    // One chunk ends the first line, holds the whole second and begins a third, since reads from a
    // stream need not stop at line ends.
    buf.append("\"}\n{\"on\": true}\n{\"fi");
    EXPECT_EQ(buf.take_line(), QByteArray("{\"text\": \"Ann\"}"));
    EXPECT_EQ(buf.take_line(), QByteArray("{\"on\": true}"));
    EXPECT_FALSE(buf.take_line());
    EXPECT_EQ(buf.pending(), QByteArray("{\"fi"));
    buf.append("t\": true}\n\n");
    EXPECT_EQ(buf.take_line(), QByteArray("{\"fit\": true}"));
    EXPECT_EQ(buf.take_line(), QByteArray());  // an empty line is a line (that will not parse)
    EXPECT_FALSE(buf.take_line());
    EXPECT_FALSE(marquee::parse_line(QByteArray()));
}

TEST(MarqueeWire, AnyTextTravelsAsOnePureAsciiLine) {
    const QString text = QStringLiteral("Now: \"Zo\u00eb\" \\ Bj\u00f6rk\nUp next: \u738b\u83f2 \U0001F3A4\ttab\r");
    const QByteArray line = marquee::encode(marquee::full_state(text, QStringLiteral("#000000"), QStringLiteral("#ffd54f"), 2.0, true));
    ASSERT_TRUE(line.endsWith('\n'));
    // A raw line feed from the text would cut the message in two at the reader, so the single one
    // allowed is the terminator.
    EXPECT_EQ(line.count('\n'), 1);
    for (char c : line) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7e)) << int(c);
    EXPECT_TRUE(line.startsWith("{\"text\": \"Now: \\\"Zo\\u00eb\\\" \\\\ Bj\\u00f6rk\\nUp next: \\u738b\\u83f2 \\ud83c\\udfa4\\ttab\\r\", "))
        << line.toStdString();
    EXPECT_TRUE(line.endsWith("\"bg\": \"#000000\", \"fg\": \"#ffd54f\", \"speed\": 2.0, \"on\": true, \"fit\": true}\n"))
        << line.toStdString();

    // The terminator comes off first, because take_line hands out lines without it.
    const std::optional<Json> back = marquee::parse_line(line.chopped(1));
    ASSERT_TRUE(back);
    EXPECT_EQ(QString::fromStdString(back->at("text").get<std::string>()), text);
    // Unescaped UTF-8 is read as well.
    const std::optional<Json> raw = marquee::parse_line(QStringLiteral("{\"text\": \"Zo\u00eb\"}").toUtf8());
    ASSERT_TRUE(raw);
    EXPECT_EQ(QString::fromStdString(raw->at("text").get<std::string>()), QStringLiteral("Zo\u00eb"));
    // Lines that are not JSON, or not UTF-8, give nothing (and no exception).
    for (const QByteArray& bad : {QByteArray("{\"text\": "), QByteArray("ready"), QByteArray("{\"text\": \"\xff\"}"),
                                  QByteArray(200, '[')})
        EXPECT_FALSE(marquee::parse_line(bad)) << bad.toStdString();
}

TEST(MarqueeWire, TruthOfAMember) {
    struct Case {
        const char* json;
        bool truth;
    };
    // Numbers are false only at zero; strings and containers only when empty. So "no" is true, and
    // [0] is true although its one element is not.
    for (const Case& c : {Case{"true", true}, Case{"false", false}, Case{"null", false}, Case{"1", true}, Case{"-3", true},
                          Case{"0", false}, Case{"0.0", false}, Case{"0.5", true}, Case{"\"\"", false}, Case{"\"no\"", true},
                          Case{"[]", false}, Case{"[0]", true}, Case{"{}", false}, Case{"{\"a\": 0}", true}}) {
        const Json v = Json::parse(c.json);
        EXPECT_EQ(marquee::member_true(Json{{"ready", v}}, "ready"), c.truth) << c.json;
    }
    // An absent member, or a value that is not an object, counts as false and does not throw.
    EXPECT_FALSE(marquee::member_true(Json{{"fail", "x"}}, "ready"));
    EXPECT_FALSE(marquee::member_true(Json::array({1}), "ready"));
}

TEST(MarqueeWire, HelperCommandLine) {
    struct Case {
        QStringList argv;
        bool ok;
        QString server;
        long long window;
    };
    const QString m = marquee::FLAG;
    // The flag may stand at any of these positions; the two arguments after it are the server and
    // the window, and later ones are ignored. A window of 0 is valid, while "12.5" is refused
    // whole and not cut to 12.
    for (const Case& c : {Case{{"velmorahost", m, "vlmh-marquee-1-ab", "4194307"}, true, "vlmh-marquee-1-ab", 4194307},
                          Case{{"velmorahost", m, "s", "12", "extra", "--marquee"}, true, "s", 12},
                          Case{{"python", "main", m, "s", "0"}, true, "s", 0},
                          Case{{"velmorahost", m}, false, {}, 0},
                          Case{{"velmorahost", m, "s"}, false, {}, 0},
                          Case{{"velmorahost", m, "s", "abc"}, false, {}, 0},
                          Case{{"velmorahost", m, "s", "12.5"}, false, {}, 0},
                          Case{{"velmorahost", "--marqee", "s", "12"}, false, {}, 0}}) {
        const auto got = marquee::parse_helper_args(c.argv);
        ASSERT_EQ(bool(got), c.ok) << c.argv.join(' ').toStdString();
        if (!got) continue;
        EXPECT_EQ(got->server, c.server);
        EXPECT_EQ(got->window, c.window);
    }
    // Both names are made from the same number, so the eight hex digits alone must keep them
    // apart.
    const QString a = marquee::new_server_name(4321);
    const QString b = marquee::new_server_name(4321);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^vlmh-marquee-4321-[0-9a-f]{8}$")).match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
}
}  // namespace VELMORA_UNITY_ID

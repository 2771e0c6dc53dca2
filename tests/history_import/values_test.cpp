/*
 * Checks how raw values from a history file become dates, whole numbers and tempo percentages. The
 * tests walk tables of inputs and expected results, with txt turning literals into text values,
 * alongside values that are absent or already typed. Unreadable input doesn't throw in these
 * cases: a date comes back as no value, an integer as the caller's fallback and a tempo as 100. No
 * state is shared between cases.
 */
#include "velmora/history_import/values.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <limits>

namespace VELMORA_UNITY_ID {
using namespace velmora::history_import;

namespace {

Value txt(const char* s) { return Value(QString::fromUtf8(s)); }

struct DateCase {
    const char* text;
    const char* want;  // nullptr: no time
};

// Accepted forms are strict about their parts: "3/9/24 9:05:00 PM" is read while "3/9/24 9:05 PM"
// is not, and "March 9, 2024" is read while "Mar 9, 2024" is not. A fraction of a second is
// dropped, but seven digits of it make the text unreadable. Two-digit years turn at 69: 69 gives
// 1969 and 68 gives 2068.
TEST(ParseDate, EveryFormatAndItsEdges) {
    // The no-break space case is split into several literals because a hex escape takes every hex
    // digit after it, so the 9 of 9:05 would join \xa0.
    const DateCase cases[] = {
        // one example per accepted form, in the order they are tried
        {"2024-03-09 21:05:00", "2024-03-09 21:05:00"},
        {"2024-03-09 21:05", "2024-03-09 21:05:00"},
        {"2024/03/09 21:05", "2024-03-09 21:05:00"},
        {"2024-03-09", "2024-03-09 00:00:00"},
        {"3/9/2024 9:05:00 PM", "2024-03-09 21:05:00"},
        {"3/9/2024 9:05 PM", "2024-03-09 21:05:00"},
        {"03/09/2024 21:05:00", "2024-03-09 21:05:00"},
        {"03/09/2024 21:05", "2024-03-09 21:05:00"},
        {"3/9/2024", "2024-03-09 00:00:00"},
        {"3/9/24 9:05:00 PM", "2024-03-09 21:05:00"},
        {"3/9/24 21:05:00", "2024-03-09 21:05:00"},
        {"3/9/24 21:05", "2024-03-09 21:05:00"},
        {"3/9/24", "2024-03-09 00:00:00"},
        {"9.3.2024 21:05:00", "2024-03-09 21:05:00"},
        {"09.03.2024", "2024-03-09 00:00:00"},
        {"2024/03/09 21:05:30", "2024-03-09 21:05:30"},  // not the form without seconds
        {"2024/03/09", "2024-03-09 00:00:00"},
        {"2024-03-09T21:05:00", "2024-03-09 21:05:00"},
        {"2024-03-09t21:05:00", "2024-03-09 21:05:00"},
        {"2024-03-09 21:05:00.250", "2024-03-09 21:05:00"},
        {"Mar 9 2024", "2024-03-09 00:00:00"},
        {"March 9, 2024", "2024-03-09 00:00:00"},
        {"MARCH 9, 2024", "2024-03-09 00:00:00"},
        // whitespace trimmed and squeezed, information separators and no-break space included
        {"  3/9/2024   9:05 PM \t", "2024-03-09 21:05:00"},
        {"3/9/2024\xc2\xa0" "9:05\x1f" "PM", "2024-03-09 21:05:00"},
        // month first with slashes, day first with dots
        {"01/02/2024", "2024-01-02 00:00:00"},
        {"13/02/2024", nullptr},
        {"13.02.2024", "2024-02-13 00:00:00"},
        // AM/PM
        {"3/9/24 9:05 PM", nullptr},
        {"3/9/24 9:05:00 pm", "2024-03-09 21:05:00"},
        {"1/1/2024 12:30 AM", "2024-01-01 00:30:00"},
        {"1/1/2024 12:30 PM", "2024-01-01 12:30:00"},
        {"1/1/2024 13:30 PM", nullptr},
        // two-digit year pivot
        {"12/31/69", "1969-12-31 00:00:00"},
        {"12/31/68", "2068-12-31 00:00:00"},
        {"12/31/024", nullptr},
        // impossible dates and times
        {"2/30/2024", nullptr},
        {"2/29/2024", "2024-02-29 00:00:00"},
        {"2/29/2023", nullptr},
        {"4/31/2024", nullptr},
        {"2024-03-09 21:05:60", nullptr},
        {"2024-03-09 24:00", nullptr},
        {"0/9/2024", nullptr},
        // whole text used
        {"2024-03-09T21:05:00Z", nullptr},
        {"2024-03-09 21:05:00.1234567", nullptr},
        {"2024-03-09x", nullptr},
        {"24-03-09", nullptr},
        {"Mar 9, 2024", nullptr},
        {"Sept 9 2024", nullptr},
        // nothing readable
        {"", nullptr},
        {"   ", nullptr},
        {"45123.5", nullptr},
        {"yesterday", nullptr},
    };
    for (const auto& c : cases) {
        const auto got = parse_date(txt(c.text));
        if (c.want) {
            EXPECT_EQ(got, std::optional<QString>(QString::fromUtf8(c.want))) << c.text;
        } else {
            EXPECT_EQ(got, std::nullopt) << c.text;
        }
    }
}

TEST(ParseDate, ValuesThatAreNotText) {
    // 999 milliseconds show that the fraction is cut and not rounded, which would give 21:05:08.
    const QDateTime with_micro(QDate(2024, 3, 9), QTime(21, 5, 7, 999));
    EXPECT_EQ(parse_date(Value(with_micro)), QStringLiteral("2024-03-09 21:05:07"));
    EXPECT_EQ(parse_date(Value()), std::nullopt);
    EXPECT_EQ(parse_date(Value(45123.5)), std::nullopt);
    EXPECT_EQ(parse_date(Value(int64_t{2024})), std::nullopt);
    EXPECT_EQ(parse_date(Value(QString())), std::nullopt);
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Plus signs are dropped wherever
// they stand, so "1+2" reads as 12 and "+ 4" as 4, while "- 3" fails because its minus stays apart
// from the digit. "1e999" is too large for a double and yields the fallback, but "1e30" is finite
// and is held at the largest int64_t.
TEST(ParseInt, ForgivingNumbersAndTheFallback) {
    struct Case {
        Value v;
        int64_t want;
    };
    const Case cases[] = {
        {txt("  +3  "), 3},   {txt("1+2"), 12},     {txt("2.5"), 2},      {txt("3.5"), 4},     {txt("0.5"), 0},
        {txt("1.5"), 2},      {txt("-2.5"), -2},    {txt("-0.5"), 0},     {txt("1e2"), 100},   {txt("1E+2"), 100},
        {txt(".5"), 0},       {txt("5."), 5},       {txt("-7"), -7},      {txt("+ 4"), 4},     {txt("1,5"), 99},
        {txt("inf"), 99},     {txt("nan"), 99},     {txt("1e999"), 99},   {txt("abc"), 99},    {txt(""), 99},
        {txt("+"), 99},       {txt("."), 99},       {txt("1e"), 99},      {txt("- 3"), 99},    {txt("1_000"), 99},
        {Value(), 99},        {Value(2.0), 2},      {Value(-2.5), -2},    {Value(int64_t{7}), 7},
        {txt("1e-999"), 0},   {txt("1e30"), std::numeric_limits<int64_t>::max()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_int(c.v, 99), c.want) << value_text(c.v).value_or(QStringLiteral("<absent>")).toStdString();
    }
    // the fallback comes back unchanged, whatever it is
    EXPECT_EQ(parse_int(Value(), -12345678901), -12345678901);
    EXPECT_EQ(parse_int(txt("x")), 0);
}

// With is_offset the number is added to 100; without it, numbers up to 50 are taken as changes and
// larger ones as percentages, so "50" gives 150 but "51" gives 51. A percent sign overrides
// is_offset, as "95%" gives 95 either way. Results are held between 50 and 150 ("-60" makes 40,
// then 50), except that a result of 0 counts as normal speed: "-100" as an offset gives 100, "-99"
// gives 50.
TEST(TempoPercent, PercentagesAndChangesFromNormalSpeed) {
    struct Case {
        const char* text;
        bool is_offset;
        int want;
    };
    const Case cases[] = {
        {"", false, 100},   {"", true, 100},     {"95", false, 95},   {"95%", false, 95},  {"95%", true, 95},
        {"-2", false, 98},  {"+5", false, 105},  {"50", false, 150},  {"51", false, 51},   {"-60", false, 50},
        {"95", true, 150},  {"200", false, 150}, {"0%", false, 100},  {"0%", true, 100},   {"-100", true, 100},
        {"-99", true, 50},  {"1.5", false, 102}, {"fast", false, 100}, {"fast", true, 100}, {"95%%", false, 95},
        {"95 %", false, 95}, {"-50", false, 50}, {"1e30", false, 150},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_tempo_percent(txt(c.text), c.is_offset), c.want) << c.text << " offset " << c.is_offset;
    }
    EXPECT_EQ(_tempo_percent(Value(), false), 100);
    EXPECT_EQ(_tempo_percent(Value(95.0), false), 95);
}

}  // namespace
}  // namespace VELMORA_UNITY_ID

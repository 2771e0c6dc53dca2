/*
 * Checks the functions behind the history and column mapping dialogs without opening a window.
 * Values go in and texts, sort keys, sizes or widths come out, so each test is a set of inputs
 * with the exact results expected. The cell texts and their sort keys are checked side by side,
 * because the table shows the one and orders by the other. The exact strings and pixel numbers are
 * part of what is tested: changing a format or a limit means changing them here too.
 */
#include "velmora/ui/dialogs/history_logic.h"

#include "velmora/config/defaults.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace VELMORA_UNITY_ID {
using namespace velmora::ui::dialogs;
using velmora::db::HistorySong;
using velmora::json::Json;

TEST(HistoryLogic, SummaryEscapesTheNameAndShowsTheWholeLastTime) {
    // A last time that is absent and one that is an empty string, as in the next check, both leave
    // out the "last sang" part.
    EXPECT_EQ(history_summary(QStringLiteral("Ann"), 0, 0, std::nullopt), "<b>Ann</b> - 0 different songs, 0 performances");
    EXPECT_EQ(history_summary(QStringLiteral("Ann"), 5, 12, QStringLiteral("")),
              "<b>Ann</b> - 5 different songs, 12 performances");
    // Only <, > and & are replaced; double quotes stay as they are.
    EXPECT_EQ(history_summary(QStringLiteral("<i>Jo & \"Kim\"</i>"), 5, 12, QStringLiteral("2024-05-01 21:33:07")),
              "<b>&lt;i&gt;Jo &amp; \"Kim\"&lt;/i&gt;</b> - 5 different songs, 12 performances, last sang "
              "2024-05-01 21:33:07");
    // The & of something that already looks escaped is escaped again, so the name shows exactly as
    // it was typed.
    EXPECT_EQ(_esc_html(QStringLiteral("&lt;")), "&amp;lt;");
}

TEST(HistoryLogic, CellsOfASong) {
    struct Case {
        std::optional<QString> artist, title, last;
        int key, tempo;
        qint64 times;
        QStringList texts;
    };
    // The first case trims the spaces around the artist and cuts the seconds from the time. The
    // second has no texts at all, and its tempo of 0 reads as 100%. The third shows that a time
    // without seconds stays whole.
    const Case cases[] = {
        {QStringLiteral("  Copper Lanterns "), QStringLiteral("Don't Wait Up"), QStringLiteral("2024-05-01 21:33:07"), 0,
         100, 3, {"Copper Lanterns", "Don't Wait Up", "2024-05-01 21:33", "3", "0", "100%"}},
        {std::nullopt, std::nullopt, std::nullopt, 2, 0, 1, {"", "", "", "1", "+2", "100%"}},
        {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("2024-05-01 21:33"), -3, 95, 12,
         {"A", "B", "2024-05-01 21:33", "12", "-3", "95%"}},
    };
    for (const Case& c : cases) {
        HistorySong s;
        // Assigned only when present, so the second case runs on the defaults of HistorySong.
        if (c.artist) s.artist = *c.artist;
        if (c.title) s.title = *c.title;
        if (c.last) s.last_sung = *c.last;
        s.key = c.key;
        s.tempo = c.tempo;
        s.times = c.times;
        const auto cells = history_cells(s);
        QStringList texts;
        for (const auto& cell : cells) texts << cell.text;
        EXPECT_EQ(texts, c.texts);
        // The sort values are real values: the whole time, numbers, and (empty, folded) pairs.
        EXPECT_EQ(std::get<QString>(cells[2].key), c.last.value_or(QString()));
        EXPECT_EQ(std::get<qint64>(cells[3].key), c.times);
        EXPECT_EQ(std::get<qint64>(cells[4].key), c.key);
        // The key follows the text shown: a tempo of 0 sorts as 100, not below all others.
        EXPECT_EQ(std::get<qint64>(cells[5].key), c.tempo == 0 ? 100 : c.tempo);
        // The flag is true for an empty name, and false sorts before true, which puts empty names
        // last.
        const auto artist = std::get<std::pair<bool, QString>>(cells[0].key);
        EXPECT_EQ(artist.first, texts[0].isEmpty());
    }
    HistorySong folded;
    folded.artist = QStringLiteral("STRASSE Straße");
    // This is case folding, not lower-casing: lower case would keep the ß, while folding makes it
    // "ss", so both spellings sort alike.
    const auto folded_key = std::get<std::pair<bool, QString>>(history_cells(folded)[0].key);
    EXPECT_EQ(folded_key.second, "strasse strasse");
}

TEST(HistoryLogic, SortOrder) {
    // The result is given as sort_text() writes it. A pair becomes its flag as 0 or 1 followed by
    // the name, so "1" below is the empty name.
    auto sorted = [](QList<SortKey> keys) {
        std::stable_sort(keys.begin(), keys.end(), sort_less);
        QStringList out;
        for (const SortKey& k : keys) out << sort_text(k);
        return out;
    };
    // Numbers by value, not by text.
    EXPECT_EQ(sorted({qint64(10), qint64(9), qint64(-3), qint64(0), qint64(2)}), QStringList({"-3", "0", "2", "9", "10"}));
    // A number against a text compares as texts: "5" before "abc", "10" before "9x".
    EXPECT_TRUE(sort_less(qint64(5), QStringLiteral("abc")));
    EXPECT_FALSE(sort_less(QStringLiteral("abc"), qint64(5)));
    EXPECT_TRUE(sort_less(qint64(10), QStringLiteral("9x")));
    // Empty names after every named one.
    using P = std::pair<bool, QString>;
    EXPECT_EQ(sorted({P{true, ""}, P{false, "zed"}, P{false, "abba"}}), QStringList({"0abba", "0zed", "1"}));
    // Code points, not UTF-16 units: U+1F3A4 comes after U+FFFD; a start of a text first.
    const QString mic = QString::fromUcs4(U"\U0001F3A4");
    // In UTF-16 the microphone starts with the unit D83C, which is below FFFD, so comparing units
    // would give the opposite order.
    EXPECT_TRUE(sort_less(QString(QChar(0xFFFD)), mic));
    EXPECT_FALSE(sort_less(mic, QString(QChar(0xFFFD))));
    EXPECT_TRUE(sort_less(QStringLiteral("ab"), QStringLiteral("abc")));
    // Equal values are not less in either direction, none included.
    EXPECT_FALSE(sort_less(qint64(3), qint64(3)));
    // std::stable_sort needs this: a comparison that calls equal values less breaks its
    // precondition.
    EXPECT_FALSE(sort_less(SortKey{}, SortKey{}));
    EXPECT_TRUE(sort_less(SortKey{}, qint64(1)));
}

TEST(HistoryLogic, CutsCountCodePoints) {
    const QString mic = QString::fromUcs4(U"\U0001F3A4");
    // Each microphone takes two UTF-16 units, so these 3 code points are 5 units. Cutting at 3
    // units would split the second one in half.
    EXPECT_EQ(left_code_points(mic + mic + QStringLiteral("abc"), 3), mic + mic + QStringLiteral("a"));
    EXPECT_EQ(left_code_points(QStringLiteral("short"), 40), "short");
    EXPECT_EQ(column_choice_text(QStringLiteral("Title"), QString(60, QLatin1Char('x'))),
              QStringLiteral("Title   e.g. ") + QString(40, QLatin1Char('x')));
    // 39 letters and one microphone make the 40 code points allowed, although they are 41 units.
    EXPECT_EQ(column_choice_text(QStringLiteral("Title"), QString(39, QLatin1Char('x')) + mic + mic),
              QStringLiteral("Title   e.g. ") + QString(39, QLatin1Char('x')) + mic);
}

TEST(HistoryLogic, DialogSize) {
    // 1000 x 700 gives 94% of the width and 90% of the height. Here 94% would be 1203, so the
    // width stops at 1190, while the height is still 90% of 680. Without a known screen size the
    // two upper limits are used.
    EXPECT_EQ(history_dialog_size(QSize(1280, 680)), QSize(1190, 612));
    EXPECT_EQ(history_dialog_size(QSize(1920, 1040)), QSize(1190, 715));
    EXPECT_EQ(history_dialog_size(QSize(1000, 700)), QSize(940, 630));
    EXPECT_EQ(history_dialog_size(std::nullopt), QSize(1190, 715));
}

// The stored size as the dialog applies it: the setting's reading, within 12 to 36 pixels.
TEST(HistoryLogic, StoredTextSize) {
    // Numbers and texts holding a number are both read, and fractions are cut: 18.7 gives 18.
    // Null, true, an array or other text gives the default of 20, while a readable size out of
    // range goes to the nearer limit: "1e3" is 1000 and becomes 36.
    const std::pair<Json, int> cases[] = {
        {18, 18},   {"18", 18},     {" 18 ", 18}, {"abc", 20}, {50, 36},  {5, 12},   {18.7, 18},
        {"18.5", 18}, {nullptr, 20}, {Json::array({18}), 20},   {true, 20}, {-40.9, 12}, {"1e3", 36},
        {"", 20},   {1e300, 36},    {"99999999999999999999", 36},
    };
    for (const auto& [stored, px] : cases) {
        SCOPED_TRACE(stored.dump());
        EXPECT_EQ(velmora::config::read_setting(velmora::config::setting::HistoryFontPx, &stored), px);
        EXPECT_EQ(clamp_font_px(px), px);
    }
    EXPECT_EQ(clamp_font_px(50), 36);
    EXPECT_EQ(clamp_font_px(-3), 12);
    // A size that can't be read falls back to the one a host sees before choosing any.
    EXPECT_EQ(DEFAULT_FONT_PX, velmora::config::STATE_DEFAULTS()["history_font_px"]);
}

TEST(HistoryLogic, SizesAndStyles) {
    // The heights equal 1.7 times the size with the fraction cut off, not rounded: 14 gives 23.8
    // and so 23.
    const std::pair<int, int> rows[] = {{12, 20}, {14, 23}, {20, 34}, {36, 61}};
    for (auto [px, h] : rows) EXPECT_EQ(history_row_height(px), h) << px;
    EXPECT_EQ(history_table_style(20), "QTableWidget { font-size: 20px; } QHeaderView::section { font-size: 20px; "
                                       "font-weight: bold; padding: 4px 8px; }");
    // The search box does not follow the table by a fixed difference: 20 gives 18, but 12 gives
    // 14.
    EXPECT_EQ(history_search_style(12), "QLineEdit { font-size: 14px; padding: 6px; }");
    EXPECT_EQ(history_search_style(20), "QLineEdit { font-size: 18px; padding: 6px; }");
}

TEST(HistoryLogic, ColumnWidths) {
    // A viewport of 1100, a widest artist of 300, short columns of 150, 60, 60 and 70.
    ColumnMeasure m{1100, 300, {128, 38, 38, 48}, {10, 10, 10, 10}};
    // The artist is held to 18% of 1100, which is 198. The short columns are their samples plus
    // 22, as in 128 + 22 = 150. The title gets the rest: 1100 - 198 - 150 - 60 - 60 - 70 - 2 =
    // 560.
    EXPECT_EQ(history_column_widths(m), (std::array<int, 6>{198, 560, 150, 60, 60, 70}));
    // A narrow artist keeps its width; a wide header wins over its sample.
    m = {1100, 90, {128, 38, 38, 48}, {10, 40, 10, 10}};
    // The header of 40 needs 40 + 48 = 88, more than the 38 + 22 = 60 of its sample.
    EXPECT_EQ(history_column_widths(m), (std::array<int, 6>{90, 1100 - 90 - 150 - 88 - 60 - 70 - 2, 150, 88, 60, 70}));
    // A viewport of 0 counts as 1000, one of 400 as 600: artist at most 108, title at least 160.
    m = {0, 900, {128, 38, 38, 48}, {0, 0, 0, 0}};
    EXPECT_EQ(history_column_widths(m)[0], 180);
    m = {400, 900, {328, 38, 38, 48}, {0, 0, 0, 0}};
    const auto narrow = history_column_widths(m);
    EXPECT_EQ(narrow[0], 108);
    // The other columns already take more than the 600 there is, so the lower bounds decide, and
    // the largest of them is one pixel more than "Last sung".
    EXPECT_EQ(narrow[1], 351);  // wider than "Last sung" (350)
    m = {400, 900, {128, 38, 38, 48}, {0, 0, 0, 0}};
    // What is left is 600 - 108 - 150 - 60 - 60 - 70 - 2 = 150, below the minimum of 160.
    EXPECT_EQ(history_column_widths(m)[1], 160);
}

TEST(HistoryLogic, SearchWordsAndMatchLabel) {
    // The searched text is already in lower case and without its apostrophe, so the typed words
    // must be brought to the same form: "don't" has to become "dont" to be found.
    const QString hay = QStringLiteral("copper lanterns dont wait up");
    struct Case {
        const char* typed;
        bool hit;
        int words;
    };
    const Case cases[] = {{"wait COPPER", true, 2}, {"don't", true, 1}, {"dont", true, 1}, {"lant", true, 1},
                          {"!!!", true, 0},         {"", true, 0},      {"wait blue", false, 2}};
    for (const Case& c : cases) {
        const QStringList words = search_words(QString::fromUtf8(c.typed));
        EXPECT_EQ(words.size(), c.words) << c.typed;
        // Every word must occur somewhere in the text, so "wait blue" fails on "blue". An empty
        // word list matches every row.
        EXPECT_EQ(row_matches(hay, words), c.hit) << c.typed;
    }
    // The first number is how many words were typed. With none there is no filter, so the label
    // stays empty even though 7 rows are shown.
    EXPECT_EQ(match_label_text(0, 7), "");
    EXPECT_EQ(match_label_text(1, 1), "  -  1 match");
    EXPECT_EQ(match_label_text(2, 0), "  -  0 matches");
    EXPECT_EQ(match_label_text(1, 7), "  -  7 matches");
}

TEST(HistoryLogic, ColumnMapperTexts) {
    EXPECT_TRUE(found_rows_text(1234).startsWith("Found 1,234 rows. Check that each item"));
    const QList<QStringList> rows = {{"Ann", "Song"}, {"Bo", "Other", "Extra"}};
    EXPECT_EQ(column_sample(rows, 1), "Song");
    // Later rows are not tried: "Extra" in the second row is not used as the sample.
    EXPECT_EQ(column_sample(rows, 2), "");  // the first row is short: no sample
    EXPECT_EQ(column_sample({}, 0), "");
    using M = QMap<QString, std::optional<int>>;
    EXPECT_TRUE(mapping_complete(M{{"singer", 0}, {"path", 3}}));
    // Two fields may share one column; what counts is that both have one.
    EXPECT_TRUE(mapping_complete(M{{"singer", 0}, {"title", 0}}));
    EXPECT_FALSE(mapping_complete(M{{"title", 1}}));
    // Besides the singer a title or a path is required, and an artist does not stand in for them.
    EXPECT_FALSE(mapping_complete(M{{"singer", 0}, {"artist", 2}}));
    EXPECT_EQ(delete_singers_question(3), "Permanently delete 3 singer(s) and all their history?");
}
}  // namespace VELMORA_UNITY_ID

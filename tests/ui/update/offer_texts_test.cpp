/*
 * Checks the HTML of the update offer and the figures of its download progress, all from plain
 * values without a window. Names and notes must come out escaped, and odd JSON must give empty
 * text instead of an error.
 */
#include "velmora/ui/update/offer_texts.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora::ui::dialogs;
using velmora::json::Json;

TEST(UpdateOfferTexts, HeadingAndNotes) {
    EXPECT_EQ(update_heading(QStringLiteral("2.0 <beta> & more"), QStringLiteral("1.5")),
              "<h3>Velmora Host 2.0 &lt;beta&gt; &amp; more is available</h3>You have version 1.5.");
    // A null name becomes empty text, which leaves two spaces in a row in the heading.
    EXPECT_EQ(update_heading(json_text(nullptr), QStringLiteral("1.5")), "<h3>Velmora Host  is available</h3>You have version 1.5.");
    EXPECT_EQ(json_text(2), "2");
    EXPECT_EQ(update_notes(nullptr), "");
    EXPECT_EQ(update_notes(Json::array()), "");
    EXPECT_EQ(update_notes("not a list"), "");
    EXPECT_EQ(update_notes(Json::array({"<b>bold</b>", "a & b"})),
              "<b>What's new:</b><ul><li>&lt;b&gt;bold&lt;/b&gt;</li><li>a &amp; b</li></ul>");
    Json fifteen = Json::array();
    for (int i = 1; i <= 15; ++i) fifteen.push_back("note " + std::to_string(i));
    const QString notes = update_notes(fifteen);
    EXPECT_EQ(notes.count(QStringLiteral("<li>")), 12);
    // The "<" is the start of the closing tag, so the twelfth note must be there whole, as the
    // last one kept.
    EXPECT_TRUE(notes.contains("note 12<"));
    EXPECT_FALSE(notes.contains("note 13"));
}

TEST(UpdateOfferTexts, DownloadProgress) {
    EXPECT_FALSE(download_progress(1000, 0).has_value());
    struct Case {
        qint64 done, total;
        int bar;
        const char* msg;
    };
    // The bar runs to 1000 and an MB is 1048576 bytes: 3670016 of 83886080 is 43.75 thousandths,
    // cut to 43.
    const Case cases[] = {
        {2621440, 83886080, 31, "Downloading the update... 2 of 80 MB"},   // 2.5 goes to the even 2
        {3670016, 83886080, 43, "Downloading the update... 4 of 80 MB"},   // 3.5 goes to 4
        {999, 1000, 999, "Downloading the update... 0 of 0 MB"},           // the bar cuts, never rounds up
        {83886080, 83886080, 1000, "Downloading the update... 80 of 80 MB"},
    };
    for (const Case& c : cases) {
        const auto p = download_progress(c.done, c.total);
        // Stops the test here on an empty result, since the lines below dereference it.
        ASSERT_TRUE(p);
        EXPECT_EQ(p->bar, c.bar);
        EXPECT_EQ(p->message, c.msg);
    }
}
}  // namespace VELMORA_UNITY_ID

/*
 * Checks how a request for a key change, such as "down 2", is found in text and moved into the
 * note. find_key returns the signed number of half steps with the words that asked for it, and has
 * a loose mode and a strict one that accepts fewer wordings. move_key_to_note shows the strict
 * behaviour on song text, key_out_of_name the loose one on singer names. Both leave text and note
 * alone when the note already holds a key.
 */
#include "velmora/requests/keys.h"

#include "tests/support/gtest_qt.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using requests::find_key;

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// find_key in both modes: each case gives the non-strict and the strict answer.
TEST(KeyChanges, FoundInBothModes) {
    // An amount of 0 with empty words means that no key was found.
    struct Case {
        const char* text;
        int loose;
        const char* loose_words;
        int strict;
        const char* strict_words;
    };
    const Case cases[] = {
        // Clear forms read in song names too.
        {"Strawberry Wine -2", -2, "-2", -2, "-2"},
        {"(down 2)", -2, "down 2", -2, "down 2"},
        {"down 1 key", -1, "down 1 key", -1, "down 1 key"},
        {"take it down 2", -2, "take it down 2", -2, "take it down 2"},
        {"Blink-182", 0, "", 0, ""},
        {"22", 0, "", 0, ""},
        // Whole and half steps are for notes and names only, unless the amount ends the text.
        {"a whole step up", 2, "a whole step up", 0, ""},
        {"half step down", -1, "half step down", 0, ""},
        {"down a half step", -1, "down a half step", -1, "down a half step"},
        {"take it down a whole step", -2, "down a whole step", 0, ""},
        // Range: nothing is clamped.
        {"up 13", 0, "", 0, ""},
        {"Something +13", 0, "", 0, ""},
        {"down 0", 0, "", 0, ""},
        {"up twelve", 12, "up twelve", 12, "up twelve"},
        {"Something +12", 12, "+12", 12, "+12"},
        // Word amounts.
        {"down two", -2, "down two", -2, "down two"},
        {"down two please", -2, "down two", 0, ""},
        {"twelve keys down", -12, "twelve keys down", 0, ""},
        {"2 down", -2, "2 down", -2, "2 down"},
        {"lower it two", -2, "lower it two", -2, "lower it two"},
        {"lower it two now", -2, "lower it two", 0, ""},
        {"minus2", -2, "minus2", -2, "minus2"},
        // Signs and dashes.
        {"Wine+2", 2, "+2", 2, "+2"},
        {"Wine-2", 0, "", 0, ""},
        {"Wine \u20132", -2, "-2", -2, "-2"},
        {"Wine \u20142", -2, "-2", -2, "-2"},
        {"Wine \u22122", -2, "\u22122", -2, "\u22122"},
        {"key +3", 3, "key +3", 3, "key +3"},
        {"-1 key", -1, "-1 key", -1, "-1 key"},
        {"x (-2)", -2, "-2", -2, "-2"},
        {"x [+2]", 2, "+2", 2, "+2"},
        {"x -2.", -2, "-2", -2, "-2"},
        {"x -2;", -2, "-2", -2, "-2"},
        {"x -2?", 0, "", 0, ""},
        {"Ends with + 2", 2, "+ 2", 2, "+ 2"},
        // Digits of another script count; "$" also allows a final line break.
        {"down \u0663", -3, "down \u0663", -3, "down \u0663"},
        {"Wine -2\n", -2, "-2", -2, "-2"},
        // Only the first match of a pattern is tried: "up 13" hides the later "up 2".
        {"up 13 or up 2", 0, "", 0, ""},
        {"", 0, "", 0, ""},
    };
    for (const Case& c : cases) {
        const QString text = u8(c.text);
        EXPECT_EQ(find_key(text), (requests::KeyFound{c.loose, u8(c.loose_words)})) << c.text;
        // The second argument turns on strict mode. "down two please" shows the difference: loose
        // finds -2, strict finds nothing because the amount in words doesn't end the text.
        EXPECT_EQ(find_key(text, true), (requests::KeyFound{c.strict, u8(c.strict_words)})) << c.text << " (strict)";
    }
    // key_change gives the amount without the words; a null string counts as no key.
    EXPECT_EQ(requests::key_change(QString()), 0);
    EXPECT_EQ(requests::key_change(u8("up 2")), 2);
    EXPECT_EQ(requests::_num(u8("TWO")), 2);
    // Digits of another script are read by their decimal value, here 1 and 2 giving 12. A word
    // that isn't a known amount, such as "dozen" below, gives 0.
    EXPECT_EQ(requests::_num(u8("\u0661\u0662")), 12);
    EXPECT_EQ(requests::_num(u8("dozen")), 0);
}

TEST(KeyChanges, MovedIntoTheNote) {
    struct Case {
        const char* text;
        const char* note;
        const char* text_after;
        const char* note_after;
    };
    // An empty note receives the key words bare, and a filled one gets them in brackets at its
    // end: "please" becomes "please (down 2)". The brackets or comma around the key leave the song
    // text with it. "a whole step up" stays put, as it could be a title, and a text that is
    // nothing but a key may end up empty.
    const Case song[] = {
        {"Strawberry Wine -2", "", "Strawberry Wine", "-2"},
        {"Wagon Wheel (down 2)", "", "Wagon Wheel", "down 2"},
        {"Wagon Wheel (down 2)", "please", "Wagon Wheel", "please (down 2)"},
        {"Free Bird [up 1]", "x", "Free Bird", "x (up 1)"},
        {"Song, -2", "", "Song", "-2"},
        {"-2", "", "", "-2"},
        {"Wagon Wheel (down 2)", "up 1", "Wagon Wheel (down 2)", "up 1"},
        {"Blink-182", "", "Blink-182", ""},
        {"a whole step up", "", "a whole step up", ""},
        {"Wine+2", "", "Wine", "+2"},
        // A dash typed as an en dash leaves the song text with the key.
        {"Strawberry Wine \u20132", "", "Strawberry Wine", "-2"},
    };
    for (const Case& c : song) {
        const auto [text, note] = requests::move_key_to_note(u8(c.text), u8(c.note));
        EXPECT_EQ(text, u8(c.text_after)) << c.text << " / " << c.note;
        EXPECT_EQ(note, u8(c.note_after)) << c.text << " / " << c.note;
    }
    // Unlike song text, a name may give up "a whole step up". A name is never emptied, though:
    // "-2" alone stays as the name and the note remains empty.
    const Case name[] = {
        {"Sam down 2", "", "Sam", "down 2"},
        {"Sam -2", "duet", "Sam", "duet (-2)"},
        {"Sam (down 2)", "", "Sam", "down 2"},
        {"Sam a whole step up", "", "Sam", "a whole step up"},
        {"Sam \u20142", "", "Sam", "-2"},
        {"Sam", "up 1", "Sam", "up 1"},
        {"Sam up 2", "down 1", "Sam up 2", "down 1"},
        {"-2", "", "-2", ""},
        {"", "", "", ""},
    };
    for (const Case& c : name) {
        const auto [text, note] = requests::key_out_of_name(u8(c.text), u8(c.note));
        EXPECT_EQ(text, u8(c.text_after)) << c.text << " / " << c.note;
        EXPECT_EQ(note, u8(c.note_after)) << c.text << " / " << c.note;
    }
}
}  // namespace VELMORA_UNITY_ID

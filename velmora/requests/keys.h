#pragma once
// Key changes typed into request text: "Strawberry Wine -2", "Wagon Wheel (down 2)",
// "lower it two", "a whole step up", or "Sam down 2" in the name box. A key change is read as
// signed semitones (negative lowers; 1 to 12 either way, 0 for none) and moved out of a song
// text or a name into the request's note, where the key is read from later.
//
// Pure text functions over constant tables: any thread may call them at once.

#include <QHash>
#include <QString>

#include <utility>

namespace velmora::requests {

// A key change found in a text: the semitones and the words that said it (trimmed).
struct KeyFound {
    int semitones = 0;
    QString words;
    bool operator==(const KeyFound&) const = default;
};

// The amounts written as words: "one" to "twelve", "a", "an", "half".
const QHash<QString, int>& _NUMS();

// The pattern pieces and the four key patterns, as texts.
namespace key_patterns {
QString N();
QString UNIT();
QString DOWN();
QString UP();
QString FILL();
QString KEY_W();
QString KEY_A();
QString KEY_B();
QString KEY_C();
}  // namespace key_patterns

// An amount as written: decimal digits of any script, or a word of _NUMS (any case); else 0.
int _num(const QString& t);

// The key change in `text`; strict (for song names) reads only clear forms. {0, ""} for none.
KeyFound find_key(const QString& text, bool strict = false);

// The semitones a note asks for (non-strict); 0 when none.
int key_change(const QString& note);

// Moves a key change from a song text into the note: (song text, note). Unchanged when the note
// already holds a key change or the song text (read strictly) holds none.
std::pair<QString, QString> move_key_to_note(const QString& query, const QString& note);

// Moves a key change from a typed name into the note: (name, note). Unchanged when the note
// already holds one, the name holds none, or the name is nothing but the key change.
std::pair<QString, QString> key_out_of_name(const QString& name, const QString& note);

}  // namespace velmora::requests

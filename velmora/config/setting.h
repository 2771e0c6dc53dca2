#pragma once
// The kinds of setting the host's settings hold, each with its one reader and its one stored
// form. A setting is a row of one of these kinds (its key, its default, its range or its values),
// stated once in config/setting_rows.h; the program reads and writes it by that row, so a
// misspelled or removed setting stops the compile.
//
// Every reader takes what is stored under the row's key (a null pointer when the key is
// missing) and gives the value the program uses; only a row marked Unreadable::fails refuses a
// stored value, with ValueError.

#include "velmora/base/json.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <limits>
#include <span>
#include <type_traits>
#include <variant>

namespace velmora::config {

// A value a setting offers: what is stored and, where it differs, the words the Settings dialog
// shows for it.
struct SettingChoice {
    const char* value;
    const char* label = nullptr;  // none: the value itself is shown
    constexpr const char* shown() const { return label ? label : value; }
};

// Whether a stored 0 is a value of its own or reads as the default, as a missing, blank or
// unreadable value does.
enum class Zero { is_a_value, reads_default };

// What a stored value of the wrong kind is: the default, or a fault (ValueError) for a setting
// whose owner stops rather than go on from a value nobody wrote (a counter, a saved time, a saved
// layout). Missing and null, and for a number also "", false and 0, are the default either way.
enum class Unreadable { reads_default, fails };

// A truth value: json::truthy of what is stored.
struct FlagSetting {
    const char* key;
    bool fallback;
};

// A whole number within a range: a stored number, or a text that reads as one once stripped
// ("20", " 7.5 "), held to the range and cut toward zero; anything else (missing, blank, a truth
// value, a list, a number that is not finite) is the default.
// What a whole-number row makes of a stored value that is not itself a whole number within its
// range (a text that reads as a number, a fraction, a number past the range): holds it to the
// range and cuts it toward zero, or reads the default (a monitor's number, where 2.5 or 5000 is
// no monitor).
enum class Inexact { held, reads_default };

template <class T>
struct WholeSetting {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, qint64>);
    const char* key;
    T fallback;
    T lo = std::numeric_limits<T>::min();
    T hi = std::numeric_limits<T>::max();
    Zero zero = Zero::is_a_value;
    Unreadable unreadable = Unreadable::reads_default;
    Inexact inexact = Inexact::held;
};
// How a fresh settings file lists a decimal setting's default: as a decimal (4.0) or, where the
// file has always listed it so, as a whole number (75).
enum class Listed { as_decimal, as_whole };

// A number with decimals within a range, read as a whole number is, held to the range and
// rounded to its decimals.
struct DecimalSetting {
    const char* key;
    double fallback;
    double lo = -std::numeric_limits<double>::infinity();
    double hi = std::numeric_limits<double>::infinity();
    int decimals = 1;
    Zero zero = Zero::is_a_value;
    Listed listed = Listed::as_decimal;
    Unreadable unreadable = Unreadable::reads_default;
};

// Whether a blank text, or a stored value that is not text, reads as the default or as "".
enum class Blank { is_empty, reads_default };

// What the Settings dialog makes of a stored text that is none of the values it offers: keeps it
// (an entry of its own in the list), or shows the first value, which its Save writes.
enum class Others { kept, shown_as_first };

// A text: the stored text, "" for a value that is not text (or the default, with
// Blank::reads_default, for that and for ""). `offered` lists the values the Settings dialog
// offers; the program reads any other text stored as it stands.
struct TextSetting {
    const char* key;
    const char* fallback = "";
    Blank blank = Blank::is_empty;
    std::span<const SettingChoice> offered = {};
    Others others = Others::kept;
    Unreadable unreadable = Unreadable::reads_default;
};

// One of a fixed list of texts: the stored text when it is one of `choices` exactly, else the
// first choice, which is the default.
struct ChoiceSetting {
    const char* key;
    std::span<const SettingChoice> choices;
    constexpr const char* fallback() const { return choices.front().value; }
};

// A list of texts: the text entries of a stored list, in order (entries of another kind are left
// out); anything but a list reads as an empty list, the default.
struct TextListSetting {
    const char* key;
};

// A value of its own shape (the audience screens, the pads, the colours, an owner's record),
// which its owner reads: the stored value, or the default when nothing is stored.
struct ValueSetting {
    const char* key;
    json::Json (*fallback)() = nullptr;  // none: null
};

// ---- the one reader of each kind (`stored`: what the key holds; null pointer: missing) ----

bool read_setting(const FlagSetting& s, const json::Json* stored);
int read_setting(const WholeSetting<int>& s, const json::Json* stored);
qint64 read_setting(const WholeSetting<qint64>& s, const json::Json* stored);
double read_setting(const DecimalSetting& s, const json::Json* stored);
QString read_setting(const TextSetting& s, const json::Json* stored);
QString read_setting(const ChoiceSetting& s, const json::Json* stored);
QStringList read_setting(const TextListSetting& s, const json::Json* stored);
json::Json read_setting(const ValueSetting& s, const json::Json* stored);

// ---- the one stored form of each kind: what a write of `value` stores ----

json::Json stored_form(const FlagSetting& s, bool value);
json::Json stored_form(const WholeSetting<int>& s, int value);
json::Json stored_form(const WholeSetting<qint64>& s, qint64 value);
// Rounded to the setting's decimals: 2.55 with one decimal is stored as 2.6, 4 as 4.0.
json::Json stored_form(const DecimalSetting& s, double value);
json::Json stored_form(const TextSetting& s, const QString& value);
json::Json stored_form(const ChoiceSetting& s, const QString& value);
json::Json stored_form(const TextListSetting& s, const QStringList& value);
json::Json stored_form(const ValueSetting& s, const json::Json& value);

// ---- settings held as an object (the Settings dialog's working copy, a snapshot) ----

// The member `key` of `data`, or a null pointer when `data` is no object or lacks it.
const json::Json* member_of(const json::Json& data, const char* key);

// A setting as its reader reads it from `data`.
template <class Row>
auto read_in(const json::Json& data, const Row& row) {
    return read_setting(row, member_of(data, row.key));
}

// Stores `value` in `data` under the row's key, in the row's stored form.
template <class Row, class V>
void store_in(json::Json& data, const Row& row, const V& value) {
    data[row.key] = stored_form(row, value);
}

// ---- the rows as one kind, for the tables of config/setting_rows.h ----

using SettingRow = std::variant<const FlagSetting*, const WholeSetting<int>*, const WholeSetting<qint64>*,
                                const DecimalSetting*, const TextSetting*, const ChoiceSetting*,
                                const TextListSetting*, const ValueSetting*>;

constexpr const char* key_of(const SettingRow& row) {
    return std::visit([](const auto* s) { return s->key; }, row);
}

// The default as a fresh settings file lists it.
json::Json listed_default(const SettingRow& row);

// The stored value `stored` as its row's check holds it: a number held to its range and kept to
// its decimals, a choice that is not one of its values made the default, as is a text the dialog
// shows as its first offered value; any other value stays as it is (a flag, a text, a list and a
// value of its own are read as they stand).
json::Json held_value(const SettingRow& row, const json::Json& stored);

// Whether a row is well formed: its default within its range, a choice with values. The tables
// check every row with it when they compile.
constexpr bool row_is_sound(const SettingRow& row) {
    struct Check {
        constexpr bool operator()(const FlagSetting*) const { return true; }
        constexpr bool operator()(const WholeSetting<int>* s) const { return s->lo <= s->fallback && s->fallback <= s->hi; }
        constexpr bool operator()(const WholeSetting<qint64>* s) const {
            return s->lo <= s->fallback && s->fallback <= s->hi;
        }
        constexpr bool operator()(const DecimalSetting* s) const {
            return s->lo <= s->fallback && s->fallback <= s->hi && s->decimals >= 0;
        }
        constexpr bool operator()(const TextSetting* s) const {
            return s->fallback != nullptr && (s->others == Others::kept || !s->offered.empty());
        }
        constexpr bool operator()(const ChoiceSetting* s) const { return !s->choices.empty(); }
        constexpr bool operator()(const TextListSetting*) const { return true; }
        constexpr bool operator()(const ValueSetting*) const { return true; }
    };
    return key_of(row) != nullptr && std::visit(Check{}, row);
}

}  // namespace velmora::config

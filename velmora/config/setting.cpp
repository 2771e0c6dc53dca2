#include "velmora/config/setting.h"

#include "velmora/base/errors.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace velmora::config {

using json::Json;

namespace {

// The number a number setting reads from what is stored: a number, or a text that reads as one
// once stripped; nothing for anything else, for a number that is not finite, and for 0 where 0
// reads as the default.
std::optional<double> stored_number(const Json* stored, Zero zero) {
    if (!stored) return std::nullopt;
    const std::optional<double> n = json::number(*stored);
    if (!n || !std::isfinite(*n)) return std::nullopt;
    if (zero == Zero::reads_default && *n == 0.0) return std::nullopt;
    return n;
}

// For a row that refuses what it cannot read: whether `stored` holds nothing (missing, null, "",
// false, 0 or an empty list), which still reads as the default.
bool holds_nothing(const Json* stored) { return !stored || !json::truthy(*stored); }

QString shown_value(const Json& stored) {
    return stored.is_string() ? QStringLiteral("'%1'").arg(json::to_qstring(stored)) : QString::fromStdString(stored.dump());
}

// The number a row that refuses what it cannot read takes from `stored` (a truth value counts
// as 1 or 0); nothing when `stored` holds nothing.
std::optional<double> strict_number(const Json* stored, const char* kind) {
    if (holds_nothing(stored)) return std::nullopt;
    const std::optional<double> n = json::number(*stored, json::Flags::as_numbers);
    if (n && std::isfinite(*n)) return n;
    if (stored->is_string())
        throw ValueError(QStringLiteral("could not convert string to %1: %2").arg(QLatin1String(kind), shown_value(*stored)));
    throw ValueError(QStringLiteral("%1 is not a %2").arg(shown_value(*stored), QLatin1String(kind)));
}

template <class T>
T read_whole(const WholeSetting<T>& s, const Json* stored) {
    if (s.inexact == Inexact::reads_default) {
        if (!stored || !stored->is_number()) return s.fallback;
        const double n = stored->get<double>();
        if (!std::isfinite(n) || n != std::floor(n) || n < double(s.lo) || n > double(s.hi)) return s.fallback;
        return T(n);
    }
    const std::optional<double> n =
        s.unreadable == Unreadable::fails ? strict_number(stored, "int") : stored_number(stored, s.zero);
    if (!n) return s.fallback;
    const double cut = std::trunc(std::clamp(*n, double(s.lo), double(s.hi)));
    // The largest qint64 has no double of its own: the nearest one is past it.
    if (cut >= double(s.hi)) return s.hi;
    if (cut <= double(s.lo)) return s.lo;
    return T(cut);
}

double to_decimals(double v, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double scaled = v * scale;
    return std::isfinite(scaled) ? std::round(scaled) / scale : v;
}

bool same_number(const Json& stored, double value) {
    return stored.is_number() && stored.get<double>() == value;
}

}  // namespace

bool read_setting(const FlagSetting& s, const Json* stored) { return stored ? json::truthy(*stored) : s.fallback; }

int read_setting(const WholeSetting<int>& s, const Json* stored) { return read_whole(s, stored); }

qint64 read_setting(const WholeSetting<qint64>& s, const Json* stored) { return read_whole(s, stored); }

double read_setting(const DecimalSetting& s, const Json* stored) {
    const std::optional<double> n =
        s.unreadable == Unreadable::fails ? strict_number(stored, "float") : stored_number(stored, s.zero);
    if (!n) return s.fallback;
    return std::clamp(to_decimals(std::clamp(*n, s.lo, s.hi), s.decimals), s.lo, s.hi);
}

QString read_setting(const TextSetting& s, const Json* stored) {
    const bool text = stored && stored->is_string();
    if (s.unreadable == Unreadable::fails && stored && !text && !stored->is_null())
        throw ValueError(QStringLiteral("The setting %1 is not text: %2").arg(QLatin1String(s.key), shown_value(*stored)));
    if (!stored || (s.blank == Blank::reads_default && (!text || stored->get_ref<const std::string&>().empty())))
        return QString::fromUtf8(s.fallback);
    return text ? json::to_qstring(*stored) : QString();
}

QString read_setting(const ChoiceSetting& s, const Json* stored) {
    if (stored && stored->is_string())
        for (const SettingChoice& c : s.choices)
            if (stored->get_ref<const std::string&>() == c.value) return QString::fromUtf8(c.value);
    return QString::fromUtf8(s.fallback());
}

QStringList read_setting(const TextListSetting&, const Json* stored) {
    QStringList out;
    if (!stored || !stored->is_array()) return out;
    for (const Json& item : *stored)
        if (item.is_string()) out << json::to_qstring(item);
    return out;
}

Json read_setting(const ValueSetting& s, const Json* stored) {
    if (stored) return *stored;
    return s.fallback ? s.fallback() : Json();
}

Json stored_form(const FlagSetting&, bool value) { return value; }

Json stored_form(const WholeSetting<int>&, int value) { return value; }

Json stored_form(const WholeSetting<qint64>&, qint64 value) { return static_cast<std::int64_t>(value); }

Json stored_form(const DecimalSetting& s, double value) { return to_decimals(value, s.decimals); }

Json stored_form(const TextSetting&, const QString& value) { return json::from_qstring(value); }

Json stored_form(const ChoiceSetting&, const QString& value) { return json::from_qstring(value); }

Json stored_form(const TextListSetting&, const QStringList& value) {
    Json list = Json::array();
    for (const QString& text : value) list.push_back(json::from_qstring(text));
    return list;
}

Json stored_form(const ValueSetting&, const Json& value) { return value; }

const Json* member_of(const Json& data, const char* key) {
    if (!data.is_object()) return nullptr;
    const auto it = data.find(key);
    return it == data.end() ? nullptr : &*it;
}

Json listed_default(const SettingRow& row) {
    struct Listing {
        Json operator()(const FlagSetting* s) const { return s->fallback; }
        Json operator()(const WholeSetting<int>* s) const { return s->fallback; }
        Json operator()(const WholeSetting<qint64>* s) const { return static_cast<std::int64_t>(s->fallback); }
        Json operator()(const DecimalSetting* s) const {
            if (s->listed == Listed::as_whole) return static_cast<std::int64_t>(s->fallback);
            return s->fallback;
        }
        Json operator()(const TextSetting* s) const { return s->fallback; }
        Json operator()(const ChoiceSetting* s) const { return s->fallback(); }
        Json operator()(const TextListSetting*) const { return Json::array(); }
        Json operator()(const ValueSetting* s) const { return s->fallback ? s->fallback() : Json(); }
    };
    return std::visit(Listing{}, row);
}

namespace {

// A number the check leaves as it reads stays as it was stored (20 stays 20, 4.0 stays 4.0).
template <class Row>
Json held_number(const Row& s, const Json& stored) {
    const auto v = read_setting(s, &stored);
    return same_number(stored, double(v)) ? stored : stored_form(s, v);
}

// The stored value as its row holds it; throws what the row's reader throws.
Json held_or_refused(const SettingRow& row, const Json& stored) {
    struct Hold {
        const Json& stored;
        Json operator()(const FlagSetting*) const { return stored; }
        Json operator()(const WholeSetting<int>* s) const { return held_number(*s, stored); }
        Json operator()(const WholeSetting<qint64>* s) const { return held_number(*s, stored); }
        Json operator()(const DecimalSetting* s) const { return held_number(*s, stored); }
        Json operator()(const TextSetting* s) const {
            if (s->others == Others::kept) return stored;
            const QString text = read_setting(*s, &stored);
            for (const SettingChoice& c : s->offered)
                if (text == QLatin1String(c.value)) return stored;
            return stored_form(*s, QString::fromUtf8(s->offered.front().value));
        }
        Json operator()(const ChoiceSetting* s) const { return stored_form(*s, read_setting(*s, &stored)); }
        Json operator()(const TextListSetting*) const { return stored; }
        Json operator()(const ValueSetting*) const { return stored; }
    };
    return std::visit(Hold{stored}, row);
}

}  // namespace

Json held_value(const SettingRow& row, const Json& stored) {
    // A value its row refuses stays as stored: its owner reports it where it reads it.
    try {
        return held_or_refused(row, stored);
    } catch (const ValueError&) {
        return stored;
    }
}

}  // namespace velmora::config

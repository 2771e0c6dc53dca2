/*
 * Does the arithmetic and wording for the EQ controls: slider positions to frequencies and back,
 * read-outs, and the preset list with its matching. Positions are spread evenly over the logarithm
 * of the frequency, so equal slider travel multiplies it by an equal factor. preset_list() fixes
 * the order, and sync_index() answers with a place in it plus one, keeping 0 for an EQ that
 * matches no preset.
 */
#include "velmora/ui/eq/eq_scale.h"

#include "velmora/base/text.h"
#include "velmora/playback/chain.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace velmora::ui::eq {

namespace {

constexpr double RATIO = double(F_MAX) / double(F_MIN);

json::Json record(int low, int mid, int mid_f, int high) {
    json::Json r = json::Json::object();
    r[config::eq_option::Low.key] = low;
    r[config::eq_option::Mid.key] = mid;
    r[config::eq_option::MidF.key] = mid_f;
    r[config::eq_option::High.key] = high;
    return r;
}

// A missing or non-numeric entry counts as 0, so same() can compare records that were never
// cleaned.
double num(const json::Json& eq, const char* key) {
    const auto it = eq.find(key);
    return it != eq.end() && it->is_number() ? it->get<double>() : 0.0;
}

}  // namespace

// F_MIN gives 0 and F_MAX gives FREQ_STEPS. f must be above 0 for the logarithm.
int _f_to_pos(double f) {
    return static_cast<int>(std::nearbyint(FREQ_STEPS * std::log(f / F_MIN) / std::log(RATIO)));
}

int _pos_to_f(int p) {
    const double raw = F_MIN * std::pow(RATIO, double(p) / FREQ_STEPS);
    // Steps of 10 Hz below 1000 and of 50 Hz from there up: 347 becomes 350 and 1234 becomes 1250.
    // A frequency may therefore come back changed after a trip through the slider.
    const double step = raw < 1000.0 ? 10.0 : 50.0;
    return static_cast<int>(std::nearbyint(raw / step) * step);
}

QString fmt_hz(int f) {
    if (f < 1000) return QString::number(f) + QStringLiteral(" Hz");
    char buf[64];
    // to_chars ignores the locale and writes a dot, which the replacement below looks for: 2000
    // gives "2.0 kHz" and then "2 kHz", while 2500 stays "2.5 kHz".
    const auto res = std::to_chars(buf, buf + sizeof buf, f / 1000.0, std::chars_format::fixed, 1);
    QString s = QString::fromLatin1(buf, res.ptr - buf) + QStringLiteral(" kHz");
    return s.replace(QStringLiteral(".0 "), QStringLiteral(" "));
}

QString gain_text(int db) { return db == 0 ? QStringLiteral("0 dB") : text::signed_number(db) + QStringLiteral(" dB"); }

const std::vector<std::pair<QString, json::Json>>& BUILT_IN() {
    static const std::vector<std::pair<QString, json::Json>> table = {
        {QStringLiteral("Flat"), config::flat_eq()},
        {QStringLiteral("Clear vocals"), record(-2, 3, 2500, 1)},
        {QStringLiteral("Cut the mud"), record(-1, -4, 350, 1)},
        {QStringLiteral("Tame harsh tracks"), record(0, -4, 3000, -2)},
        {QStringLiteral("Warm"), record(3, -2, 2500, -1)},
        {QStringLiteral("Bass boost"), record(5, 0, 1000, 0)},
        {QStringLiteral("Small speakers"), record(-3, 2, 1200, 2)},
    };
    return table;
}

std::vector<Preset> preset_list(const json::Json& custom) {
    std::vector<Preset> list;
    for (const auto& [name, rec] : BUILT_IN()) list.push_back({name, playback::clean_eq(rec), false});
    std::vector<std::pair<QList<uint>, Preset>> saved;
    if (custom.is_object())
        for (const auto& [k, v] : custom.items()) {
            const QString name = QString::fromStdString(k);
            saved.push_back({name.toLower().toUcs4(), Preset{name, v, true}});
        }
    // Compares lower-case code points; names that differ only in case keep their stored order.
    std::stable_sort(saved.begin(), saved.end(), [](const auto& a, const auto& b) {
        return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(), b.first.end());
    });
    for (auto& s : saved) list.push_back(std::move(s.second));
    return list;
}

bool same(const json::Json& preset, const json::Json& eq) {
    using namespace config::eq_option;
    for (const auto* g : config::EQ_GAINS)
        if (num(preset, g->key) != num(eq, g->key)) return false;
    // With the mid gain at 0 its frequency does not count: low 5, mid 0, high 0 matches "Bass
    // boost" at any mid frequency.
    return num(preset, Mid.key) == 0 || num(preset, MidF.key) == num(eq, MidF.key);
}

int sync_index(const std::vector<Preset>& list, int current, const json::Json& eq) {
    const int n = int(list.size());
    // The entry on show wins if it still matches, then the first saved preset, then the first
    // built-in one.
    if (current >= 1 && current <= n && same(list[current - 1].eq, eq)) return current;
    for (int i = 0; i < n; ++i)
        if (list[i].saved && same(list[i].eq, eq)) return i + 1;
    for (int i = 0; i < n; ++i)
        if (!list[i].saved && same(list[i].eq, eq)) return i + 1;
    return 0;
}

QString box_text(const Preset& p) { return p.saved ? QStringLiteral("\u2605 ") + p.name : p.name; }

QString clean_name(const QString& typed) {
    // Counted in whole code points, so the cut never splits a surrogate pair.
    QList<uint> cps = text::strip(typed).toUcs4();
    if (cps.size() > PRESET_NAME_MAX) cps.resize(PRESET_NAME_MAX);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()), cps.size());
}

bool is_built_in(const QString& name) {
    for (const auto& b : BUILT_IN())
        if (b.first == name) return true;
    return false;
}

}  // namespace velmora::ui::eq

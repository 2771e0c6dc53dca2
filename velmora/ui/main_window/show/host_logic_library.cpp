/*
 * Builds the Library panel's texts and column widths from the arguments alone. The functions share
 * no state and can be called in any order.
 */
#include "velmora/ui/main_window/show/host_logic_library.h"

#include "velmora/base/text.h"

#include <algorithm>

namespace velmora::ui::host_logic {

QString type_text(const QString& ext) {
    qsizetype i = 0;
    while (i < ext.size() && ext.at(i) == QLatin1Char('.')) ++i;
    const QString rest = ext.mid(i);
    if (rest == QLatin1String("cdg") || rest == QLatin1String("zip")) return QStringLiteral("mp3+g");
    return rest;
}

QString count_line(qint64 total, qint64 shown, bool fuzzy) {
    const QString t = text::group_thousands(total);
    if (fuzzy)
        return QStringLiteral("No exact match - ") + t + QStringLiteral(" close match") +
               (total != 1 ? QStringLiteral("es") : QString());
    if (total > shown)
        return t + QStringLiteral(" songs found (showing ") + text::group_thousands(shown) +
               QStringLiteral(" - type more to narrow)");
    return t + QStringLiteral(" song") + (total != 1 ? QStringLiteral("s") : QString()) + QStringLiteral(" found");
}

// Typed text that strips to nothing gives false, even when `total` is 0.
bool show_wanted(const QString& typed, qint64 total, bool fuzzy) {
    return !text::strip(typed).isEmpty() && (total == 0 || fuzzy);
}

std::optional<library::PerColumn<int>> fit_widths(int viewport) {
    if (viewport < 300) return std::nullopt;
    constexpr auto shares = library::per_column<double>(0.32, 0.42, 0.13, 0.0, 0.07, 0.06);
    library::PerColumn<int> out{};
    // The floor comes on top of the shares, so the widths can add up to more than the viewport:
    // 1000 pixels give 320, 420, 130, 50, 70 and 60, which is 1050. The column with share 0.0 is
    // 50 wide at any viewport.
    for (size_t i = 0; i < out.size(); ++i) out[i] = std::max(50, int(double(viewport) * shares[i]));
    return out;
}

}  // namespace velmora::ui::host_logic

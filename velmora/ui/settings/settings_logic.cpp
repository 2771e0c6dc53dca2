#include "velmora/ui/settings/settings_logic.h"

#include <QDir>
#include <QSet>

namespace velmora::ui::dialogs {

QList<QPair<QString, int>> screen_choices_from(const QList<ScreenRecord>& screens) {
    QList<QPair<QString, int>> out{{QStringLiteral("Window (movable)"), -1}};
    for (int i = 0; i < screens.size(); ++i) {
        const ScreenRecord& s = screens[i];
        out.append({QStringLiteral("Monitor %1: %2 (%3x%4)")
                        .arg(i + 1)
                        .arg(s.name)
                        .arg(s.size.width())
                        .arg(s.size.height()),
                    i});
    }
    return out;
}

bool duplicate_monitor(const QList<OutputChoice>& outputs) {
    QSet<int> seen;
    for (const OutputChoice& o : outputs) {
        if (!o.enabled || o.screen < 0) continue;
        if (seen.contains(o.screen)) return true;
        seen.insert(o.screen);
    }
    return false;
}

int start_tab_index(const QStringList& labels, const QString& start_tab) {
    if (start_tab.isEmpty()) return 0;
    for (int i = 0; i < labels.size(); ++i) {
        QString shown = labels[i];
        if (shown.replace(QStringLiteral("&&"), QStringLiteral("&")) == start_tab) return i;
    }
    return 0;
}

QString normalise_folder(const QString& path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

bool truthy(const json::Json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0.0;
    if (v.is_string()) return !v.get_ref<const std::string&>().empty();
    if (v.is_array() || v.is_object()) return !v.empty();
    return false;
}

double number_or(const json::Json& v, double fallback) {
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    return v.is_number() ? v.get<double>() : fallback;
}

json::Json value_or(const json::Json& data, const char* key, const json::Json& fallback) {
    if (!data.is_object()) return fallback;
    auto it = data.find(key);
    return it == data.end() ? fallback : *it;
}

}  // namespace velmora::ui::dialogs

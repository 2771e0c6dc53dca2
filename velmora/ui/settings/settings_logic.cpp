/*
 * Turns monitor lists, stored pad entries, tab labels and file paths into the values the Settings
 * dialog shows or saves. The functions share no state and hand back new values, so none depends on
 * an earlier call. Save relies on duplicate_monitor to refuse a clash and on _merge_pad for every
 * pad row. The path helpers differ in the separators they accept: file_part splits at both slashes
 * on every system, while browse_start_folder and label_from_file go through is_separator, which
 * takes the backslash only on Windows.
 */
#include "velmora/ui/settings/settings_logic.h"

#include "velmora/config/option_rows.h"

#include <QDir>
#include <QSet>

#include <algorithm>

namespace velmora::ui::dialogs {

QList<QPair<QString, int>> screen_choices_from(const QList<ScreenRecord>& screens) {
    // The value -1 marks a movable window; duplicate_monitor skips negative screens, so several
    // outputs may be windows at once.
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

json::Json _merge_pad(const json::Json& old, const QString& label, const QString& path) {
    json::Json pad = old.is_object() ? old : json::Json::object();
    using namespace config::pad_option;
    const auto it = pad.find(Path.key);
    const QString old_path = it == pad.end() ? QString() : json::to_qstring(*it);
    // Compared before Path is overwritten below. A missing path reads as empty text, so a row that
    // had no file and still has none keeps its Sound and Volume.
    if (old_path != path) {
        pad.erase(Sound.key);
        pad[Volume.key] = Volume.fallback;
    }
    pad[Label.key] = json::from_qstring(label);
    pad[Path.key] = json::from_qstring(path);
    return pad;
}

int start_tab_index(const QStringList& labels, const QString& start_tab) {
    if (start_tab.isEmpty()) return 0;
    for (int i = 0; i < labels.size(); ++i) {
        QString shown = labels[i];
        // replace() edits the copy in `shown`, never the caller's label: "Sound && Memes" is
        // compared as "Sound & Memes".
        if (shown.replace(QStringLiteral("&&"), QStringLiteral("&")) == start_tab) return i;
    }
    return 0;
}

QString normalise_folder(const QString& path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

QString file_part(const QString& path) {
    // With no separator both searches give -1, so mid(0) returns the whole text.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

namespace {

bool is_separator(QChar c) {
#ifdef Q_OS_WIN
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
#else
    return c == QLatin1Char('/');
#endif
}

}  // namespace

QString browse_start_folder(const QString& text) {
    qsizetype cut = text.size();
    while (cut > 0 && !is_separator(text[cut - 1])) --cut;
    if (cut == 0) return QString();  // a bare name
    QString head = text.left(cut);
    // For "/a/b.mp3" the head is "/a/" and end stops at 2, giving "/a"; for "/b.mp3" the head is
    // "/" and end reaches 0, so the head is returned whole.
    qsizetype end = head.size();
    while (end > 0 && is_separator(head[end - 1])) --end;
    return end == 0 ? head : head.left(end);  // "/" stays the root
}

QString label_from_file(const QString& path) {
    QString name = path;
    for (qsizetype i = path.size(); i > 0; --i) {
        if (is_separator(path[i - 1])) {
            name = path.mid(i);
            break;
        }
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "a.b.mp3" becomes "a.b". ".mp3" has its dot at 0 and "..mp3" has only dots before its last
    // one, so both stay whole rather than leaving an empty or dots-only label.
    if (dot > 0) {
        bool all_dots = true;
        for (qsizetype i = 0; i < dot && all_dots; ++i) all_dots = name[i] == QLatin1Char('.');
        if (!all_dots) name.truncate(dot);
    }
    // Count code points, so a character outside the basic plane is never cut in half.
    qsizetype end = 0;
    for (int points = 0; end < name.size() && points < LABEL_FROM_FILE_MAX; ++points)
        end += (name[end].isHighSurrogate() && end + 1 < name.size() && name[end + 1].isLowSurrogate()) ? 2 : 1;
    return name.left(end);
}

json::Json value_or(const json::Json& data, const char* key, const json::Json& fallback) {
    if (!data.is_object()) return fallback;
    auto it = data.find(key);
    return it == data.end() ? fallback : *it;
}

}  // namespace velmora::ui::dialogs

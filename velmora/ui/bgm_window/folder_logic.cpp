/*
 * Turns stored pins and folder paths into the values the folder pane shows and compares; whether a
 * folder exists is passed in by the caller. pin_form settles how a path is written, while
 * same_folder and reveal_key compare by different rules, so their folded forms are not
 * interchangeable. pin_row takes its name from pin_name.
 */
#include "velmora/ui/bgm_window/folder_logic.h"

#include "velmora/platform/files/cache_files.h"

#include <QDir>

#include <algorithm>

namespace velmora::ui::bgm_window {

QStringList stored_pins(const json::Json& value) {
    QStringList out;
    if (!value.is_array()) return out;
    for (const json::Json& v : value)
        if (v.is_string()) out << json::to_qstring(v);
    return out;
}

QString pin_form(const QString& path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

bool same_folder(const QString& a, const QString& b) {
    return platform::fold_path_case(QDir::toNativeSeparators(a)) == platform::fold_path_case(QDir::toNativeSeparators(b));
}

QString pin_name(const QString& path) {
    qsizetype end = path.size();
    while (end > 0 && (path[end - 1] == u'/' || path[end - 1] == u'\\')) --end;
    const QString trimmed = path.left(end);
#ifdef Q_OS_WIN
    const qsizetype cut = std::max(trimmed.lastIndexOf(u'/'), trimmed.lastIndexOf(u'\\'));
    // On Windows "D:\" is trimmed to "D:" and cleared below, so the whole path "D:\" is shown.
    QString name = trimmed.mid(cut + 1);
    // A bare drive ("D:") has no last component.
    if (cut < 0 && name.size() == 2 && name[1] == u':') name.clear();
#else
    const QString name = trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
#endif
    return name.isEmpty() ? path : name;
}

PinRow pin_row(const QString& path, bool exists) {
    PinRow r;
    r.text = QStringLiteral("📁  ") + pin_name(path);
    r.tooltip = exists ? path : path + QStringLiteral("\n(not found right now - is the drive plugged in?)");
    r.missing = !exists;
    return r;
}

int pins_height(qsizetype pins, int row_hint) {
    const int h = std::max(18, row_hint);
    if (pins <= 0) return h + 6;
    // Ten pins at a 22 px hint give 8 * 22 + 6 = 182 px; the rest scroll.
    return static_cast<int>(std::min<qsizetype>(pins, 8)) * h + 6;
}

QString reveal_key(const QString& path) {
    QString s = path;
    s.replace(u'\\', u'/');
    while (s.endsWith(u'/')) s.chop(1);
    return s.toLower();
}

}  // namespace velmora::ui::bgm_window

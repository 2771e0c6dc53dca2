#include "velmora/song_maker/names.h"

#include "velmora/base/text.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <mutex>

namespace velmora::song_maker {

namespace {

constexpr int NAME_MAX_POINTS = 120;

bool dropped(QChar c) {
    static const QString bad = QStringLiteral("<>:\"/\\|?*");
    return c.unicode() < 0x20 || bad.contains(c);
}

QString trim_spaces_and_dots(const QString& s) {
    auto edge = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('.'); };
    qsizetype a = 0, b = s.size();
    while (a < b && edge(s[a])) ++a;
    while (b > a && edge(s[b - 1])) --b;
    return s.mid(a, b - a);
}

// The first `n` code points of `s`.
QString first_points(const QString& s, int n) {
    qsizetype i = 0;
    for (int points = 0; i < s.size() && points < n; ++points)
        i += (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ? 2 : 1;
    return s.left(i);
}

std::mutex& held_mutex() {
    static std::mutex m;
    return m;
}
QSet<QString>& held() {
    static QSet<QString> names;
    return names;
}

bool taken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink() || held().contains(path);
}

// A download is written under the name with ".part" added, so the name leaves room for it.
constexpr qsizetype PART_ROOM = 5;

// unique_path with the lock held. A long stem is cut so that the name, its counter and the
// download's ".part" fit one file name; the extension and the counter are kept whole.
QString free_path(const QString& folder, const QString& stem, const QString& ext) {
    const QDir dir(folder);
    const qsizetype max_bytes = text::NAME_MAX_BYTES - PART_ROOM;
    QString path = dir.filePath(text::fit_file_name(stem, ext, max_bytes));
    for (long long n = 2; taken(path); ++n)
        path = dir.filePath(text::fit_file_name(stem, QStringLiteral(" (%1)%2").arg(n).arg(ext), max_bytes));
    return path;
}

}  // namespace

QString safe_name(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (!dropped(c)) out += c;
    out = trim_spaces_and_dots(out);
    out = out.simplified();
    // Folding white space can bare a full stop (a no-break space before ".x"): trim once more,
    // so that the name never starts with a dot.
    out = trim_spaces_and_dots(out);
    out = first_points(out, NAME_MAX_POINTS);
    return out.isEmpty() ? QStringLiteral("Song") : out;
}

QString unique_path(const QString& folder, const QString& stem, const QString& ext) {
    std::lock_guard lock(held_mutex());
    return free_path(folder, stem, ext);
}

NameHold::NameHold(const QString& folder, const QString& stem, const QString& ext) {
    std::lock_guard lock(held_mutex());
    _path = free_path(folder, stem, ext);
    held().insert(_path);
}

NameHold::~NameHold() {
    std::lock_guard lock(held_mutex());
    held().remove(_path);
}

}  // namespace velmora::song_maker

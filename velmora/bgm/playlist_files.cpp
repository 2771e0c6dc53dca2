// Playlist files (.m3u, .m3u8): the host's saved lists and lists from other players. Loading
// replaces the whole playlist once the file has been read; saving replaces the file in one step.

#include "velmora/base/errors.h"
#include "velmora/base/text.h"
#include "velmora/bgm/engine.h"
#include "velmora/platform/cache_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace velmora::bgm {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_absolute_line(const QString& p) {
    if (p.startsWith(QLatin1Char('/')) || p.startsWith(QLatin1Char('\\'))) return true;
    return p.size() >= 3 && p[1] == QLatin1Char(':') && (p[2] == QLatin1Char('/') || p[2] == QLatin1Char('\\'));
}

}  // namespace

QString percent_decode(const QString& s) {
    const QByteArray in = s.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size() + 0 && hex_value(in[i + 1]) >= 0 && hex_value(in[i + 2]) >= 0) {
            out.append(char(hex_value(in[i + 1]) * 16 + hex_value(in[i + 2])));
            i += 2;
        } else {
            out.append(in[i]);
        }
    }
    return QString::fromUtf8(out);  // invalid sequences become U+FFFD
}

QStringList parse_playlist(const QByteArray& data, const QString& folder) {
    QByteArray bytes = data;
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    const QString content = QString::fromUtf8(bytes);
    QStringList out;
    QSet<QString> seen;
    qsizetype start = 0;
    const qsizetype n = content.size();
    while (start <= n) {
        qsizetype end = start;
        while (end < n && content[end] != QLatin1Char('\n') && content[end] != QLatin1Char('\r')) ++end;
        QString line = text::strip(content.mid(start, end - start));
        if (end < n && content[end] == QLatin1Char('\r') && end + 1 < n && content[end + 1] == QLatin1Char('\n'))
            ++end;
        start = end + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        QString path = line;
        if (line.left(8).compare(QLatin1String("file:///"), Qt::CaseInsensitive) == 0) {
            path = percent_decode(line.mid(8));
            // A drive letter stands at the start; anything else keeps its root.
            const bool drive = path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter();
            if (!drive) path.prepend(QLatin1Char('/'));
        }
        if (!is_absolute_line(path)) path = QDir::toNativeSeparators(QDir::cleanPath(folder + QLatin1Char('/') + path));
        if (!is_music_file(path) || seen.contains(path)) continue;
        seen.insert(path);
        out << path;
    }
    return out;
}

qsizetype BackgroundMusic::load_playlist(const QString& path) {
    QFileInfo fi(path);
    if (fi.isDir()) throw OSError(QStringLiteral("can't read playlist %1: it is a folder").arg(path));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw OSError(QStringLiteral("can't read playlist %1: %2").arg(path, f.errorString()));
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw OSError(QStringLiteral("can't read playlist %1: %2").arg(path, f.errorString()));
    f.close();

    const QStringList list = parse_playlist(data, fi.absolutePath());
    const QSet<QString> keep(list.begin(), list.end());
    QSet<QString> still_bad;
    for (const QString& b : std::as_const(bad))
        if (keep.contains(b)) still_bad.insert(b);
    bad = still_bad;
    const QString cur = current();
    _last = !cur.isEmpty() && keep.contains(cur) ? cur : QString();
    set_order(list);
    qsizetype missing = 0;
    for (const QString& p : list)
        if (!QFileInfo(p).isFile()) ++missing;
    if (missing > 0)
        Q_EMIT message(QString::number(missing) +
                       QStringLiteral(" song(s) in that playlist weren't found (moved or on another drive)."));
    return list.size();
}

void BackgroundMusic::save_playlist(const QString& path) const {
    const QString tmp = path + QStringLiteral(".tmp");
    QFile f(tmp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw OSError(QStringLiteral("can't write playlist %1: %2").arg(tmp, f.errorString()));
    QByteArray out("#EXTM3U\n");
    for (const QString& p : tracks) out += p.toUtf8() + '\n';
    if (f.write(out) != out.size() || !f.flush())
        throw OSError(QStringLiteral("can't write playlist %1: %2").arg(tmp, f.errorString()));
    f.close();
    QString why;
    if (!platform::replace_file(tmp, path, &why))
        throw OSError(QStringLiteral("can't save playlist %1: %2").arg(path, why));
}

}  // namespace velmora::bgm

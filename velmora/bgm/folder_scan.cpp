// The music folder scan: a top-down walk in listing order, then a stable case-blind sort.

#include "velmora/bgm/folder_scan.h"

#include "velmora/base/fold.h"
#include "velmora/bgm/engine.h"
#include "velmora/platform/files/outside_files.h"

#include <QFile>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <string>
#include <system_error>
#include <vector>

namespace velmora::bgm {
namespace fs = std::filesystem;

namespace {

// Walks a folder tree into one flat list, then orders that list by separate lower-case keys, so
// the paths keep their own spelling. Paths travel as Qt strings and turn into file-system paths
// only to open a folder.
fs::path to_fs(const QString& s) {
#ifdef Q_OS_WIN
    return fs::path(s.toStdWString());
#else
    return fs::path(QFile::encodeName(s).toStdString());
#endif
}

QString from_fs(const fs::path& p) {
#ifdef Q_OS_WIN
    return QString::fromStdWString(p.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(p.native()));
#endif
}

QString join(const QString& folder, const QString& name) {
    if (folder.endsWith(QLatin1Char('/'))
#ifdef Q_OS_WIN
        || folder.endsWith(QLatin1Char('\\'))
#endif
    )
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

struct Walk {
    qsizetype limit;
    QStringList found;

    // Lists one folder; false once the limit is reached.
    bool folder(const QString& text) {
        std::error_code ec;
        fs::directory_iterator it(to_fs(text), fs::directory_options::none, ec);
        // True means "carry on": an unreadable folder must not end the walk of its siblings.
        if (ec) return true;
        // Entered only after the listing ends, so a folder's own files count toward the limit
        // before those below it.
        QStringList subfolders;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            const fs::directory_entry& e = *it;
            const QString name = from_fs(e.path().filename());
            std::error_code ec2;
            if (e.is_directory(ec2)) {
                if (!e.is_symlink(ec2) && !name.startsWith(QLatin1Char('.'))) subfolders << name;
                // A folder never counts as a song, even one named "Live.mp3".
                continue;
            }
            if (name.startsWith(QStringLiteral("._")) || !AUDIO_EXT().contains(last_ext(name))) continue;
            if (!platform::is_regular_file(e)) continue;
            found << join(text, name);
            if (found.size() >= limit) return false;
        }
        for (const QString& sub : subfolders)
            if (!folder(join(text, sub))) return false;
        return true;
    }
};

}  // namespace

QStringList scan_folder(const QString& folder, qsizetype limit) {
    Walk walk{limit, {}};
    if (folder.isEmpty()) return {};
    walk.folder(folder);
    QStringList& found = walk.found;
    std::vector<std::u32string> keys;
    keys.reserve(size_t(found.size()));
    // UTF-32 keys compare by code point; UTF-16 units would put characters above U+FFFF before
    // those from U+E000 up.
    for (const QString& p : found) keys.push_back(text::lower(p).toStdU32String());
    std::vector<size_t> order(keys.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Sorts indexes, not paths: keys "/m/b.mp3" and "/m/a.mp3" give the order 1, 0. Paths
    // differing only in case have equal keys and stay in walk order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    QStringList out;
    out.reserve(found.size());
    for (size_t i : order) out << found[qsizetype(i)];
    return out;
}

}  // namespace velmora::bgm

// Which files of a folder tree the index lists, and the one form of a folder root.

#include "velmora/music_index/music_index.h"

#include "velmora/platform/files/cache_files.h"
#include "velmora/platform/files/outside_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <filesystem>

namespace velmora::music_index {

namespace {

namespace fs = std::filesystem;

const QRegularExpression& temp_re() {
    static const QRegularExpression re(
        QStringLiteral(R"((\.part|\.temp|\.tmp|\.ytdl|\.crdownload|\.f\d{2,4})(\.\w{2,4})?$|^~)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

bool skipped(const QString& folder, const QStringList& skip_roots) {
    if (skip_roots.isEmpty()) return false;
    const QString key = platform::fold_path_case(folder + u'/');
    for (const QString& r : skip_roots)
        if (key.startsWith(r)) return true;
    return false;
}

}  // namespace

// The pattern can only match a name that starts with "~" or holds a dot before one of the
// letters its markers begin with; most names hold neither, and skip the pattern.
static bool may_be_temp(const QString& name) {
    if (name.startsWith(u'~')) return true;
    for (qsizetype i = name.indexOf(u'.'); i >= 0 && i + 1 < name.size(); i = name.indexOf(u'.', i + 1)) {
        switch (name[i + 1].toLower().unicode()) {
        case 'p': case 't': case 'y': case 'c': case 'f': return true;
        default: break;
        }
    }
    return false;
}

bool _skip_name(const QString& name) {
    if (may_be_temp(name) && temp_re().match(name).hasMatch()) return true;
    return name.contains(QLatin1String("karaoke"), Qt::CaseInsensitive);
}

QString _norm_root(const QString& folder) {
    const QString full = folder.isEmpty() ? QDir::currentPath() : QFileInfo(folder).absoluteFilePath();
    QString p = platform::fold_path_case(QDir::cleanPath(full));
    while (p.endsWith(u'/')) p.chop(1);
    return p + u'/';
}

std::vector<FoundFile> _walk(const QString& folder, const QStringList& skip_roots) {
    std::vector<FoundFile> out;
    std::vector<std::pair<QString, int>> stack{{folder, 0}};
    while (!stack.empty()) {
        auto [dir, level] = std::move(stack.back());
        stack.pop_back();
        if (skipped(dir, skip_roots)) continue;
        const QString base = dir.endsWith(u'/') ? dir : dir + u'/';
        std::error_code ec;
        fs::directory_iterator it(fs::path(QFile::encodeName(dir).toStdString()), ec);
        if (ec) continue;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            const fs::directory_entry& de = *it;
            std::error_code tec;
            const fs::file_status st = de.symlink_status(tec);
            if (tec) continue;
            const QString name = QFile::decodeName(QByteArray::fromStdString(de.path().filename().native()));
            if (fs::is_directory(st)) {
                if (level < MAX_DEPTH && !name.startsWith(u'.') && !name.startsWith(u'$'))
                    stack.emplace_back(base + name, level + 1);
                continue;
            }
            const QString ext = file_ext(name);
            if (!is_audio_ext(ext) && !is_video_ext(ext)) continue;
            if (_skip_name(name)) continue;
            FoundFile f;
            f.path = base + name;
            f.name = name;
            // Only regular files are listed: a pipe blocks the tag reader and a link to a
            // device feeds it without end.
            const platform::EntryInfo info = platform::entry_info(de.path());
            if (info.kind == platform::EntryKind::Special || info.kind == platform::EntryKind::Folder) continue;
            if (info.kind == platform::EntryKind::File) {
                f.ok = true;
                f.size = info.size;
                f.mtime = info.mtime;
            }
            out.push_back(std::move(f));
        }
        if (ec) continue;
    }
    return out;
}

}  // namespace velmora::music_index

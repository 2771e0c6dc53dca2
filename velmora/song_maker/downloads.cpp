#include "velmora/song_maker/files.h"

#include "velmora/song_maker/frame.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <system_error>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/stat.h>
#else
#include <QDateTime>
#include <QFileInfo>
#endif

namespace velmora::song_maker {

namespace fs = std::filesystem;

namespace {

std::mutex clock_lock;
std::function<double()> files_clock;

}  // namespace

void set_files_clock(std::function<double()> clock) {
    std::lock_guard lock(clock_lock);
    files_clock = std::move(clock);
}

double _files_now() {
    {
        std::lock_guard lock(clock_lock);
        if (files_clock) return files_clock();
    }
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

namespace detail {

// Where a name's extension starts (its last dot), or -1; dots at the very start begin none.
qsizetype ext_start(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return -1;
    for (qsizetype i = 0; i < dot; ++i)
        if (name[i] != QLatin1Char('.')) return dot;
    return -1;
}

QString lower_ext(const QString& name) {
    const qsizetype dot = ext_start(name);
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

// `folder` joined with `name` by one "/" (none added after a trailing separator).
QString join(const QString& folder, const QString& name) {
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))
#if defined(Q_OS_WIN)
        || folder.endsWith(QLatin1Char('\\'))
#endif
    )
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString name_of(const fs::path& p) {
#if defined(Q_OS_WIN)
    return QString::fromStdWString(p.filename().native());
#else
    // The text after the last separator, without building a path for it.
    const std::string& s = p.native();
    const size_t cut = s.rfind('/') + 1;  // npos + 1 == 0
    return QFile::decodeName(QByteArray::fromRawData(s.data() + cut, qsizetype(s.size() - cut)));
#endif
}

fs::path fs_path(const QString& folder) { return fs::path(QFile::encodeName(folder).toStdString()); }

}  // namespace detail

namespace {

// Every in-between name starts with "~" or holds a dot followed by p, t, y or f (any case): most
// names are settled by this scan without the pattern.
bool may_be_temp(const QString& name) {
    if (name.startsWith(QLatin1Char('~'))) return true;
    for (qsizetype i = name.indexOf(QLatin1Char('.')); i >= 0 && i + 1 < name.size();
         i = name.indexOf(QLatin1Char('.'), i + 1)) {
        const char16_t c = name[i + 1].unicode() | 0x20;
        if (c == u'p' || c == u't' || c == u'y' || c == u'f') return true;
    }
    return false;
}

}  // namespace

bool _temp_name(const QString& name) {
    if (!may_be_temp(name)) return false;
    const qsizetype dot = detail::ext_start(name);
    const QString stem = dot < 0 ? name : name.left(dot);
    return _TEMP_RE().match(stem).hasMatch() || _TEMP_RE().match(name).hasMatch();
}

namespace {

struct Times {
    bool is_dir = false;
    bool is_file = false;
    double mtime = 0;
    double second = 0;  // birth time where the file system keeps one, else the status change
    qint64 size = 0;
};

// The status of `p` through links; false when it cannot be read.
bool times_of(const fs::path& p, Times& t) {
#if defined(__linux__)
    struct statx sx {};
    if (::statx(AT_FDCWD, p.c_str(), 0, STATX_TYPE | STATX_MTIME | STATX_CTIME | STATX_BTIME | STATX_SIZE, &sx) != 0)
        return false;
    auto secs = [](const struct statx_timestamp& ts) { return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9; };
    t.is_dir = S_ISDIR(sx.stx_mode);
    t.is_file = S_ISREG(sx.stx_mode);
    t.mtime = secs(sx.stx_mtime);
    if (sx.stx_mask & STATX_BTIME) t.second = secs(sx.stx_btime);
    else if (sx.stx_mask & STATX_CTIME) t.second = secs(sx.stx_ctime);
    else t.second = 0;
    t.size = qint64(sx.stx_size);
    return true;
#else
    const QFileInfo info(QFile::decodeName(p.native().c_str()));
    if (!info.exists()) return false;
    t.is_dir = info.isDir();
    t.is_file = info.isFile();
    t.mtime = info.lastModified(QTimeZone::UTC).toMSecsSinceEpoch() / 1000.0;
    QDateTime born = info.birthTime(QTimeZone::UTC);
    if (!born.isValid()) born = info.metadataChangeTime(QTimeZone::UTC);
    t.second = born.isValid() ? born.toMSecsSinceEpoch() / 1000.0 : 0.0;
    t.size = info.size();
    return true;
#endif
}

struct Walk {
    double since;
    int max_depth;
    std::vector<NewAudio>& out;

    void walk(const fs::path& dir, const QString& shown, int depth) {
        std::error_code ec;
        fs::directory_iterator it(dir, fs::directory_options::none, ec);
        if (ec) return;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) return;  // the listing broke off: keep what was found
            const fs::directory_entry& e = *it;
            std::error_code tec;
            // The listing's own entry type: no status read for files and plain folders.
            const bool is_dir = !e.is_symlink(tec) && !tec && e.is_directory(tec);
            if (tec) continue;
            const QString name = detail::name_of(e.path());
            if (is_dir) {
                if (depth >= max_depth) continue;
                Times t;
                if (!times_of(e.path(), t) || t.mtime < since - 5.0) continue;
                walk(e.path(), detail::join(shown, name), depth + 1);
                continue;
            }
            if (!AUDIO_EXTS.contains(detail::lower_ext(name)) || _temp_name(name)) continue;
            Times t;
            // A link is judged by its target; only a regular file can be a song file.
            if (!times_of(e.path(), t) || !t.is_file) continue;
            const double when = std::max(t.mtime, t.second);
            if (when >= since && t.size > 200000) out.push_back({detail::join(shown, name), when, t.size});
        }
        if (ec) return;
    }
};

}  // namespace

std::vector<NewAudio> find_new_audio(const QStringList& folders, double since, int max_depth) {
    std::vector<NewAudio> out;
    Walk w{since, max_depth, out};
    for (const QString& root : folders) {
        if (root.isEmpty()) continue;
        const fs::path p = detail::fs_path(root);
        std::error_code ec;
        if (!fs::is_directory(p, ec) || ec) continue;
        w.walk(p, root, 0);
    }
    std::stable_sort(out.begin(), out.end(), [](const NewAudio& a, const NewAudio& b) { return a.when > b.when; });
    return out;
}

}  // namespace velmora::song_maker

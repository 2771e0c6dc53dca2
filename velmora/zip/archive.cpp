#include "velmora/zip/archive.h"

#include <QByteArray>
#include <QFile>

#include <mutex>
#include <unordered_map>

namespace velmora::zip {

namespace {

struct Opened {
    QString path;
    std::optional<std::optional<std::vector<std::uint64_t>>> offsets;  // read at the first ask
};

std::mutex& lock() {
    static std::mutex m;
    return m;
}
std::unordered_map<const zip_t*, Opened>& opened() {
    static std::unordered_map<const zip_t*, Opened> map;
    return map;
}

std::uint64_t le(const char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

// A central directory larger than this is not read here (libzip's own checks stand then).
constexpr qint64 MAX_DIRECTORY = qint64(256) << 20;
constexpr qint64 EOCD = 22, EOCD_SEARCH = EOCD + 0xFFFF, ZIP64_LOCATOR = 20, ZIP64_EOCD = 56;
// How many end records that fit the file are tried, last first.
constexpr int EOCD_TRIES = 8;

}  // namespace

void ArchiveCloser::operator()(zip_t* z) const {
    {
        const std::lock_guard hold(lock());
        opened().erase(z);
    }
    zip_discard(z);
}

ArchivePtr open_archive(const QString& path, int& code) {
#ifdef Q_OS_WIN
    const QByteArray name = path.toUtf8();
#else
    const QByteArray name = QFile::encodeName(path);
#endif
    code = 0;
    zip_t* z = zip_open(name.constData(), ZIP_RDONLY, &code);
    if (!z) return nullptr;
    const std::lock_guard hold(lock());
    opened()[z] = Opened{path, std::nullopt};
    return ArchivePtr(z);
}

namespace detail {

namespace {

// The local header offsets of the central directory that the end record at `eocd` in `tail`
// (the end of the file `f` of `size` bytes) points at; nothing when it can't be read whole, or
// when it has another count of members than `wanted` asks for.
std::optional<std::vector<std::uint64_t>> directory_offsets(QFile& f, qint64 size, const QByteArray& tail,
                                                             qsizetype eocd, std::optional<std::uint64_t> wanted) {
    const char* e = tail.constData() + eocd;
    std::uint64_t entries = le(e + 10, 2), dir_size = le(e + 12, 4), dir_at = le(e + 16, 4);
    if (entries == 0xFFFF || dir_size == 0xFFFFFFFF || dir_at == 0xFFFFFFFF) {
        if (eocd < ZIP64_LOCATOR || tail.mid(eocd - ZIP64_LOCATOR, 4) != QByteArray("PK\x06\x07", 4)) return std::nullopt;
        const std::uint64_t record_at = le(e - ZIP64_LOCATOR + 8, 8);
        if (record_at > std::uint64_t(size) || !f.seek(qint64(record_at))) return std::nullopt;
        const QByteArray record = f.read(ZIP64_EOCD);
        if (record.size() != ZIP64_EOCD || !record.startsWith(QByteArray("PK\x06\x06", 4))) return std::nullopt;
        entries = le(record.constData() + 32, 8);
        dir_size = le(record.constData() + 40, 8);
        dir_at = le(record.constData() + 48, 8);
    }
    if (wanted && entries != *wanted) return std::nullopt;
    if (dir_size > std::uint64_t(MAX_DIRECTORY) || dir_at > std::uint64_t(size) ||
        dir_at + dir_size > std::uint64_t(size) || !f.seek(qint64(dir_at)))
        return std::nullopt;
    const QByteArray dir = f.read(qint64(dir_size));
    if (dir.size() != qsizetype(dir_size)) return std::nullopt;

    std::vector<std::uint64_t> offsets;
    qsizetype at = 0;
    for (std::uint64_t i = 0; i < entries; ++i) {
        if (at + 46 > dir.size() || dir.mid(at, 4) != QByteArray("PK\x01\x02", 4)) return std::nullopt;
        const char* c = dir.constData() + at;
        const qsizetype name = qsizetype(le(c + 28, 2)), extra = qsizetype(le(c + 30, 2)), comment = qsizetype(le(c + 32, 2));
        if (at + 46 + name + extra + comment > dir.size()) return std::nullopt;
        std::uint64_t offset = le(c + 42, 4);
        if (offset == 0xFFFFFFFF) {
            // The zip64 extra field holds, in this order, each of the sizes and the offset that
            // the entry marks as too large for its own field.
            bool found = false;
            for (qsizetype x = at + 46 + name; x + 4 <= at + 46 + name + extra;) {
                const std::uint64_t id = le(dir.constData() + x, 2);
                const qsizetype len = qsizetype(le(dir.constData() + x + 2, 2));
                if (id == 0x0001) {
                    const qsizetype skip = (le(c + 24, 4) == 0xFFFFFFFF ? 8 : 0) + (le(c + 20, 4) == 0xFFFFFFFF ? 8 : 0);
                    if (skip + 8 > len || x + 4 + len > dir.size()) return std::nullopt;
                    offset = le(dir.constData() + x + 4 + skip, 8);
                    found = true;
                    break;
                }
                x += 4 + len;
            }
            if (!found) return std::nullopt;
        }
        offsets.push_back(offset);
        at += 46 + name + extra + comment;
    }
    return offsets;
}

}  // namespace

std::optional<std::vector<std::uint64_t>> local_header_offsets(const QString& path, std::optional<std::uint64_t> entries) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 size = f.size();
    const qint64 tail_at = std::max<qint64>(0, size - EOCD_SEARCH - ZIP64_LOCATOR);
    if (!f.seek(tail_at)) return std::nullopt;
    const QByteArray tail = f.read(size - tail_at);
    // The end record, as unzip and 7-Zip find it: searched back from the end of the file through
    // the last EOCD_SEARCH bytes, where a record whose own comment fits in the file counts
    // (bytes after the comment are allowed); the first whose central directory reads, with as
    // many members as asked for, answers.
    // Only the last few records that fit are tried, so a tail full of them costs little.
    const qsizetype lowest = std::max<qsizetype>(0, tail.size() - EOCD_SEARCH);
    int tries = 0;
    for (qsizetype at = tail.lastIndexOf("PK\x05\x06"); at >= lowest && tries < EOCD_TRIES;
         at = at > 0 ? tail.lastIndexOf("PK\x05\x06", at - 1) : -1) {
        if (at + EOCD > tail.size() || at + EOCD + qsizetype(le(tail.constData() + at + 20, 2)) > tail.size()) continue;
        ++tries;
        if (auto offsets = directory_offsets(f, size, tail, at, entries)) return offsets;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> local_header_offset(zip_t* z, zip_uint64_t index) {
    QString path;
    {
        const std::lock_guard hold(lock());
        const auto it = opened().find(z);
        if (it == opened().end()) return std::nullopt;
        if (it->second.offsets) {
            const auto& offsets = *it->second.offsets;
            if (!offsets || index >= offsets->size()) return std::nullopt;
            return (*offsets)[index];
        }
        path = it->second.path;
    }
    // Read outside the lock; the archive is used by this thread only.
    // None with as many members as libzip read (the file changed since): no answer.
    std::optional<std::vector<std::uint64_t>> offsets =
        local_header_offsets(path, std::uint64_t(std::max<zip_int64_t>(0, zip_get_num_entries(z, 0))));
    const std::lock_guard hold(lock());
    const auto it = opened().find(z);
    if (it == opened().end()) return std::nullopt;
    it->second.offsets = std::move(offsets);
    const auto& kept = *it->second.offsets;
    if (!kept || index >= kept->size()) return std::nullopt;
    return (*kept)[index];
}

QString archive_path(zip_t* z) {
    const std::lock_guard hold(lock());
    const auto it = opened().find(z);
    return it == opened().end() ? QString() : it->second.path;
}

}  // namespace detail

}  // namespace velmora::zip

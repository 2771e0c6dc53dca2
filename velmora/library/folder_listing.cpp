#include "velmora/library/folder_listing.h"

#include "velmora/base/text.h"
#include "velmora/config/paths.h"
#include "velmora/library/roots.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#endif

namespace velmora::library {

namespace {

// The entry of a media file name; `lower` is the name in lower case when that keeps each
// character in its place (ASCII names), else empty.
FileEntry make_entry(const QString& name, QString lower = QString()) {
    FileEntry e;
    e.name = name;
    const qsizetype ext = text::file_ext_size(name);
    if (!lower.isEmpty()) {
        e.lower = std::move(lower);
        e.stem = name.size() - ext;
        return e;
    }
    const QString ext_lower = name.right(ext).toLower();
    e.lower = name.left(name.size() - ext).toLower();
    e.stem = e.lower.size();
    e.lower += ext_lower;
    return e;
}

// Whether the entry's extension is a media extension, which the entry then keeps.
bool media_entry(FileEntry& e) {
    e.media = media_ext(e.ext());
    return e.media != nullptr;
}

// Whether the name holds nothing but ASCII (its decoded text then round-trips by itself).
bool ascii_name(const char* raw) {
    for (; *raw; ++raw) {
        if (static_cast<unsigned char>(*raw) >= 0x80) return false;
    }
    return true;
}

// An ASCII name in lower case, as QString::toLower makes it (only 'A' to 'Z' change), without
// its look-ups in the Unicode tables.
QString ascii_lower(const QString& name) {
    QString out(name.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    const char16_t* u = reinterpret_cast<const char16_t*>(name.constData());
    for (qsizetype i = 0; i < name.size(); ++i) o[i] = u[i] >= 'A' && u[i] <= 'Z' ? char16_t(u[i] + 32) : u[i];
    return out;
}

#ifndef Q_OS_WIN
double stat_mtime(const struct stat& st) { return double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) * 1e-9; }

QString os_error_text(int err, const QString& path) {
    return QStringLiteral("[Errno %1] %2: '%3'").arg(err).arg(QString::fromLocal8Bit(std::strerror(err)), path);
}

// A file name in the file system's bytes as a log or status line shows it: what decodes as
// UTF-8 stays, every other byte becomes "\xNN".
QString escaped_name(const char* raw) {
    const QByteArray bytes(raw);
    QString out;
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar c = uchar(bytes[i]);
        const int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (len > 0 && i + len <= bytes.size()) {
            const QByteArray seq = bytes.mid(i, len);
            const QString one = QString::fromUtf8(seq);
            if (one.toUtf8() == seq && !one.contains(QChar::ReplacementCharacter)) {
                out += one;
                i += len;
                continue;
            }
        }
        out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
        ++i;
    }
    return out;
}
#endif

}  // namespace

#ifndef Q_OS_WIN

OpenFolder::~OpenFolder() {
    if (fd >= 0) ::close(fd);
}

void list_folder(OpenFolder& dir, const QString& folder, Listing& out, EntryBuffer& buffer) {
    out.clear();
    dir.fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd < 0) throw os_error_text(errno, folder);
    const int fd = dir.fd;
    char* const bytes = buffer.bytes.get();
    for (;;) {
        const ssize_t got = getdents64(fd, bytes, EntryBuffer::SIZE);
        if (got < 0) throw os_error_text(errno, folder);
        if (got == 0) break;
        for (ssize_t at = 0; at < got;) {
            const dirent64* ent = reinterpret_cast<const dirent64*>(bytes + at);
            at += ent->d_reclen;
            const char* raw = ent->d_name;
            if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0))) continue;
            unsigned char type = ent->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (fstatat(fd, raw, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            if (type != DT_DIR && type != DT_REG && type != DT_LNK) continue;
            const bool ascii = ascii_name(raw);
            const QString name = ascii ? QString::fromLatin1(raw) : QFile::decodeName(raw);
            // A name that is not valid in the file system's encoding decodes with replacement
            // characters, and the decoded text names no file: such an entry could be listed but
            // never opened, so it is left out and told.
            const bool lossy = !ascii && QFile::encodeName(name) != raw;
            if (type == DT_DIR) {
                if (lossy) out.left_out << join_entry(folder, escaped_name(raw));
                else out.folders << join_entry(folder, name);
                continue;
            }
            FileEntry e = make_entry(name, ascii ? ascii_lower(name) : QString());
            if (!media_entry(e)) continue;
            if (lossy) {
                out.left_out << join_entry(folder, escaped_name(raw));
                continue;
            }
            if (type == DT_LNK) {
                // A link counts as a file only when it leads to one.
                struct stat st;
                if (fstatat(fd, raw, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
            }
            e.raw = out.raw.size();
            out.raw.append(raw, std::strlen(raw) + 1);
            out.names.push_back(e.lower);
            out.files.push_back(std::move(e));
        }
    }
}

std::optional<FileStat> file_stat(const OpenFolder& dir, const Listing& listing, const FileEntry& e) {
    struct stat st;
    if (fstatat(dir.fd, listing.raw.data() + e.raw, &st, 0) != 0) return std::nullopt;
    return FileStat{stat_mtime(st), qint64(st.st_size)};
}

#else

void list_folder(OpenFolder&, const QString& folder, Listing& out, EntryBuffer&) {
    out.clear();
    QDir d(folder);
    if (!d.exists() || !d.isReadable()) throw QStringLiteral("cannot list '%1'").arg(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        if (fi.isSymLink() && fi.isDir()) continue;
        if (fi.isDir()) {
            out.folders << join_entry(folder, fi.fileName());
            continue;
        }
        FileEntry e = make_entry(fi.fileName());
        if (!media_entry(e)) continue;
        e.st = FileStat{fi.lastModified().toMSecsSinceEpoch() / 1000.0, fi.size()};
        e.has_st = true;
        out.names.push_back(e.lower);
        out.files.push_back(std::move(e));
    }
}

std::optional<FileStat> file_stat(const OpenFolder&, const Listing&, const FileEntry& e) {
    if (!e.has_st) return std::nullopt;
    return e.st;
}

#endif

}  // namespace velmora::library

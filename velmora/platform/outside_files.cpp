/*
 * Classifies a path from its status, without opening it. The overloads all end in
 * entry_info_native, which follows a link to its target and logs special entries; only the
 * directory_entry check can answer earlier, from the listing. Nothing is kept between calls.
 */
#include "velmora/platform/outside_files.h"

#include "velmora/base/log.h"

#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace velmora::platform {

namespace {

VELMORA_LOGGER(lcOutsideFiles, "velmora.platform")

void log_special(const QByteArray& native) {
    log::debug(lcOutsideFiles(), QStringLiteral("skipped special file: %1").arg(log::plain(QFile::decodeName(native))));
}

#ifndef Q_OS_WIN
EntryKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    return EntryKind::Special;
}
#endif

}  // namespace

EntryInfo entry_info_native(const QByteArray& native) {
    EntryInfo out;
#ifndef Q_OS_WIN
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) return out;
    if (S_ISLNK(st.st_mode)) {
        out.link = true;
        // The link flag is set first and st is then overwritten by the target's status, so a
        // dangling link returns Missing with link true, and a working one gets its target's kind,
        // size and time.
        if (::stat(native.constData(), &st) != 0) return out;  // leads nowhere (or round a loop)
    }
    out.kind = kind_of(st.st_mode);
    out.size = qint64(st.st_size);
    // 5 s and 500000000 ns give 5.5.
    out.mtime = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) * 1e-9;
#else
    const QFileInfo fi(QFile::decodeName(native));
    out.link = fi.isSymLink();
    if (!fi.exists()) return out;
    out.kind = fi.isFile() ? EntryKind::File : fi.isDir() ? EntryKind::Folder : EntryKind::Special;
    out.size = fi.size();
    out.mtime = fi.lastModified().toMSecsSinceEpoch() / 1000.0;
#endif
    if (out.kind == EntryKind::Special) log_special(native);
    return out;
}

EntryInfo entry_info(const QString& path) { return entry_info_native(QFile::encodeName(path)); }

EntryInfo entry_info(const std::filesystem::path& path) {
#ifdef Q_OS_WIN
    return entry_info(QString::fromStdWString(path.native()));
#else
    return entry_info_native(QByteArray::fromStdString(path.native()));
#endif
}

bool is_regular_file_native(const QByteArray& native) { return entry_info_native(native).kind == EntryKind::File; }

bool is_regular_file(const QString& path) { return is_regular_file_native(QFile::encodeName(path)); }

bool is_regular_file(const std::filesystem::path& path) { return entry_info(path).kind == EntryKind::File; }

bool is_regular_file(const std::filesystem::directory_entry& entry) {
    // A link or any error falls through to the full check, which looks at the path afresh; the
    // error_code overloads report a failed status read through ec instead of throwing.
    std::error_code ec;
    if (!entry.is_symlink(ec) && !ec && entry.is_regular_file(ec) && !ec) return true;
    return platform::is_regular_file(entry.path());
}

}  // namespace velmora::platform

#pragma once
// One folder's listing as the library scan reads it: its sub-folders and its media files, each
// file with its lower-case name, read through one buffer kept from folder to folder. Any thread
// (a scan's own listing and buffer).

#include "velmora/library/media_ext.h"
#include "velmora/library/rows.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::library {

// One file entry of a folder listing whose extension is a media extension.
struct FileEntry {
    QString name;
    QString lower;  // the name in lower case
    qsizetype stem = 0;  // the length of the name's stem (in `lower`)
    const MediaExt* media = nullptr;  // its extension
#ifndef Q_OS_WIN
    size_t raw = 0;  // where the name as the file system gives it starts in the listing's `raw`
#else
    FileStat st;
    bool has_st = false;
#endif
    QStringView stem_lower() const { return QStringView(lower).first(stem); }
    QStringView ext() const { return QStringView(lower).sliced(stem); }
};

// One folder's listing: its sub-folders (full path texts) and its media files. Filled again for
// each folder, keeping what it has taken of memory.
struct Listing {
    QStringList folders;
    std::vector<FileEntry> files;
    std::vector<QString> names;  // lower-case names of the media files, sorted once listed
    QStringList left_out;  // media files and folders whose names don't survive a round trip to text
#ifndef Q_OS_WIN
    std::string raw;  // the media files' names as the file system gives them, each ending in a NUL
#endif
    // Whether a media file of this lower-case name is listed.
    bool lists(QStringView lower) const {
        const auto it = std::lower_bound(names.begin(), names.end(), lower,
                                         [](const QString& a, QStringView b) { return QStringView(a) < b; });
        return it != names.end() && QStringView(*it) == lower;
    }
    void sort_names() {
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return QStringView(a) < QStringView(b); });
    }

    void clear() {
        folders.clear();
        files.clear();
        names.clear();
        left_out.clear();
#ifndef Q_OS_WIN
        raw.clear();
#endif
    }
};

#ifndef Q_OS_WIN
// An open folder (closed when it goes).
struct OpenFolder {
    int fd = -1;
    OpenFolder() = default;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder();
};

// The buffer folder entries are read into, kept from folder to folder.
struct EntryBuffer {
    static constexpr size_t SIZE = 32 * 1024;
    std::unique_ptr<char[]> bytes{new char[SIZE]};
};
#else
struct OpenFolder {};
struct EntryBuffer {};
#endif

// Lists a folder completely into `out`, leaving it open in `dir` for file_stat. Throws the error
// text when the listing fails. Links to folders are neither descended into nor taken as files;
// only media files are kept; a name that would not round-trip to text goes to `left_out`.
void list_folder(OpenFolder& dir, const QString& folder, Listing& out, EntryBuffer& buffer);
// The size and time of a listed file (following a link), or nothing when it went meanwhile.
std::optional<FileStat> file_stat(const OpenFolder& dir, const Listing& listing, const FileEntry& e);

}  // namespace velmora::library

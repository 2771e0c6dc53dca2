#pragma once
// Archives opened for reading by path. The member readers (members.h) check the local header
// of a member they open against the file itself: libzip reads only the header's two lengths,
// so a member whose header is not one (a broken signature) would be read all the same.
//
// Any thread; one archive is used by one thread at a time, as libzip wants.

#include <QString>
#include <zip.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::zip {

struct ArchiveCloser {
    void operator()(zip_t* z) const;
};
// An open archive, discarded (and forgotten) when it goes.
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;

// Opens the archive at `path` read-only; null with libzip's error code in `code` when it can't.
ArchivePtr open_archive(const QString& path, int& code);

namespace detail {

// Where the local header of each member lies in the archive at `path`, by index, as its central
// directory (zip64 records included) says; none when the directory can't be read here. With
// `entries`, only a directory of that many members answers (the one libzip read).
std::optional<std::vector<std::uint64_t>> local_header_offsets(const QString& path,
                                                               std::optional<std::uint64_t> entries = std::nullopt);

// The local header offset of member `index` of an archive opened with open_archive, read once
// per archive; none for any other archive, or when its directory can't be read here.
std::optional<std::uint64_t> local_header_offset(zip_t* z, zip_uint64_t index);

// The archive's path when it was opened with open_archive, else empty.
QString archive_path(zip_t* z);

}  // namespace detail

}  // namespace velmora::zip

// Fuzz target: the drag data a drop brings: the input's first byte picks the type it travels
// under (the program's own song list, or file addresses), the rest is the data. Any program may
// offer either, so what is read back must be well formed.

#include "tests/fuzz/fuzz_support.h"
#include "velmora/library/song_drags.h"

#include <QMimeData>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    QMimeData md;
    const QByteArray payload = velmora::fuzz::bytes(data + 1, size - 1);
    if (data[0] & 1) {
        md.setData(velmora::library::SONG_MIME, payload);
        for (const velmora::db::SongRecord& song : velmora::library::songs_from_mime(&md))
            if (song.path.isEmpty()) velmora::fuzz::fail("a song record without a path");
    } else {
        md.setData(QStringLiteral("text/uri-list"), payload);
        (void)velmora::library::_local_files(&md);
    }
    return 0;
}

// Fuzz target: zipped songs. The input is the archive: its members are listed as the library
// lists them, then every member (a few dozen at most) is read through the program's own
// member reader, as far as 64 KiB of each (more repeats the same paths, slower). Damage may be
// refused with an Error only.

#include "tests/fuzz/fuzz_support.h"
#include "velmora/base/errors.h"
#include "velmora/library/zips.h"
#include "velmora/zip/members.h"

namespace lib = velmora::library;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = velmora::fuzz::input_file("song.zip", data, size);
    (void)lib::zip_members(path);
    try {
        lib::ZipPtr z = lib::open_zip(path);
        const zip_int64_t n = std::min<zip_int64_t>(zip_get_num_entries(z.get(), 0), 32);
        for (zip_int64_t i = 0; i < n; ++i) {
            try {
                (void)velmora::zip::read_head(z.get(), zip_uint64_t(i), 4096);
                qint64 total = 0;
                velmora::zip::stream_member(z.get(), zip_uint64_t(i), [&total](const char*, qint64 got) {
                    total += got;
                    return total < 64 * 1024;
                });
            } catch (const velmora::Error&) {
            }
        }
    } catch (const velmora::Error&) {
    }
    return 0;
}

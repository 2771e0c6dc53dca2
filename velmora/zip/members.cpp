#include "velmora/zip/members.h"

#include <zlib.h>

#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "velmora/base/threads.h"
#include "velmora/zip/archive.h"
#include "velmora/platform/processes/memory.h"

namespace velmora::zip {

using detail::DIRECT_SLACK;
using detail::size_mismatch;

namespace {

// The piece size of members read through libzip.
constexpr std::size_t CHUNK = 1 << 20;

[[noreturn]] void member_fail(const char* message) { throw Deflate64Error(QString::fromLatin1(message)); }

// libzip's message for its last error on the archive or the member file.
[[noreturn]] void zip_fail(zip_error_t* error) {
    throw OSError(QString::fromUtf8(zip_error_strerror(error)));
}

zip_stat_t stat_member(zip_t* z, zip_uint64_t index) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, index, 0, &st) < 0) zip_fail(zip_get_error(z));
    return st;
}

// The member's declared size. A zip64 entry may declare up to 2^64 - 1 bytes; no file holds
// 2^63 bytes or more, and such a size would turn negative as a signed count.
qint64 declared_size(const zip_stat_t& st) {
    if (st.size > static_cast<zip_uint64_t>(std::numeric_limits<qint64>::max())) member_fail("member too large");
    return static_cast<qint64>(st.size);
}

using ZipFile = std::unique_ptr<zip_file_t, int (*)(zip_file_t*)>;

// For an archive opened with open_archive: the member's local header must start with its
// signature where the central directory puts it (libzip reads only its lengths). Nothing is
// decided when the file can't be opened here.
void check_local_header(zip_t* z, zip_uint64_t index) {
    const std::optional<std::uint64_t> at = detail::local_header_offset(z, index);
    if (!at) return;
    QFile file(detail::archive_path(z));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray signature = *at <= std::uint64_t(file.size()) && file.seek(qint64(*at)) ? file.read(4) : QByteArray();
    if (signature != QByteArray("PK\x03\x04", 4)) member_fail("bad local header");
}

// The member's bytes as they lie in the archive (from just after its local header, whose own
// name and extra lengths libzip uses), still encrypted if they are.
ZipFile open_raw(zip_t* z, zip_uint64_t index) {
    check_local_header(z, index);
    zip_file_t* f = zip_fopen_index(z, index, ZIP_FL_COMPRESSED | ZIP_FL_ENCRYPTED);
    if (!f) {
        zip_error_t* error = zip_get_error(z);
        switch (zip_error_code_zip(error)) {
        case ZIP_ER_EOF:    // the header runs past the end of the file
        case ZIP_ER_INVAL:  // its offset lies past the end
        case ZIP_ER_NOZIP:
        case ZIP_ER_INCONS:
            member_fail("bad local header");
        default:
            zip_fail(error);
        }
    }
    return ZipFile(f, zip_fclose);
}

// Reads up to `n` bytes of an open member file (0 at its end); throws OSError with libzip's
// message.
qint64 read_some(zip_file_t* f, char* data, qint64 n) {
    const zip_int64_t r = zip_fread(f, data, static_cast<zip_uint64_t>(n));
    if (r < 0) throw OSError(QString::fromUtf8(zip_error_strerror(zip_file_get_error(f))));
    return static_cast<qint64>(r);
}

}  // namespace

QByteArray raw_member(zip_t* z, zip_uint64_t index) {
    const zip_stat_t st = stat_member(z, index);
    ZipFile f = open_raw(z, index);
    QByteArray out(static_cast<qsizetype>(std::min<zip_uint64_t>(st.comp_size, 64u << 20)), Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        if (got == out.size()) {
            if (static_cast<zip_uint64_t>(got) >= st.comp_size) break;
            out.resize(static_cast<qsizetype>(std::min<zip_uint64_t>(st.comp_size, static_cast<zip_uint64_t>(got) * 2)));
        }
        const qint64 r = read_some(f.get(), out.data() + got, out.size() - got);
        if (r == 0) break;
        got += static_cast<qsizetype>(r);
    }
    out.truncate(got);
    return out;
}

namespace {

// Members read whole from this size on have their CRC-32 taken on a helper thread.
constexpr zip_uint64_t CRC_HELPER_FROM = 4u << 20;

// Takes the CRC-32 of pieces of memory, in order, on a helper thread: the caller goes on with
// the pieces after them. The pieces must stay in place until finish() has returned.
class CrcHelper {
public:
    CrcHelper() : _thread(threads::start_thread(QStringLiteral("ZipCrc"), [this] { _run(); })) {}
    ~CrcHelper() { finish(); }
    CrcHelper(const CrcHelper&) = delete;
    CrcHelper& operator=(const CrcHelper&) = delete;

    void add(const char* data, qint64 size) {
        {
            const std::lock_guard lock(_lock);
            _pieces.emplace_back(data, size);
        }
        _wake.notify_one();
    }
    // The CRC-32 of every piece handed over, once the helper is through them.
    uLong finish() {
        {
            const std::lock_guard lock(_lock);
            _done = true;
        }
        _wake.notify_one();
        if (_thread.joinable()) _thread.join();
        return _crc;
    }

private:
    void _run() {
        for (;;) {
            std::pair<const char*, qint64> piece;
            {
                std::unique_lock lock(_lock);
                _wake.wait(lock, [this] { return _done || !_pieces.empty(); });
                if (_pieces.empty()) return;
                piece = _pieces.front();
                _pieces.pop_front();
            }
            _crc = crc32_z(_crc, reinterpret_cast<const Bytef*>(piece.first), static_cast<z_size_t>(piece.second));
        }
    }

    std::mutex _lock;
    std::condition_variable _wake;
    std::deque<std::pair<const char*, qint64>> _pieces;
    bool _done = false;
    uLong _crc = crc32_z(0, nullptr, 0);
    std::thread _thread;  // last: everything above is ready when it starts
};

// Inflates the Deflate64 member `index` whose stat is `st` to `sink`, and checks its CRC-32 once
// it is read to its end. With `direct` (room for the declared size and DIRECT_SLACK more), the
// content is decoded into that memory and the sink sees it there.
bool inflate_member(zip_t* z, zip_uint64_t index, const zip_stat_t& st, const Sink& sink,
                    std::uint8_t* direct = nullptr) {
    if (st.encryption_method != ZIP_EM_NONE) member_fail("encrypted zip");
    const qint64 declared = declared_size(st);
    ZipFile f = open_raw(z, index);
    // A member its central entry calls empty has nothing to decode, and libzip 1.11 hands over
    // none of its stored bytes (1.7 does): its content is empty on both, checked by its CRC-32.
    if (declared == 0) {
        if (st.crc != static_cast<std::uint32_t>(crc32_z(0, nullptr, 0))) member_fail("CRC check failed");
        return true;
    }
    // The compressed bytes end where the central directory says.
    qint64 left = static_cast<qint64>(st.comp_size);
    const Source source = [&](char* p, qint64 n) {
        const qint64 r = read_some(f.get(), p, std::min(n, left));
        left -= r;
        return r;
    };
    // Decoded in place, the content stays put: a large one is checked a piece behind the decoder.
    std::optional<CrcHelper> helper;
    if (direct && st.size >= CRC_HELPER_FROM) helper.emplace();
    uLong crc = crc32_z(0, nullptr, 0);
    const Sink checked = [&](const char* p, qint64 n) {
        if (helper)
            helper->add(p, n);
        else
            crc = crc32_z(crc, reinterpret_cast<const Bytef*>(p), static_cast<z_size_t>(n));
        return sink(p, n);
    };
    const bool whole = direct ? detail::inflate64_into(source, checked, declared, direct)
                              : inflate64(source, checked, declared);
    if (!whole) return false;
    if (helper) crc = helper->finish();
    if (static_cast<std::uint32_t>(crc) != st.crc) member_fail("CRC check failed");
    return true;
}

}  // namespace

bool stream_member(zip_t* z, zip_uint64_t index, const Sink& sink) {
    const zip_stat_t st = stat_member(z, index);
    const qint64 declared = declared_size(st);
    if (st.comp_method == DEFLATE64) return inflate_member(z, index, st, sink);
    zip_file_t* raw = zip_fopen_index(z, index, 0);
    if (!raw) zip_fail(zip_get_error(z));
    ZipFile f(raw, zip_fclose);
    const auto buf = std::make_unique_for_overwrite<char[]>(CHUNK);  // filled before it is read
    qint64 total = 0;
    // Read on to the end: libzip checks the CRC-32 when the member's data ends.
    for (;;) {
        const qint64 r = read_some(f.get(), buf.get(), static_cast<qint64>(CHUNK));
        if (r == 0) break;
        if (total + r > declared) size_mismatch(total + r, declared);
        total += r;
        if (!sink(buf.get(), r)) return false;
    }
    if (total != declared) size_mismatch(total, declared);
    return true;
}

QByteArray read_member(zip_t* z, zip_uint64_t index, qint64 max_size) {
    const zip_stat_t st = stat_member(z, index);
    // Compared unsigned: a zip64 size of 2^63 or more is refused here, not later.
    if (st.size > static_cast<zip_uint64_t>(std::max<qint64>(max_size, 0)))
        member_fail("member too large to read into memory");
    const qint64 declared = declared_size(st);
    QByteArray out;
    if (st.comp_method == DEFLATE64) {
        // Decoded in place: the content is written once, where it stays.
        out.resize(static_cast<qsizetype>(declared + static_cast<qint64>(DIRECT_SLACK)));
        platform::advise_huge_pages(out.data(), static_cast<std::size_t>(out.size()));
        inflate_member(z, index, st, [](const char*, qint64) { return true; },
                       reinterpret_cast<std::uint8_t*>(out.data()));
        out.truncate(static_cast<qsizetype>(declared));
        return out;
    }
    out.reserve(static_cast<qsizetype>(declared));
    // Written once from start to end: page faults would cost more than the copy.
    platform::advise_huge_pages(out.data(), static_cast<std::size_t>(declared));
    stream_member(z, index, [&](const char* p, qint64 n) {
        out.append(p, static_cast<qsizetype>(n));
        return true;
    });
    return out;
}

QByteArray read_head(zip_t* z, zip_uint64_t index, qint64 length) {
    QByteArray out;
    out.reserve(static_cast<qsizetype>(std::max<qint64>(length, 0)));
    if (length <= 0) return out;
    stream_member(z, index, [&](const char* p, qint64 n) {
        out.append(p, static_cast<qsizetype>(std::min(n, length - out.size())));
        return out.size() < length;
    });
    return out;
}

}  // namespace velmora::zip

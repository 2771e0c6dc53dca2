// Zip members read as streams: any piece size gives the same bytes, and members that lie about
// their size, or expand without end, never take more memory than the reader's own buffers.

#include "velmora/zip/members.h"
#include "velmora/library/durations.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/deflate_fixtures.h"
#include "tests/support/profile.h"

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::test::BitWriter;

namespace {

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
std::unique_ptr<zip_t, ZipCloser> open_zip(const QString& path) {
    int err = 0;
    return std::unique_ptr<zip_t, ZipCloser>(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err));
}

qint64 address_space_now() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::stoll(line.substr(7)) * 1024;
    return -1;
}

// Runs `body` in a forked child whose address space may grow by at most `headroom` bytes from
// where it stands, so a reader that holds what it decodes fails there, not in the test
// program. True when the body returned true; a crash or a timeout is false.
bool in_limited_child(qint64 headroom, const std::function<bool()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(60);
        const qint64 now = address_space_now();
        const rlimit limit{rlim_t(now + headroom), rlim_t(now + headroom)};
        if (now < 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
        bool ok = false;
        try {
            ok = body();
        } catch (...) {
            ok = false;
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A Deflate64 stream of `runs` * 65538 + 1 bytes "a" from a few bytes each.
QByteArray runs_of_a(int runs) {
    BitWriter w;
    w.header(true, 1).literal('a');
    for (int i = 0; i < runs; ++i) w.match(65538, 1);
    return w.end_of_block().finish();
}

std::uint32_t crc_of_a(qint64 size) {
    const QByteArray chunk(1 << 20, 'a');
    uLong crc = crc32_z(0, nullptr, 0);
    for (qint64 left = size; left > 0; left -= chunk.size())
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(chunk.constData()), z_size_t(std::min<qint64>(left, chunk.size())));
    return std::uint32_t(crc);
}

// A raw Deflate (method 8) stream of `size` zero bytes.
QByteArray deflate_zeros(qint64 size) {
    z_stream s{};
    deflateInit2(&s, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    const QByteArray chunk(1 << 20, '\0');
    QByteArray out;
    QByteArray buf(1 << 16, Qt::Uninitialized);
    for (qint64 left = size; left >= 0; left -= chunk.size()) {
        const bool last = left <= chunk.size();
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
        s.avail_in = uInt(std::min<qint64>(left, chunk.size()));
        do {
            s.next_out = reinterpret_cast<Bytef*>(buf.data());
            s.avail_out = uInt(buf.size());
            deflate(&s, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buf.constData(), buf.size() - qsizetype(s.avail_out));
        } while (s.avail_out == 0);
        if (last) break;
    }
    deflateEnd(&s);
    return out;
}

bool fails_with(const std::function<void()>& f, const QString& start) {
    try {
        f();
    } catch (const zip::Deflate64Error& e) {
        return e.message().startsWith(start);
    }
    return false;
}

}  // namespace

TEST(StreamMember, AnyPieceSizeGivesTheSameBytes) {
    const QByteArray content = test::make_text(3'000'000) + test::make_cdg_like(40'000) + test::make_random(200'000);
    const QString path = test::make_7z_zip(test::make_temp_dir(), QStringLiteral("song.bin"), content);
    ASSERT_FALSE(path.isEmpty());
    auto z = open_zip(path);
    ASSERT_TRUE(z);
    const QByteArray raw = zip::raw_member(z.get(), 0);
    ASSERT_GT(raw.size(), 600'000);  // more than two input pieces
    for (const qint64 piece : {qint64(1), qint64(7), qint64(4093), qint64(1) << 20}) {
        qint64 at = 0;
        const zip::Source source = [&](char* p, qint64 n) {
            const qint64 take = std::min({n, piece, qint64(raw.size()) - at});
            std::memcpy(p, raw.constData() + at, size_t(take));
            at += take;
            return take;
        };
        QByteArray got;
        qint64 pieces = 0;
        const zip::Sink sink = [&](const char* p, qint64 n) {
            got.append(p, qsizetype(n));
            ++pieces;
            return true;
        };
        EXPECT_TRUE(zip::inflate64(source, sink, content.size()));
        EXPECT_TRUE(got == content) << piece;
        EXPECT_GT(pieces, 2) << piece;
    }
    EXPECT_TRUE(zip::read_member(z.get(), 0) == content);
    EXPECT_TRUE(zip::read_head(z.get(), 0, 100'000) == content.left(100'000));
    // A sink that wants no more stops the reading at once.
    qint64 seen = 0;
    EXPECT_FALSE(zip::stream_member(z.get(), 0, [&](const char*, qint64 n) {
        seen += n;
        return false;
    }));
    EXPECT_LE(seen, 2 << 20);
}

TEST(StreamMember, LyingAndExplodingMembersStayWithinBoundedMemory) {
    const QString dir = test::make_temp_dir();
    constexpr qint64 HEADROOM = 96 << 20;
    // About 330 MB of content each: far beyond the headroom.
    const int runs = 5000;
    const qint64 bomb_size = qint64(runs) * 65538 + 1;
    const QByteArray bomb = runs_of_a(runs);

    test::ZipMember lying_d64;  // declares 1,000 bytes
    lying_d64.name = "song.mp3";
    lying_d64.data = bomb;
    lying_d64.size = 1000;
    lying_d64.crc = crc_of_a(1000);
    test::ZipMember true_bomb = lying_d64;  // declares what it holds
    true_bomb.size = std::uint32_t(bomb_size);
    true_bomb.crc = crc_of_a(bomb_size);
    test::ZipMember lying_deflate;  // read by libzip
    lying_deflate.name = "song.mp3";
    lying_deflate.method = 8;
    lying_deflate.data = deflate_zeros(300 << 20);
    lying_deflate.size = 1000;

    const QString lying_d64_zip = test::write_zip(dir + "/lying64.zip", {lying_d64});
    const QString bomb_zip = test::write_zip(dir + "/bomb.zip", {true_bomb});
    const QString lying_deflate_zip = test::write_zip(dir + "/lying.zip", {lying_deflate});

    struct Case {
        const char* name;
        std::function<bool()> body;
    };
    const auto read_fails = [](const QString& path, const char* message) {
        return [=] {
            auto z = open_zip(path);
            return z && fails_with([&] { zip::read_member(z.get(), 0); }, QString::fromLatin1(message));
        };
    };
    const Case cases[] = {
        {"Deflate64, declares 1,000", read_fails(lying_d64_zip, "size mismatch (")},
        {"Deflate, declares 1,000", read_fails(lying_deflate_zip, "size mismatch (")},
        {"Deflate64 bomb read into memory", read_fails(bomb_zip, "member too large to read into memory")},
        {"Deflate64 bomb streamed",
         [&] {
             auto z = open_zip(bomb_zip);
             qint64 total = 0;
             return z && zip::stream_member(z.get(), 0, [&](const char*, qint64 n) {
                        total += n;
                        return true;
                    }) && total == bomb_size;
         }},
        {"length fill of a lying zip",
         [&] { return !library::probe_duration(lying_d64_zip, std::nullopt) && !library::probe_duration(lying_deflate_zip, std::nullopt); }},
    };
    for (const Case& c : cases) EXPECT_TRUE(in_limited_child(HEADROOM, c.body)) << c.name;
    // The limit bites: holding the content would have failed.
    EXPECT_FALSE(in_limited_child(HEADROOM, [] { return QByteArray(2 * HEADROOM, 'x').size() > 0; }));
}
}  // namespace VELMORA_UNITY_ID

namespace VELMORA_UNITY_ID {

// A zip64 entry declaring 2^63 bytes or more is refused where the member is opened, read whole
// or streamed, Deflate64 or stored, before anything is held.
TEST(ReadMember, Zip64SizesPastTheSignedRangeAreRefusedAtOnce) {
    const QString dir = test::make_temp_dir();
    for (const std::uint64_t size : {std::uint64_t(1) << 63, ~std::uint64_t(0)}) {
        for (const int method : {9, 0}) {
            SCOPED_TRACE(std::to_string(size) + " method " + std::to_string(method));
            test::ZipMember m;
            m.method = method;
            m.data = method == 9 ? BitWriter().header(true, 1).literals("abc").end_of_block().finish() : "abc";
            m.crc = test::crc32_of("abc");
            m.size = 0xFFFFFFFFu;  // the real size is in the zip64 extra field
            m.central_extra = QByteArray("\x01\x00\x08\x00", 4);
            for (int i = 0; i < 8; ++i) m.central_extra += char((size >> (8 * i)) & 0xFF);
            auto z = open_zip(test::write_zip(dir + "/big.zip", {m}));
            ASSERT_TRUE(z);
            zip_stat_t st;
            ASSERT_EQ(zip_stat_index(z.get(), 0, 0, &st), 0);
            ASSERT_EQ(st.size, size);  // libzip hands the size on as it stands
            EXPECT_TRUE(fails_with([&] { zip::read_member(z.get(), 0); }, "member too large to read into memory"));
            qint64 seen = 0;
            EXPECT_TRUE(fails_with(
                [&] {
                    zip::stream_member(z.get(), 0, [&](const char*, qint64 n) {
                        seen += n;
                        return true;
                    });
                },
                "member too large"));
            EXPECT_EQ(seen, 0);
        }
    }
}

}  // namespace VELMORA_UNITY_ID

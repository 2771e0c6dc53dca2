// The Deflate64 decoder, its code tables and zip member reading, against zips made by the real
// 7z and against hand-built streams for what 7z never writes (length symbol 285) and for damage.

#include "velmora/zip/deflate64.h"
#include "velmora/zip/deflate64_tables.h"
#include "velmora/zip/members.h"

#include <QFile>
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <memory>
#include <random>

#include "tests/support/deflate_fixtures.h"
#include "tests/support/profile.h"
#include "velmora/zip/archive.h"

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::zip;
using velmora::test::BitWriter;

namespace {

using ZipPtr = ArchivePtr;

ZipPtr open_zip(const QString& path) {
    int err = 0;
    ZipPtr z = open_archive(path, err);
    EXPECT_NE(z, nullptr) << "zip_open failed with " << err << " for " << path.toStdString();
    return z;
}

int member_method(zip_t* z, zip_uint64_t index) {
    zip_stat_t st;
    zip_stat_init(&st);
    zip_stat_index(z, index, 0, &st);
    return st.comp_method;
}

// The message of the Deflate64Error that `f` raises ("" when it raises none).
template <class F>
QString error_of(F&& f) {
    try {
        f();
    } catch (const Deflate64Error& e) {
        return e.message();
    }
    return {};
}

}  // namespace

// ---- real encoder -------------------------------------------------------------------------

struct RealCase {
    const char* name;
    QByteArray (*content)();
    bool deflate64;  // 7z keeps the method (random data it may store)
};

void PrintTo(const RealCase& c, std::ostream* os) { *os << c.name; }

class RealZipTest : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealZipTest, DecodesByteExact) {
    const RealCase& c = GetParam();
    const QByteArray content = c.content();
    const QString zip = test::make_7z_zip(test::make_temp_dir(), QString::fromLatin1(c.name), content);
    ASSERT_FALSE(zip.isEmpty());
    auto z = open_zip(zip);
    ASSERT_TRUE(z);
    if (c.deflate64) {
        EXPECT_EQ(member_method(z.get(), 0), DEFLATE64);
    }
    const QByteArray got = read_member(z.get(), 0);
    ASSERT_EQ(got.size(), content.size());
    EXPECT_TRUE(got == content);
    // Read whole, a member is decoded in place; streamed, through the window: the same bytes.
    QByteArray streamed;
    EXPECT_TRUE(stream_member(z.get(), 0, [&](const char* p, qint64 n) {
        streamed.append(p, static_cast<qsizetype>(n));
        return true;
    }));
    EXPECT_TRUE(streamed == content);
}

INSTANTIATE_TEST_SUITE_P(
    SevenZip, RealZipTest,
    ::testing::Values(
        RealCase{"text.txt", [] { return test::make_text(400'000); }, true},
        // several megabytes: content handed on (and checked) a piece at a time
        RealCase{"long.txt", [] { return test::make_text(3'500'000); }, true},
        RealCase{"song.cdg", [] { return test::make_cdg_like(30'000); }, true},
        RealCase{"noise.bin", [] { return test::make_random(200'000); }, false},
        // distances past 32 KiB: a 48 KiB block of noise, repeated
        RealCase{"repeat.bin", [] { return test::make_random(48 * 1024).repeated(5); }, true}),
    [](const ::testing::TestParamInfo<RealCase>& p) {
        const std::string name = p.param.name;
        return name.substr(0, name.find('.'));
    });

// ---- code tables ----------------------------------------------------------------------------

TEST(Deflate64Tables, BuildsCanonicalLookupTables) {
    struct Case {
        std::vector<int> lengths;
        detail::LookupTable want;
    };
    const std::vector<Case> cases = {
        {{}, {{-1}, 0}},
        {{0, 0, 0}, {{-1}, 0}},
        {{0, 1}, {{17, -1}, 1}},
        {{1}, {{1, -1}, 1}},  // incomplete
        {{3, 3, 3, 3, 3, 2, 4, 4},
         {{82, 35, 3, 67, 82, 51, 19, 100, 82, 35, 3, 67, 82, 51, 19, 116}, 4}},
        // over-subscribed: symbol 2 (code 10) overwrites index 1; symbol 3 (code 11) lands past the end
        {{1, 1, 1}, {{1, 33}, 1}},
        {{1, 1, 1, 1}, {{1, 33}, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(detail::build(c.lengths), c.want) << ::testing::PrintToString(c.lengths);
}

TEST(Deflate64Tables, FixedTablesAreCompleteAndBuiltOnce) {
    const auto& [lit, dist] = detail::fixed();
    EXPECT_EQ(&detail::fixed(), &detail::fixed());
    ASSERT_EQ(lit.maxlen, 9);
    ASSERT_EQ(lit.table.size(), 512u);
    ASSERT_EQ(dist.maxlen, 5);
    ASSERT_EQ(dist.table.size(), 32u);
    EXPECT_EQ(std::count(lit.table.begin(), lit.table.end(), -1), 0);
    EXPECT_EQ(std::count(dist.table.begin(), dist.table.end(), -1), 0);
    EXPECT_EQ(lit.table[12], 8);
    EXPECT_EQ(lit.table[268], 8);
    EXPECT_EQ(std::count(lit.table.begin(), lit.table.end(), 2313), 1);
    EXPECT_EQ(lit.table[19], 2313);
    for (int i : {0, 128, 256, 384}) EXPECT_EQ(lit.table[i], 4103);
    EXPECT_EQ(lit.table[227], 4600);
    EXPECT_EQ(lit.table[483], 4600);
    EXPECT_EQ(dist.table[16], 21);
    EXPECT_EQ(dist.table[15], 485);
    EXPECT_EQ(dist.table[31], 501);
}

// The decoder's two-level tables must answer every bit pattern as the reference table does,
// for complete, incomplete and over-subscribed sets alike.
TEST(Deflate64Tables, FastTablesAnswerLikeTheReference) {
    std::mt19937 rng(7);
    auto random_set = [&](int count, int kind) {
        std::vector<int> lengths(static_cast<std::size_t>(count), 0);
        if (kind == 0) {  // complete: split leaves of a code tree at random
            std::vector<int> leaves{0};
            while (static_cast<int>(leaves.size()) < count) {
                const auto i = rng() % leaves.size();
                if (leaves[i] >= 15) continue;
                const int d = ++leaves[i];
                leaves.push_back(d);
            }
            for (int s = 0; s < count; ++s) lengths[static_cast<std::size_t>(s)] = leaves[static_cast<std::size_t>(s)];
            std::shuffle(lengths.begin(), lengths.end(), rng);
        } else {
            for (auto& l : lengths) l = (rng() % 3 == 0) ? 0 : 1 + static_cast<int>(rng() % 15);
            if (kind == 1) {  // incomplete: drop codes until the set fits
                auto kraft = [&] {
                    double k = 0;
                    for (int l : lengths) k += l ? std::ldexp(1.0, -l) : 0;
                    return k;
                };
                while (kraft() >= 1.0) {
                    auto& l = lengths[rng() % lengths.size()];
                    if (l) l = std::min(15, l + 1);
                }
            }
        }
        return lengths;
    };
    int checked = 0;
    for (int round = 0; round < 300; ++round) {
        const int kind = round % 3;
        const auto alphabet = round % 2 ? detail::Alphabet::Distance : detail::Alphabet::LiteralLength;
        const int count = alphabet == detail::Alphabet::Distance ? 1 + static_cast<int>(rng() % 32)
                                                                  : 257 + static_cast<int>(rng() % 32);
        const auto lengths = random_set(count, kind);
        const auto ref = detail::build(lengths);
        detail::FastTable fast;
        detail::build_fast(fast, lengths.data(), count, alphabet, alphabet == detail::Alphabet::Distance ? 8 : 10);
        for (unsigned i = 0; i < ref.table.size(); ++i) {
            std::uint32_t e = fast.t[i & fast.mask];
            if (e & detail::entry::SUB) e = fast.t[(e >> 16) + ((i >> fast.root) & ((1u << (e & 15)) - 1))];
            const int r = ref.table[i];
            const std::uint32_t want = r < 0 ? 0 : detail::fast_entry(r >> 4, r & 15, alphabet);
            ASSERT_EQ(e, want) << "round " << round << " index " << i;
            ++checked;
        }
    }
    EXPECT_GT(checked, 100000);
}

// Over-subscribed sets of many short codes: later symbols overwrite most slots of earlier ones,
// and codes run past their length (the decoder fills each slot once, from the last symbol back).
TEST(Deflate64Tables, ManyShortOverSubscribedCodesAnswerLikeTheReference) {
    struct Case {
        const char* name;
        detail::Alphabet alphabet;
        std::vector<int> lengths;
    };
    auto lengths = [](int count, auto length_of) {
        std::vector<int> v(static_cast<std::size_t>(count));
        for (int s = 0; s < count; ++s) v[static_cast<std::size_t>(s)] = length_of(s);
        return v;
    };
    const std::vector<Case> cases = {
        {"all one bit", detail::Alphabet::LiteralLength, lengths(288, [](int) { return 1; })},
        {"one bit, one long code last", detail::Alphabet::LiteralLength,
         lengths(288, [](int s) { return s == 287 ? 15 : 1; })},
        {"one and fifteen bits by turns", detail::Alphabet::LiteralLength, lengths(288, [](int s) { return s % 2 ? 15 : 1; })},
        {"short codes growing", detail::Alphabet::LiteralLength, lengths(288, [](int s) { return 1 + s % 4; })},
        {"gaps and long codes first", detail::Alphabet::LiteralLength,
         lengths(286, [](int s) { return s < 20 ? 15 - s % 3 : (s % 5 == 0 ? 0 : 2 + s % 3); })},
        {"distances, all two bits", detail::Alphabet::Distance, lengths(32, [](int) { return 2; })},
    };
    for (const auto& c : cases) {
        const auto ref = detail::build(c.lengths);
        detail::FastTable fast;
        detail::build_fast(fast, c.lengths.data(), static_cast<int>(c.lengths.size()), c.alphabet,
                           c.alphabet == detail::Alphabet::Distance ? 8 : 10);
        ASSERT_EQ(fast.t.size(), ref.table.size()) << c.name;
        for (unsigned i = 0; i < ref.table.size(); ++i) {
            const int r = ref.table[i];
            const std::uint32_t want = r < 0 ? 0 : detail::fast_entry(r >> 4, r & 15, c.alphabet);
            ASSERT_EQ(fast.t[i], want) << c.name << ", index " << i;
        }
    }
}

// ---- hand-built streams ---------------------------------------------------------------------

namespace {

// Byte-by-byte reference of a match.
void ref_match(QByteArray& out, int length, int dist) {
    for (int i = 0; i < length; ++i) out += out.at(out.size() - dist);
}

// Code-length code of the hand-made dynamic headers: symbols 0 and 1 take 2 bits (00, 01),
// symbols 2, 16, 17 and 18 take 3 bits (100, 101, 110, 111).
struct Cl {
    int sym;
    std::uint32_t extra = 0;
};
Cl zeros(int r) { return r <= 10 ? Cl{17, static_cast<std::uint32_t>(r - 3)} : Cl{18, static_cast<std::uint32_t>(r - 11)}; }

BitWriter dynamic_header(bool final, int hlit, int hdist, const std::vector<Cl>& items) {
    BitWriter w;
    w.header(final, 2).bits(static_cast<std::uint32_t>(hlit - 257), 5).bits(static_cast<std::uint32_t>(hdist - 1), 5);
    std::array<int, 19> cl{};
    cl[0] = cl[1] = 2;
    cl[2] = cl[16] = cl[17] = cl[18] = 3;
    w.bits(18 - 4, 4);  // the last length sent is symbol 1's, 18th in the order
    for (int i = 0; i < 18; ++i) w.bits(static_cast<std::uint32_t>(cl[static_cast<std::size_t>(detail::CL_ORDER[static_cast<std::size_t>(i)])]), 3);
    for (const Cl& c : items) {
        switch (c.sym) {
        case 0: w.code(0, 2); break;
        case 1: w.code(1, 2); break;
        case 2: w.code(4, 3); break;
        case 16: w.code(5, 3).bits(c.extra, 2); break;
        case 17: w.code(6, 3).bits(c.extra, 3); break;
        case 18: w.code(7, 3).bits(c.extra, 7); break;
        default: ADD_FAILURE() << "no code for " << c.sym;
        }
    }
    return w;
}

// Literal/length lengths: 'a' one bit (code 0), end of block one bit (code 1); 97 zeros made of
// a 17 and a 16 that repeats the zero.
std::vector<Cl> a_and_end(int dist_items) {
    std::vector<Cl> items = {zeros(94), {16, 0}, {1}, zeros(138), zeros(20), {1}};
    if (dist_items > 0) items.push_back(zeros(dist_items));
    return items;
}

QByteArray a_stream_bits(BitWriter w, int as, bool end) {
    for (int i = 0; i < as; ++i) w.code(0, 1);
    if (end) w.code(1, 1);
    return w.finish();
}

}  // namespace

TEST(Inflate64, LengthSymbol285) {
    struct Case {
        const char* name;
        QByteArray prefix;  // stored first, when long
        std::vector<std::pair<int, int>> matches;
        bool force_285;
    };
    const QByteArray noise = test::make_random(70'000);
    const std::vector<Case> cases = {
        {"worked example", "AB", {{1000, 2}}, true},
        {"smallest, extra value 0", "A", {{3, 1}}, true},
        {"longest match, overlapping", "xyz", {{65538, 3}}, true},
        {"output crosses 64 KiB", "q", {{65538, 1}, {1000, 65536}, {40000, 40000}}, true},
        // distance codes 30 and 31 at their ends, and whole-window copies past the 64 KiB mark
        {"window-wide distances", noise,
         {{5, 32769}, {5, 49152}, {5, 49153}, {258, 65536}, {65538, 65536}, {300, 65535}}, false},
    };
    for (const auto& c : cases) {
        BitWriter w;
        QByteArray want = c.prefix;
        if (c.prefix.size() > 100) {
            for (qsizetype at = 0; at < c.prefix.size(); at += 65535) w.stored(false, c.prefix.mid(at, 65535));
            w.header(true, 1);
        } else {
            w.header(true, 1).literals(c.prefix);
        }
        for (auto [length, dist] : c.matches) {
            w.match(length, dist, c.force_285);
            ref_match(want, length, dist);
        }
        const QByteArray got = inflate64(w.end_of_block().finish(), want.size());
        EXPECT_EQ(got.size(), want.size()) << c.name;
        EXPECT_TRUE(got == want) << c.name;
    }
}

struct StreamCase {
    const char* name;
    QByteArray stream;
    std::optional<qint64> expected = {};
    std::optional<qint64> limit = {};
    QByteArray result = {};
    QString error = {};
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class StreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamTest, DecodesOrFails) {
    const StreamCase& c = GetParam();
    QByteArray got;
    const QString error = error_of([&] { got = inflate64(c.stream, c.expected, c.limit); });
    EXPECT_EQ(error, c.error);
    if (c.error.isEmpty()) {
        EXPECT_EQ(got.size(), c.result.size());
        EXPECT_TRUE(got == c.result);
    }
}

namespace {

QByteArray bytes(std::initializer_list<int> list) {
    QByteArray b;
    for (int v : list) b += static_cast<char>(v);
    return b;
}

// A fixed block of `count` copies of `c` (a literal and one overlapping match).
BitWriter& run_block(BitWriter& w, bool final, char c, int count) {
    return w.header(final, 1).literal(static_cast<std::uint8_t>(c)).match(count - 1, 1).end_of_block();
}

QByteArray two_blocks_then_bad() {
    BitWriter w;
    run_block(w, false, 'x', 100);
    return w.header(true, 3).finish();
}
QByteArray three_blocks() {
    BitWriter w;
    run_block(w, false, 'x', 100);
    run_block(w, false, 'y', 100);
    return run_block(w, true, 'z', 100).finish();
}

const QByteArray X100(100, 'x');
const QByteArray XY200 = QByteArray(100, 'x') + QByteArray(100, 'y');

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Inflate64, StreamTest,
    ::testing::Values(
        // stored blocks
        StreamCase{"empty input", {}, {}, {}, {}, "truncated stored block"},
        StreamCase{"cut inside the stored header", bytes({0x01, 0x00}), {}, {}, {}, "truncated stored block"},
        StreamCase{"empty final stored block", bytes({0x01, 0x00, 0x00, 0xFF, 0xFF}), 0, {}, {}, {}},
        StreamCase{"bad NLEN of an empty block", bytes({0x01, 0x00, 0x00, 0xFE, 0xFF}), {}, {}, {}, "bad stored block length"},
        StreamCase{"bad NLEN", bytes({0x01, 0x05, 0x00, 0xFB, 0xFF, 1, 2, 3, 4, 5}), {}, {}, {}, "bad stored block length"},
        StreamCase{"stored block cut short", bytes({0x01, 0x0A, 0x00, 0xF5, 0xFF, 'a', 'b', 'c', 'd'}), {}, {}, "abcd", {}},
        StreamCase{"stored block cut short, size known", bytes({0x01, 0x0A, 0x00, 0xF5, 0xFF, 'a', 'b', 'c', 'd'}), 10, {}, {},
                   "size mismatch (4 vs 10)"},
        StreamCase{"block type 3 first", bytes({0x07}), {}, {}, {}, "invalid block type"},
        // fixed blocks
        StreamCase{"symbol 286", BitWriter().header(true, 1).fixed_symbol(286).finish(), {}, {}, {}, "bad length symbol"},
        StreamCase{"symbol 287", BitWriter().header(true, 1).literal('a').fixed_symbol(287).finish(), {}, {}, {}, "bad length symbol"},
        StreamCase{"one literal, distance 1", BitWriter().header(true, 1).literal('a').match(10, 1).end_of_block().finish(), {}, {},
                   QByteArray(11, 'a'), {}},
        StreamCase{"distance 3, length 258", BitWriter().header(true, 1).literals("abc").match(258, 3).end_of_block().finish(), {}, {},
                   QByteArray("abc").repeated(87), {}},
        StreamCase{"back to the first byte", BitWriter().header(true, 1).literals("abc").match(3, 3).end_of_block().finish(), {}, {},
                   "abcabc", {}},
        StreamCase{"one byte too far", BitWriter().header(true, 1).literals("abc").match(3, 4).end_of_block().finish(), {}, {}, {},
                   "distance too far back"},
        StreamCase{"match into a stored block",
                   BitWriter().stored(false, "hello").header(true, 1).match(5, 5).end_of_block().finish(), {}, {}, "hellohello", {}},
        StreamCase{"bytes after the final block",
                   BitWriter().header(true, 1).literals("ok").end_of_block().finish() + "trailing junk", 2, {}, "ok", {}},
        // dynamic headers
        StreamCase{"all-zero code-length code", BitWriter().header(true, 2).bits(0, 14).bits(0, 12).finish(), {}, {}, {},
                   "bad code length code"},
        StreamCase{"repeat first", dynamic_header(true, 257, 1, {{16, 0}}).finish(), {}, {}, {},
                   "repeat with no previous length"},
        StreamCase{"lengths end exactly", a_stream_bits(dynamic_header(true, 257, 3, a_and_end(3)), 2, true), 2, {},
                   "aa", {}},
        StreamCase{"lengths overflow by one", a_stream_bits(dynamic_header(true, 257, 2, a_and_end(3)), 2, true), {}, {},
                   {}, "code lengths overflow"},
        StreamCase{"incomplete literal code",
                   dynamic_header(true, 257, 1, {zeros(97), {2}, zeros(138), zeros(20), {2}, {0}}).code(2, 2).finish(), {},
                   {}, {}, "bad literal/length code"},
        StreamCase{"no distance codes, literals only",
                   dynamic_header(true, 258, 1, {zeros(97), {1}, zeros(138), zeros(20), {2}, {2}, {0}})
                       .code(0, 1).code(0, 1).code(2, 2).finish(),
                   {}, {}, "aa", {}},
        StreamCase{"no distance codes, a match",
                   dynamic_header(true, 258, 1, {zeros(97), {1}, zeros(138), zeros(20), {2}, {2}, {0}})
                       .code(0, 1).code(3, 2).finish(),
                   {}, {}, {}, "bad distance code"},
        // limit and expected size, tested at the end of each compressed block
        StreamCase{"limit inside the first block", two_blocks_then_bad(), {}, 50, QByteArray(50, 'x'), {}},
        StreamCase{"limit 0", two_blocks_then_bad(), {}, 0, {}, {}},
        StreamCase{"limit in the second block", three_blocks(), {}, 150, XY200.left(150), {}},
        StreamCase{"limit beyond the end", three_blocks(), {}, 1000, XY200 + QByteArray(100, 'z'), {}},
        StreamCase{"stored blocks only pass the limit", BitWriter().stored(false, "abc").stored(true, "def").finish(), {}, 1, "abcdef", {}},
        StreamCase{"size test before the limit", two_blocks_then_bad(), 80, 50, {}, "size mismatch (100 vs 80)"},
        StreamCase{"size passed at a block end", three_blocks(), 150, {}, {}, "size mismatch (200 vs 150)"},
        StreamCase{"size short at the end", three_blocks(), 301, {}, {}, "size mismatch (300 vs 301)"},
        // a stream that ends a few bits early still reaches its end-of-block code in the zero bits
        StreamCase{"last code cut off", BitWriter().header(true, 1).literals("hello").finish(), {}, {}, "hello", {}},
        StreamCase{"last code cut off, size known", BitWriter().header(true, 1).literals("hello").finish(), 6, {}, {},
                   "size mismatch (5 vs 6)"}),
    [](const ::testing::TestParamInfo<StreamCase>& p) {
        std::string name;
        for (char ch : std::string(p.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// A block whose all-zero bit pattern is a literal would decode the zero bits past the end
// for ever; it ends with an error instead.
TEST(Inflate64, CutOffBlockEndsWithAnError) {
    const QByteArray stream = a_stream_bits(dynamic_header(true, 257, 3, a_and_end(3)), 5, false);
    EXPECT_EQ(error_of([&] { inflate64(stream); }), "unexpected end of data");
    EXPECT_EQ(error_of([&] { inflate64(stream, {}, 1'000'000); }), "unexpected end of data");
}

// A real stream cut anywhere ends quickly with an error when its size is known, and never hangs.
TEST(Inflate64, TruncatedRealStreamsFail) {
    const QByteArray content = test::make_text(300'000) + test::make_cdg_like(5'000);
    const QString zip = test::make_7z_zip(test::make_temp_dir(), QStringLiteral("cut.bin"), content);
    ASSERT_FALSE(zip.isEmpty());
    auto z = open_zip(zip);
    const QByteArray raw = raw_member(z.get(), 0);
    ASSERT_GT(raw.size(), 1000);
    for (int i = 0; i < 40; ++i) {
        const qsizetype cut = raw.size() * i / 40 + i;
        const QByteArray part = raw.left(cut);
        EXPECT_FALSE(error_of([&] { inflate64(part, content.size()); }).isEmpty()) << "cut at " << cut;
        try {
            EXPECT_LT(inflate64(part).size(), content.size());
        } catch (const Deflate64Error&) {
        }
    }
}

// Output that runs away past the expected size stops within a longest match of it.
TEST(Inflate64, RunawayOutputStopsEarly) {
    BitWriter w;
    w.header(true, 1).literal('a');
    for (int i = 0; i < 3000; ++i) w.match(65538, 1);  // about 200 MB from 11 KB
    const QByteArray bomb = w.end_of_block().finish();
    const QString error = error_of([&] { inflate64(bomb, 1000); });
    ASSERT_TRUE(error.startsWith("size mismatch (")) << error.toStdString();
    const qint64 at = error.mid(15, error.indexOf(' ', 15) - 15).toLongLong();
    EXPECT_GT(at, 1000);
    EXPECT_LE(at, 1000 + 2 * detail::MAX_MATCH);
    EXPECT_TRUE(error.endsWith(" vs 1000)"));
    // only the start wanted: the block is left once the output is a longest match past the limit
    EXPECT_EQ(inflate64(bomb, {}, 10), QByteArray(10, 'a'));
}

// ---- zip members ----------------------------------------------------------------------------

namespace {

// A short Deflate64 stream of `content` (fixed block: literals and one long match).
QByteArray small_stream(QByteArray& content) {
    content = "karaoke night ";
    BitWriter w;
    w.header(true, 1).literals(content).match(300, 14).end_of_block();
    ref_match(content, 300, 14);
    return w.finish();
}

// The first content of the form "crc-N" whose CRC-32 has its top bit set.
QByteArray high_crc_content() {
    for (int i = 0;; ++i) {
        QByteArray c = "crc-" + QByteArray::number(i);
        if (test::crc32_of(c) >= 0x80000000u) return c;
    }
}

}  // namespace

TEST(ReadMember, ReadsDeflate64MembersByTheirCentralEntry) {
    QByteArray content;
    const QByteArray stream = small_stream(content);
    std::vector<test::ZipMember> members;
    std::vector<QByteArray> want;
    auto add = [&](test::ZipMember m, const QByteArray& w) {
        m.name = "m" + QByteArray::number(members.size());
        members.push_back(m);
        want.push_back(w);
    };
    add(test::deflate64_member(stream, content), content);
    // sizes and CRC left to a data descriptor: the local header's own fields are not read
    auto described = test::deflate64_member(stream, content);
    described.flags = 0x0008;
    add(described, content);
    // the local header carries a longer extra field than the central entry
    auto extra = test::deflate64_member(stream, content);
    extra.local_extra = QByteArray("\xfe\xca\x08\x00", 4) + "12345678";
    add(extra, content);
    // a stream of one end-of-block code
    add(test::deflate64_member(bytes({0x03, 0x00}), {}), {});
    const QByteArray high = high_crc_content();
    add(test::deflate64_member(BitWriter().header(true, 1).literals(high).end_of_block().finish(), high), high);

    auto z = open_zip(test::write_zip(test::make_temp_dir() + "/members.zip", members));
    ASSERT_TRUE(z);
    for (std::size_t i = 0; i < members.size(); ++i) {
        // (libzip 1.11 reads none of a member's stored bytes when its size is 0; 1.7 reads them.)
        if (members[i].size != 0) {
            EXPECT_EQ(raw_member(z.get(), i), members[i].data) << i;
        }
        EXPECT_EQ(read_member(z.get(), i), want[i]) << i;
    }
}

TEST(ReadMember, DamagedDeflate64Members) {
    QByteArray content;
    const QByteArray stream = small_stream(content);
    struct Case {
        const char* name;
        test::ZipMember member;
        QString error;
    };
    std::vector<Case> cases;
    auto base = test::deflate64_member(stream, content);
    auto encrypted = base;
    encrypted.flags = 0x0001;
    cases.push_back({"encrypted flag", encrypted, "encrypted zip"});
    auto past_end = base;
    past_end.central_offset = 1'000'000;
    cases.push_back({"local header past the end", past_end, "bad local header"});
    // unzip and 7-Zip refuse a local header without its signature, and so does the reader
    auto unsigned_header = base;
    unsigned_header.local_signature = QByteArray("PK\x03\x05", 4);
    cases.push_back({"broken local header signature", unsigned_header, "bad local header"});
    // the offset in the zip64 extra field of the central entry
    auto far = base;
    far.central_offset = 0xFFFFFFFFu;
    far.central_extra = QByteArray("\x01\x00\x08\x00", 4) + QByteArray(8, '\0');
    cases.push_back({"offset in the zip64 field", far, ""});
    far.local_signature = "PK\x05\x06";
    cases.push_back({"offset in the zip64 field, broken signature", far, "bad local header"});
    // a literal changed: same size, other bytes
    auto flipped = test::deflate64_member(BitWriter().header(true, 1).literals("karaoke Night ").match(300, 14).end_of_block().finish(), content);
    cases.push_back({"changed data", flipped, "CRC check failed"});
    auto sized = base;
    sized.size = static_cast<std::uint32_t>(content.size() + 1);
    cases.push_back({"wrong size", sized, QStringLiteral("size mismatch (%1 vs %2)").arg(content.size()).arg(content.size() + 1)});
    auto short_sized = base;
    short_sized.size = static_cast<std::uint32_t>(content.size() - 1);
    cases.push_back({"declared shorter than its content", short_sized,
                     QStringLiteral("size mismatch (%1 vs %2)").arg(content.size()).arg(content.size() - 1)});
    // far more content than declared: stopped within a longest match and the slack of the room
    BitWriter bomb;
    bomb.header(true, 1).literal('a');
    for (int i = 0; i < 40; ++i) bomb.match(65538, 1);
    auto runaway = test::deflate64_member(bomb.end_of_block().finish(), "abc");
    cases.push_back({"runaway content", runaway, QStringLiteral("size mismatch (131077 vs 3)")});
    // declared empty, with the CRC-32 of some content: the content is the central entry's
    auto emptied = base;
    emptied.size = 0;
    cases.push_back({"declared empty with another CRC", emptied, "CRC check failed"});

    for (const auto& c : cases) {
        const QString path = test::write_zip(test::make_temp_dir() + "/damaged.zip", {c.member});
        int err = 0;
        ZipPtr z = open_archive(path, err);
        if (!z) {
            ADD_FAILURE() << c.name << ": libzip refused the archive (" << err << ")";
            continue;
        }
        EXPECT_EQ(error_of([&] { read_member(z.get(), 0); }), c.error) << c.name;
        if (c.error == "bad local header") {
            EXPECT_EQ(error_of([&] { raw_member(z.get(), 0); }), c.error) << c.name;
            EXPECT_EQ(error_of([&] { stream_member(z.get(), 0, [](const char*, qint64) { return true; }); }), c.error)
                << c.name;
        }
    }
}

// Bytes after the end record (a download's padding, a stranger's tail) leave the local header
// checked: unzip and 7-Zip find that record too, and libzip opens the archive all the same.
TEST(ReadMember, BytesAfterTheEndRecordKeepTheLocalHeaderChecked) {
    QByteArray content;
    const QByteArray stream = small_stream(content);
    const auto good = test::deflate64_member(stream, content);
    auto damaged = good;
    damaged.local_signature = QByteArray("PK\x03\x05", 4);
    for (const QByteArray& after : {QByteArray(1, '\n'), test::make_random(100)}) {
        for (const bool broken : {false, true}) {
            SCOPED_TRACE(std::to_string(after.size()) + (broken ? " bytes after, damaged" : " bytes after"));
            const QString path = test::write_zip(test::make_temp_dir() + "/tail.zip", {broken ? damaged : good});
            {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::Append));
                ASSERT_EQ(f.write(after), after.size());
            }
            int err = 0;
            ZipPtr z = open_archive(path, err);
            ASSERT_TRUE(z) << "libzip refused the archive (" << err << ")";
            if (broken) {
                EXPECT_EQ(error_of([&] { read_member(z.get(), 0); }), "bad local header");
                EXPECT_EQ(error_of([&] { raw_member(z.get(), 0); }), "bad local header");
            } else {
                EXPECT_EQ(read_member(z.get(), 0), content);
            }
        }
    }
}

// One changed byte in the data of a real member that still decodes to the right size.
TEST(ReadMember, FlippedDataByteFailsTheCrc) {
    const QByteArray content = test::make_random(3000);
    // stored blocks inside a Deflate64 stream: every data byte decodes as itself
    const QString dir = test::make_temp_dir();
    auto member = test::deflate64_member(BitWriter().stored(true, content).finish(), content);
    auto z = open_zip(test::write_zip(dir + "/ok.zip", {member}));
    EXPECT_EQ(read_member(z.get(), 0), content);
    member.data[1500] = static_cast<char>(member.data[1500] ^ 0x20);
    auto bad = open_zip(test::write_zip(dir + "/bad.zip", {member}));
    EXPECT_EQ(error_of([&] { read_member(bad.get(), 0); }), "CRC check failed");
}

TEST(ReadMember, EncryptedByRealEncoder) {
    const QString zip = test::make_7z_zip(test::make_temp_dir(), QStringLiteral("secret.txt"), test::make_text(20'000),
                                          {QStringLiteral("-psecret"), QStringLiteral("-mem=ZipCrypto")});
    ASSERT_FALSE(zip.isEmpty());
    auto z = open_zip(zip);
    ASSERT_EQ(member_method(z.get(), 0), DEFLATE64);
    EXPECT_EQ(error_of([&] { read_member(z.get(), 0); }), "encrypted zip");
}

// Stored and Deflate members come from libzip as they are, its errors as its own.
TEST(ReadMember, OtherMethodsGoThroughLibzip) {
    const QString path = test::make_temp_dir() + "/plain.zip";
    const QByteArray stored = test::make_random(5000), deflated = test::make_text(50'000);
    {
        int err = 0;
        zip_t* z = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_TRUE(z);
        zip_source_t* s1 = zip_source_buffer(z, stored.constData(), static_cast<zip_uint64_t>(stored.size()), 0);
        zip_source_t* s2 = zip_source_buffer(z, deflated.constData(), static_cast<zip_uint64_t>(deflated.size()), 0);
        ASSERT_GE(zip_file_add(z, "song.mp3", s1, 0), 0);
        ASSERT_GE(zip_file_add(z, "song.cdg", s2, 0), 0);
        zip_set_file_compression(z, 0, ZIP_CM_STORE, 0);
        zip_set_file_compression(z, 1, ZIP_CM_DEFLATE, 0);
        ASSERT_EQ(zip_close(z), 0);
    }
    {
        auto z = open_zip(path);
        ASSERT_EQ(member_method(z.get(), 0), ZIP_CM_STORE);
        ASSERT_EQ(member_method(z.get(), 1), ZIP_CM_DEFLATE);
        EXPECT_EQ(read_member(z.get(), 0), stored);
        EXPECT_EQ(read_member(z.get(), 1), deflated);
    }
    // the Deflate member's CRC damaged in the central directory: libzip's own check fails
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray all = f.readAll();
    const qsizetype central = all.lastIndexOf(QByteArray("PK\x01\x02", 4));
    all[central + 16] = static_cast<char>(all[central + 16] ^ 0xFF);
    f.seek(0);
    f.write(all);
    f.close();
    auto z = open_zip(path);
    try {
        read_member(z.get(), 1);
        ADD_FAILURE() << "no error";
    } catch (const Deflate64Error& e) {
        ADD_FAILURE() << "a Deflate64Error: " << e.message().toStdString();
    } catch (const OSError& e) {
        EXPECT_EQ(e.message(), "CRC error");
    }
}
}  // namespace VELMORA_UNITY_ID

// The Deflate64 decoder, its code tables and zip member reading, against zips made by the real
// 7z and against hand-built streams for what 7z never writes (length symbol 285) and for damage.

#include "velmora/deflate64.h"
#include "velmora/deflate64_tables.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <memory>

#include "tests/support/deflate_fixtures.h"
#include "tests/support/profile.h"

using namespace velmora;
using namespace velmora::deflate64;
using velmora::test::BitWriter;

namespace {

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

ZipPtr open_zip(const QString& path) {
    int err = 0;
    zip_t* z = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &err);
    EXPECT_NE(z, nullptr) << "zip_open failed with " << err << " for " << path.toStdString();
    return ZipPtr(z);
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
}

INSTANTIATE_TEST_SUITE_P(
    SevenZip, RealZipTest,
    ::testing::Values(
        RealCase{"text.txt", [] { return test::make_text(400'000); }, true},
        RealCase{"song.cdg", [] { return test::make_cdg_like(30'000); }, true},
        RealCase{"noise.bin", [] { return test::make_random(200'000); }, false},
        // distances past 32 KiB: a 48 KiB block of noise, repeated
        RealCase{"repeat.bin", [] { return test::make_random(48 * 1024).repeated(5); }, true}),
    [](const ::testing::TestParamInfo<RealCase>& p) {
        const std::string name = p.param.name;
        return name.substr(0, name.find('.'));
    });

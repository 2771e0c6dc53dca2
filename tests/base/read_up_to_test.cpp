#include "velmora/base/read_up_to.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

#include "tests/support/profile.h"

namespace VELMORA_UNITY_ID {
namespace {

QByteArray pattern(qsizetype n) {
    QByteArray b(n, '\0');
    for (qsizetype i = 0; i < n; ++i) b[i] = char('a' + i % 26);
    return b;
}

}  // namespace

// At most limit + 1 bytes come back, in order, for files on both sides of the limit and past
// the reader's own piece size; a device read from the middle gives the rest.
TEST(ReadUpTo, StopsOneByteOverTheLimit) {
    const QString dir = velmora::test::make_temp_dir();
    struct Case {
        qsizetype size;
        qint64 limit;
        qsizetype expected;
    };
    for (const Case& c : {Case{0, 10, 0}, Case{10, 10, 10}, Case{11, 10, 11}, Case{500, 10, 11},
                          Case{200000, 150000, 150001}, Case{150000, 200000, 150000}}) {
        const QByteArray content = pattern(c.size);
        QFile f(velmora::test::write_file(dir + QStringLiteral("/f"), content));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(velmora::read_up_to(f, c.limit), content.left(c.expected)) << c.size << " " << c.limit;
    }
    QByteArray data = pattern(100);
    QBuffer buf(&data);
    ASSERT_TRUE(buf.open(QIODevice::ReadOnly));
    ASSERT_TRUE(buf.seek(40));
    EXPECT_EQ(velmora::read_up_to(buf, 1000), data.mid(40));
}
}  // namespace VELMORA_UNITY_ID

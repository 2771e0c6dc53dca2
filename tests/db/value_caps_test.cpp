// The caps of the show's tables at their edges: a path's part counts characters as the file
// systems do, cuts never split a character, and a held path always fits.

#include "velmora/db/value_caps.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using db::ValueKind;

namespace {

const QString MIC = QString::fromUtf8("\xF0\x9F\x8E\xA4");  // two UTF-16 units, four UTF-8 bytes
const QString U_UMLAUT = QString(QChar(0xfc));             // one unit, two bytes
const QString KANJI = QString(QChar(0x66f2));              // one unit, three bytes

std::optional<std::string> breach(ValueKind kind, const QString& v) {
    const QByteArray utf8 = v.toUtf8();
    return db::breach_of(kind, std::string_view(utf8.constData(), size_t(utf8.size())));
}

// A path of `bytes` ASCII characters in parts of 200.
QString exact_path(int bytes) {
    QString p;
    while (p.size() < bytes) p += p.size() % 201 == 0 ? QLatin1Char('/') : QLatin1Char('p');
    return p;
}

}  // namespace

TEST(ValueCaps, APathsPartIsCountedInCharactersAndTheWholeInBytes) {
    const struct {
        const char* what;
        QString path;
        std::optional<std::string> why;
    } cases[] = {
        {"255 ASCII characters", "/m/" + QString(255, 'a') + "/b", std::nullopt},
        {"256 ASCII characters", "/m/" + QString(256, 'a'), "has a part longer than 255 characters"},
        // A name on a Windows drive read from Linux: 255 characters, 765 bytes.
        {"255 characters of three bytes", "D:\\Karaoke\\" + KANJI.repeated(255), std::nullopt},
        {"256 characters of three bytes", "/m/" + KANJI.repeated(256), "has a part longer than 255 characters"},
        {"127 pairs and one more unit", "/m/" + MIC.repeated(127) + "a", std::nullopt},
        {"128 pairs", "/m/" + MIC.repeated(128), "has a part longer than 255 characters"},
        {"4,096 bytes", exact_path(4096), std::nullopt},
        {"4,097 bytes", exact_path(4097), "is longer than 4096 bytes"},
        {"a NUL", "/m/a" + QString(QChar(0)) + "b", "holds a NUL character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(breach(ValueKind::path, c.path), c.why);
        EXPECT_EQ(db::path_fits(c.path), !c.why.has_value());
        if (!c.why) {
            EXPECT_EQ(db::hold_path(c.path), c.path);
        }
        EXPECT_EQ(breach(ValueKind::path, db::hold_path(c.path)), std::nullopt);
    }
    const QString long_path = QString("/abc").repeated(1100) + U_UMLAUT;
    EXPECT_EQ(breach(ValueKind::path, long_path), "is longer than 4096 bytes");
    const QString held = db::hold_path(long_path);
    EXPECT_EQ(held.toUtf8().size(), 4096);
    EXPECT_TRUE(long_path.startsWith(held));
    EXPECT_EQ(db::hold_path("/m/" + QString(300, 'a') + "/" + U_UMLAUT.repeated(300)),
              "/m/" + QString(255, 'a') + "/" + U_UMLAUT.repeated(255));
}

TEST(ValueCaps, CutsNeverSplitACharacter) {
    EXPECT_EQ(db::cut_units(QString(4, 'a') + MIC, 5), QString(4, 'a'));
    EXPECT_EQ(db::cut_units(QString(4, 'a') + MIC, 6), QString(4, 'a') + MIC);
    EXPECT_EQ(db::cut_bytes(QString(2, 'a') + KANJI + MIC, 5), QString(2, 'a') + KANJI);
    EXPECT_EQ(db::cut_bytes(QString(2, 'a') + KANJI + MIC, 8), QString(2, 'a') + KANJI);
    EXPECT_EQ(db::cut_bytes(QString(2, 'a') + KANJI + MIC, 9), QString(2, 'a') + KANJI + MIC);
    // A lone surrogate is written as the three bytes of the replacement character.
    const QString lone = QString(QChar(0xd800)) + "ab";
    EXPECT_EQ(db::cut_bytes(lone, 4), lone.left(2));
    EXPECT_EQ(db::hold_field(QString(5000, 'x')).size(), db::FIELD_UNITS_MAX);
}
}  // namespace VELMORA_UNITY_ID

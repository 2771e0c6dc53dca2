// The media extension table against the set it stands for.

#include "velmora/config/paths.h"
#include "velmora/library/media_ext.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// The expected answers are computed from the configured sets, so an extension added there is
// tested without an edit here, and this fails until the table knows it too.
TEST(MediaExtTest, AnswersAsTheMediaSetDoes) {
    QStringList exts = config::MEDIA_EXTS().values();
    for (const QString& e : config::MEDIA_EXTS()) {
        // Near misses around each entry: for .abc these are .ABC, .ab, .abcx, abc and .abc
        // followed by a NUL, so a lookup that is careless about length or the dot is caught.
        exts << e.toUpper() << e.left(e.size() - 1) << e + QLatin1Char('x') << e.mid(1) << e + QChar(0);
        exts << QString(e).replace(QLatin1Char('k'), QChar(0x212A));  // the Kelvin sign lower-cases to "k"
    }
    exts << QString() << QStringLiteral(".") << QStringLiteral(".MpEg") << QStringLiteral(".\u212Aar")
         << QStringLiteral(".\u212AAR") << QStringLiteral(".m\u0130v") << QStringLiteral(".\uFF4D\uFF50\uFF13")
         << QStringLiteral(".mp3.mp3") << QStringLiteral(".abcdefgh") << QStringLiteral(".webmwebm")
         << QStringLiteral("\u00E9.mp3") << QStringLiteral(".w\u00E4v") << QString::fromUcs4(U".\U0001D55Emp3");
    for (const QString& e : exts) {
        SCOPED_TRACE(e.toStdString());
        const QString lower = e.toLower();
        const bool media = config::MEDIA_EXTS().contains(lower);
        const library::MediaExt* any = library::media_ext_any_case(e);
        // Stops the test on a mismatch, because the pointer is dereferenced below.
        ASSERT_EQ(any != nullptr, media);
        EXPECT_EQ(library::media_ext(e) != nullptr, config::MEDIA_EXTS().contains(e));
        if (!media) continue;
        EXPECT_EQ(any->text, lower);
        EXPECT_EQ(any->cdg_audio, config::CDG_AUDIO_EXTS().contains(lower));
        EXPECT_EQ(any->cdg, lower == QLatin1String(".cdg"));
        // Compares addresses: both lookups must hand back the same table entry, not merely an
        // equal one.
        EXPECT_EQ(library::media_ext(lower), any);
    }
}

}  // namespace
}  // namespace VELMORA_UNITY_ID

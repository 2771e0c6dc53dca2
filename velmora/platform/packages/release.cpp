/*
 * Fixes the build's release strings from two macros and derives the package version from the tag.
 */
#include "velmora/platform/packages/release.h"

#ifndef VELMORA_RELEASE
#define VELMORA_RELEASE ""
#endif
#ifndef VELMORA_RELEASE_NAME
#define VELMORA_RELEASE_NAME ""
#endif

namespace velmora::platform {

const char* const RELEASE_TAG = VELMORA_RELEASE;
const char* const RELEASE_NAME = VELMORA_RELEASE_NAME;
// Adjacent literals join at compile time, so the macro must be a quoted string.
const char* const RELEASE_FEED_ENTRY = "linux-" VELMORA_RELEASE;

QString package_version(const QString& version) {
    const QString tag = QString::fromLatin1(RELEASE_TAG);
    return tag.isEmpty() ? version : version + QLatin1Char('~') + tag;
}

}  // namespace velmora::platform

#pragma once
// The Debian release this build of the program is for: the one it was built on. A build links
// the libraries of its own release (ICU, TagLib and libzip change their sonames from Debian 12 to
// Debian 13), so it runs there only: its package's version and the update it takes are that
// release's. CMake reads the release from the building system's /etc/os-release and hands it to
// release.cpp alone.

#include <QString>

namespace velmora::platform {

// The name of the program's Debian package (the packaging reads it from here).
inline const QString PACKAGE_NAME = QStringLiteral("velmora-host");

// "deb12", "deb13": "deb" and the release's number; empty when the program was built elsewhere
// (a system that is not Debian, or Debian's testing, which has no number).
extern const char* const RELEASE_TAG;
// The release as the host knows it: "Debian 13" (elsewhere the system's own name for itself).
extern const char* const RELEASE_NAME;
// The name of this release's package record in the update feed: "linux-deb13".
extern const char* const RELEASE_FEED_ENTRY;

// The version of the program's package for the program's `version`: "1.6.0~deb13". The tilde
// sorts it before a plain "1.6.0", and deb12 before deb13, so the package a system's next release
// gets replaces the last one's at its upgrade. `version` itself when the build has no tag.
QString package_version(const QString& version);

}  // namespace velmora::platform

#pragma once
// Debian package files made by a test with the system's dpkg-deb.

#include <QByteArray>
#include <QString>

namespace velmora::test {

// This system's architecture as dpkg names it ("amd64"); empty without dpkg.
QString native_architecture();

// Builds the package file `path` (its folder made): a control file with `package`, `version` and
// `architecture`, and one file of `payload` in it, uncompressed so that its size follows the
// payload's. Returns `path`, or an empty text with dpkg-deb's words on stderr when it failed.
QString make_deb(const QString& path, const QString& package, const QString& version, const QString& architecture,
                 const QByteArray& payload = QByteArray("x"));

}  // namespace velmora::test

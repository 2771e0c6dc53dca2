#pragma once
// A full disk under a folder, for tests: a small tmpfs mounted over the folder (hiding what was
// there) and filled to its last byte by a file "ballast", unmounted when the object goes. Needs
// root; ok() is false (and why() says why) when it could not be made.

#include <QByteArray>
#include <QString>

namespace velmora::test {

class FullDisk {
public:
    explicit FullDisk(const QString& folder);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool ok() const { return _mounted; }
    const QString& why() const { return _why; }

private:
    QByteArray _where;
    bool _mounted = false;
    QString _why;
};

}  // namespace velmora::test

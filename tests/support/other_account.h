#pragma once
// Another account of this computer, for tests of what one account's program does to another's
// files and ports: made with useradd with the object and removed with userdel when it goes, a
// failed test included (and one a crash left is removed by the next test that makes one). Needs
// root; ok() is false, and why() says why, where it could not be made.

#include <QString>

#include <sys/types.h>

class QProcess;

namespace velmora::test {

class OtherAccount {
public:
    OtherAccount();
    ~OtherAccount();
    OtherAccount(const OtherAccount&) = delete;
    OtherAccount& operator=(const OtherAccount&) = delete;

    bool ok() const { return _uid != 0; }
    const QString& why() const { return _why; }
    const QString& name() const { return _name; }
    uid_t uid() const { return _uid; }
    gid_t gid() const { return _gid; }

    // Makes `process` start as this account, with no other group.
    void run_as(QProcess& process) const;
    // Gives the file or folder at `path` to this account. False when it could not.
    bool give(const QString& path) const;
    // A folder of this account's own (mode 0700) at `path`, made with its parents.
    bool make_home(const QString& path) const;

private:
    QString _name;
    uid_t _uid = 0;
    gid_t _gid = 0;
    QString _why;
};

}  // namespace velmora::test

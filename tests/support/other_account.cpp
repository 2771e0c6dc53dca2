/*
 * Makes a throwaway system account with useradd in the constructor and removes it with userdel in
 * the destructor. Both go through run_tool, where an empty result means success and anything else
 * is the error text, which the constructor keeps for why(). The account's name carries the test's
 * process id, so a later construction can tell which accounts were left behind by a process that
 * is gone. run_as and give use the ids looked up at construction, so check ok() before calling
 * them.
 */
#include "tests/support/other_account.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <atomic>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace velmora::test {
namespace {

const QString PREFIX = QStringLiteral("vlmt");

// Runs a system tool to its end; its error output when it failed.
QString run_tool(const QString& tool, const QStringList& args) {
    QProcess p;
    // Merged, so the readAll() below also returns what the tool wrote to standard error.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, args);
    if (!p.waitForStarted(10000)) return tool + QStringLiteral(" could not be started: ") + p.errorString();
    if (!p.waitForFinished(60000)) {
        p.kill();
        // After the kill, a short wait lets the process be reaped before p is destroyed.
        p.waitForFinished(5000);
        return tool + QStringLiteral(" did not end");
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return tool + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll()).trimmed();
    return {};
}

// Accounts "vlmt<pid>-<n>" whose test process is gone (a crash, a kill) are removed.
void remove_stale_accounts() {
    static const QRegularExpression form(QStringLiteral("^vlmt(\\d+)-\\d+$"));
    // Names are gathered first and removed after endpwent(), so userdel does not change the
    // account database during the walk.
    QStringList stale;
    ::setpwent();
    while (const passwd* pw = ::getpwent()) {
        const QRegularExpressionMatch m = form.match(QString::fromLocal8Bit(pw->pw_name));
        // For "vlmt4242-1" the captured pid is 4242; while /proc/4242 exists the account stays, so
        // test processes running side by side keep theirs.
        if (m.hasMatch() && !QFileInfo::exists(QStringLiteral("/proc/") + m.captured(1))) stale << m.captured(0);
    }
    ::endpwent();
    for (const QString& name : stale) run_tool(QStringLiteral("userdel"), {name});
}

}  // namespace

OtherAccount::OtherAccount() {
    if (::geteuid() != 0) {
        _why = QStringLiteral("making another account needs root");
        return;
    }
    remove_stale_accounts();
    static std::atomic<int> made{0};
    // The second object in process 4242 gets "vlmt4242-2". Keep this form in step with the pattern
    // in remove_stale_accounts().
    _name = QStringLiteral("%1%2-%3").arg(PREFIX).arg(::getpid()).arg(++made);
    _why = run_tool(QStringLiteral("useradd"), {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                                                QStringLiteral("--user-group"), QStringLiteral("--shell"),
                                                QStringLiteral("/usr/sbin/nologin"), _name});
    if (!_why.isEmpty()) return;
    const QByteArray name = _name.toLocal8Bit();
    if (const passwd* pw = ::getpwnam(name.constData())) {
        _uid = pw->pw_uid;
        _gid = pw->pw_gid;
    }
    // Zero doubles as "no account" in ok(), and a failed lookup leaves it there.
    if (_uid == 0) _why = QStringLiteral("the account made has no user id");
}

OtherAccount::~OtherAccount() {
    if (!_name.isEmpty() && _why.isEmpty()) run_tool(QStringLiteral("userdel"), {_name});
}

void OtherAccount::run_as(QProcess& process) const {
    // Copied, so the modifier does not depend on this object when the process starts later.
    const uid_t uid = _uid;
    const gid_t gid = _gid;
    // The order matters: once setuid() has given up root, the process could no longer drop root's
    // groups or change its group id.
    process.setChildProcessModifier([uid, gid] {
        // Between fork and exec: system calls only. An account it can't become never runs.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(126);
    });
}

bool OtherAccount::give(const QString& path) const {
    return ::chown(QFile::encodeName(path).constData(), _uid, _gid) == 0;
}

// Parents that mkpath() creates stay with the calling account; only the last folder changes owner.
bool OtherAccount::make_home(const QString& path) const {
    return QDir().mkpath(path) && give(path) &&
           QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace velmora::test

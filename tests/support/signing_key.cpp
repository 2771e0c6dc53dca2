/*
 * Makes a signing key in a temporary gpg home, exports its public half to a keyring file and signs
 * files with the secret half. Each gpg call goes through one helper that points GNUPGHOME at that
 * home, so the user's own keys are not touched. The keyring path is set last and marks success.
 */
#include "tests/support/signing_key.h"

#include "tests/support/profile.h"
#include "tests/support/program_run.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>

namespace velmora::test {

namespace {

ProgramRun gpg(const QString& home, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GNUPGHOME"), home);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProgram(QStringLiteral("/usr/bin/gpg"));
    // Batch mode and loopback pinentry take the passphrase from the arguments, so no prompt holds
    // up a test. The caller's arguments come last, as gpg wants options ahead of the file names.
    p.setArguments(QStringList{QStringLiteral("--batch"), QStringLiteral("--quiet"), QStringLiteral("--pinentry-mode"),
                               QStringLiteral("loopback"), QStringLiteral("--passphrase"), QString()} +
                   args);
    // A read from the null device ends at once instead of waiting for input.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    return finish_program(p, 120000);
}

}  // namespace

SigningKey::SigningKey(const QString& name) {
    // The agent's socket lives in the home: a short path keeps it under the socket path's limit.
    _home = make_temp_dir(QStringLiteral("gpg"));
    // Owner only (0700), as gpg expects of its home.
    QFile::setPermissions(_home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const ProgramRun made =
        gpg(_home, {QStringLiteral("--quick-generate-key"), name, QStringLiteral("ed25519"), QStringLiteral("sign"),
                    QStringLiteral("never")});
    if (made.code != 0) {
        std::fprintf(stderr, "gpg could not make a key: %s\n", qPrintable(made.out));
        return;
    }
    const QString keyring = _home + QStringLiteral("/public.gpg");
    const ProgramRun exported = gpg(_home, {QStringLiteral("--output"), keyring, QStringLiteral("--export")});
    // Exit 0 alone is not enough here: the keyring file must exist too.
    if (exported.code != 0 || !QFile::exists(keyring)) {
        std::fprintf(stderr, "gpg could not export the key: %s\n", qPrintable(exported.out));
        return;
    }
    QFile::setPermissions(keyring, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // Set only after both steps passed, since ok() looks at this field.
    _keyring = keyring;
}

// The agent outlives the gpg call that started it, and gpgconf finds it through the same
// GNUPGHOME. This also runs when the constructor gave up early.
SigningKey::~SigningKey() {
    QProcess kill;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GNUPGHOME"), _home);
    kill.setProcessEnvironment(env);
    kill.start(QStringLiteral("/usr/bin/gpgconf"), {QStringLiteral("--kill"), QStringLiteral("gpg-agent")});
    finish_program(kill, 30000);
}

QString SigningKey::sign(const QString& file, const QString& out) const {
    // In batch mode gpg will not overwrite an existing output file, and a leftover signature must
    // not pass for a new one.
    QFile::remove(out);
    const ProgramRun r = gpg(_home, {QStringLiteral("--armor"), QStringLiteral("--output"), out, QStringLiteral("--detach-sign"), file});
    if (r.code != 0) {
        std::fprintf(stderr, "gpg could not sign %s: %s\n", qPrintable(file), qPrintable(r.out));
        return QString();
    }
    return out;
}

}  // namespace velmora::test

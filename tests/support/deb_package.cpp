/*
 * Runs dpkg and dpkg-deb as child processes so that tests work with real package files. make_deb
 * lays out a temporary tree, has dpkg-deb pack it and reports failure by an empty path;
 * native_architecture supplies a value that suits its architecture argument.
 */
#include "tests/support/deb_package.h"

#include "tests/support/profile.h"
#include "tests/support/program_run.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace velmora::test {

QString native_architecture() {
    // The static runs dpkg once per process, at the first call; a failed run is kept too, as an
    // empty text.
    static const QString arch = [] {
        const ProgramRun r = run_program(QStringLiteral("/usr/bin/dpkg"), {QStringLiteral("--print-architecture")}, 30000);
        return r.code == 0 ? r.out.trimmed() : QString();
    }();
    return arch;
}

QString make_deb(const QString& path, const QString& package, const QString& version, const QString& architecture,
                 const QByteArray& payload) {
    const QString tree = make_temp_dir(QStringLiteral("deb-tree"));
    write_file(tree + QStringLiteral("/DEBIAN/control"),
               QStringLiteral("Package: %1\nVersion: %2\nArchitecture: %3\nMaintainer: Test <test@velmora.example>\n"
                              "Description: a package made by a test\n")
                   .arg(package, version, architecture)
                   .toUtf8());
    write_file(tree + QStringLiteral("/usr/share/doc/") + package + QStringLiteral("/payload"), payload);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const ProgramRun r = run_program(QStringLiteral("/usr/bin/dpkg-deb"),
                                     {QStringLiteral("--root-owner-group"), QStringLiteral("-Znone"), QStringLiteral("--build"),
                                      tree, path},
                                     60000);
    // Done before the exit code is looked at, so a failed build leaves no tree behind either.
    QDir(tree).removeRecursively();
    if (r.code != 0) {
        std::fprintf(stderr, "dpkg-deb --build failed: %s\n", qPrintable(r.out));
        return QString();
    }
    return path;
}

}  // namespace velmora::test

/*
 * Judges a package file by running the system's dpkg tools on it and reading their exit codes and
 * output. package_refusal makes the whole judgement: it has read_package_fields fetch the name,
 * version and architecture, then holds them against platform::PACKAGE_NAME, this machine and,
 * through compare_versions, the installed and offered versions. A tool that cannot answer leads to
 * a refusal, not to a pass. SYSTEM_TOOLS supplies the program paths when the caller hands in none.
 */
#include "velmora/update/package_check.h"

#include "velmora/platform/packages/release.h"
#include "velmora/platform/processes/child_run.h"
#include "velmora/update/installer.h"
#include "velmora/root_install/root_install.h"

#include <QDir>
#include <QStringList>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace velmora::update {

namespace {

#ifdef _WIN32
constexpr bool IS_ROOT = false;
#else
// The effective user, asked once at start-up; it decides below whether the tools include pkexec.
const bool IS_ROOT = ::geteuid() == 0;
#endif

// A tool's run: a package's fields are read in milliseconds, even on a loaded machine.
constexpr int TOOL_MS = 30000;

// Texts from a package file, in a sentence for the host: one line, not too long.
QString shown(const QString& text) {
    // simplified() folds line breaks and runs of spaces into single spaces; a 100-character text
    // then keeps its first 79 and gains an ellipsis, 80 in all.
    QString t = text.simplified();
    if (t.size() > 80) t = t.left(79) + QChar(0x2026);
    return t;
}

// Whether `dpkg --compare-versions a op b` holds; nothing when dpkg could not tell.
std::optional<bool> compare_versions(const SystemTools& tools, const QString& a, const QString& op, const QString& b) {
    const platform::ChildRun run = platform::run_child(tools.dpkg, {QStringLiteral("--compare-versions"), a, op, b}, TOOL_MS);
    if (!run.started || run.timed_out || run.crashed) return std::nullopt;
    if (run.exit_code == 0) return true;
    // Status 1 is dpkg's plain "no"; a higher one means it failed, so the caller gets nothing
    // rather than false.
    if (run.exit_code == 1) return false;
    return std::nullopt;
}

}  // namespace

const SystemTools& SYSTEM_TOOLS() {
    // Built on the first call and shared from then on. The values are matched to SystemTools by
    // position, so a field added or moved there must be moved here too.
    static const SystemTools tools{IS_ROOT ? QString() : QStringLiteral("/usr/bin/pkexec"), QStringLiteral("/usr/bin/apt-get"),
                                   QStringLiteral("/usr/bin/dpkg-deb"), QStringLiteral("/usr/bin/dpkg"),
                                   QStringLiteral("/usr/bin/dpkg-query"), QString::fromLatin1(root_install::HELPER_PATH)};
    return tools;
}

std::optional<PackageFields> read_package_fields(const QString& deb, const SystemTools& tools) {
    // An absolute path is never taken for one of dpkg-deb's options.
    if (!QDir::isAbsolutePath(deb)) return std::nullopt;
    const platform::ChildRun run = platform::run_child(tools.dpkg_deb,
                                   {QStringLiteral("--field"), deb, QStringLiteral("Package"), QStringLiteral("Version"),
                                    QStringLiteral("Architecture")},
                                   TOOL_MS, false, 65536);
    if (!run.started || run.timed_out || run.crashed || run.too_much_output || run.exit_code != 0) return std::nullopt;
    // One "Name: value" line for each field the package has, in the order asked.
    PackageFields f;
    for (const QString& line : QString::fromUtf8(run.out).split(QLatin1Char('\n'))) {
        const QString name = line.section(QLatin1Char(':'), 0, 0);
        // Everything after the first colon, so a version with an epoch survives: "Version:
        // 1:2.0-1" gives "1:2.0-1".
        const QString value = line.section(QLatin1Char(':'), 1).trimmed();
        if (name == QStringLiteral("Package")) f.package = value;
        else if (name == QStringLiteral("Version")) f.version = value;
        else if (name == QStringLiteral("Architecture")) f.architecture = value;
    }
    if (f.package.isEmpty() || f.version.isEmpty() || f.architecture.isEmpty()) return std::nullopt;
    return f;
}

QString package_refusal(const QString& deb, const QString& offered, const QString& installed, const SystemTools& tools) {
    const std::optional<PackageFields> f = read_package_fields(deb, tools);
    if (!f) return QStringLiteral("the downloaded file is not a package this system can read");
    if (f->package != platform::PACKAGE_NAME)
        return QStringLiteral("the downloaded file is the package of another program (%1)").arg(shown(f->package));
    // A package for "all" fits every machine, so dpkg is asked for the architecture only when the
    // package names one.
    if (f->architecture != QStringLiteral("all")) {
        const platform::ChildRun arch = platform::run_child(tools.dpkg, {QStringLiteral("--print-architecture")}, TOOL_MS);
        const QString here = QString::fromUtf8(arch.out).trimmed();
        if (!arch.started || arch.exit_code != 0 || here.isEmpty())
            return QStringLiteral("the system's package tool could not say which computers it installs for");
        if (f->architecture != here)
            return QStringLiteral("the downloaded package is made for another kind of computer (%1; this one is %2)")
                .arg(shown(f->architecture), here);
    }
    const std::optional<bool> newer = compare_versions(tools, f->version, QStringLiteral("gt"), installed);
    if (!newer) return QStringLiteral("the downloaded package's version (%1) is not one this system reads").arg(shown(f->version));
    if (!*newer)
        return QStringLiteral("the downloaded package is version %1, not newer than the installed %2")
            .arg(shown(f->version), installed);
    // Being newer is not enough: a 2.2 package is refused when 2.1 was offered. Comparing the
    // optional with true refuses on "differs" and on no answer alike.
    if (compare_versions(tools, f->version, QStringLiteral("eq"), offered) != true)
        return QStringLiteral("the downloaded package is version %1, not the offered %2").arg(shown(f->version), shown(offered));
    return QString();
}

}  // namespace velmora::update

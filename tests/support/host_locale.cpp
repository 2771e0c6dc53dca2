/*
 * Finds or makes a C library locale, then puts it in force through the environment and undoes that
 * at the end. A locale is tried first as installed, then from the folder this process made
 * earlier, and only then built with localedef; each try is a real setlocale call.
 */
#include "tests/support/host_locale.h"

#include "tests/support/profile.h"
#include "tests/support/program_run.h"

#include <QDir>
#include <QFileInfo>

#include <clocale>
#include <cstdlib>
#include <optional>

namespace velmora::test {
namespace {

// Whether setlocale takes `name` from the environment, with LOCPATH as `path` ("" for none).
// The process's locale is "C" again afterwards.
bool takes(const QString& name, const QString& path) {
    // qgetenv gives an empty value for an unset variable too, so whether it was set is kept apart.
    const QByteArray before = qgetenv("LOCPATH");
    const bool had = qEnvironmentVariableIsSet("LOCPATH");
    if (path.isEmpty()) qunsetenv("LOCPATH");
    else qputenv("LOCPATH", QFile::encodeName(path));
    const bool ok = std::setlocale(LC_ALL, name.toLatin1().constData()) != nullptr;
    std::setlocale(LC_ALL, "C");
    if (had) qputenv("LOCPATH", before);
    else qunsetenv("LOCPATH");
    return ok;
}

}  // namespace

std::optional<QString> locale_path_for(const QString& name) {
    if (takes(name, QString())) return QString();
    // Made once per test process, in its profile.
    static const QString folder = [] {
        const QString dir = profile_dir() + QStringLiteral("/locales");
        QDir().mkpath(dir);
        return dir;
    }();
    if (QFileInfo(folder + QLatin1Char('/') + name).isDir() && takes(name, folder)) return folder;
    // "de_DE.UTF-8" splits into de_DE and UTF-8; without a dot, left(-1) gives the whole name and
    // the charmap is UTF-8.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString language = name.left(dot);
    const QString charmap = dot < 0 ? QStringLiteral("UTF-8") : name.mid(dot + 1);
    // localedef ends with 1 for warnings about the sources while the locale is still made.
    run_program(QStringLiteral("localedef"),
                {QStringLiteral("-i"), language, QStringLiteral("-f"), charmap, folder + QLatin1Char('/') + name}, 120000);
    // This try decides, not localedef's exit code.
    if (!takes(name, folder)) return std::nullopt;
    return folder;
}

namespace {

std::optional<QByteArray> variable(const char* name) {
    if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
    return qgetenv(name);
}

void put_back(const char* name, const std::optional<QByteArray>& value) {
    if (value) qputenv(name, *value);
    else qunsetenv(name);
}

}  // namespace

// Both variables are saved before anything changes them, so the destructor can put them back after
// a failure too.
HostLocale::HostLocale(const QString& name) : _lc_all(variable("LC_ALL")), _locpath(variable("LOCPATH")) {
    const std::optional<QString> path = locale_path_for(name);
    if (!path) {
        _why = QStringLiteral("locale %1 is not installed and localedef could not make it (package locales)").arg(name);
        return;
    }
    if (!path->isEmpty()) qputenv("LOCPATH", QFile::encodeName(*path));
    // LC_ALL outranks LANG and the other LC_ variables, so setlocale with "" takes this name.
    qputenv("LC_ALL", name.toLatin1());
    if (!std::setlocale(LC_ALL, "")) _why = QStringLiteral("setlocale refused %1").arg(name);
}

HostLocale::~HostLocale() {
    std::setlocale(LC_ALL, "C");
    put_back("LC_ALL", _lc_all);
    put_back("LOCPATH", _locpath);
}

}  // namespace velmora::test

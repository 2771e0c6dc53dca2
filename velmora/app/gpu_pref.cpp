/*
 * Brings the stored graphics preference of each managed executable in line with the setting.
 * apply() finds the system's store and the program's paths, and _apply() does the work on whatever
 * store it is given. A choice found in VALUES is written where the stored text differs; one
 * without an entry there, such as "auto", leads to removal instead. The "gpu_pref_set" flag
 * carries from one run to the next decision whether stored values may be removed.
 */
#include "velmora/app/gpu_pref.h"

#include "velmora/base/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

VELMORA_LOGGER(lcGpu, "velmora.gpu_pref")

namespace velmora::app::gpu_pref {
namespace {

using json::Json;

QString absolute(const QString& path) {
    // Kept empty, because resolving an empty path would give the current folder.
    if (path.isEmpty()) return path;
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
}

std::optional<QString> value_for(const QString& choice) {
    for (const auto& [name, text] : VALUES)
        if (name == choice) return text;
    return std::nullopt;
}

bool is_own_value(const QString& text) {
    for (const auto& entry : VALUES)
        if (entry.second == text) return true;
    return false;
}

// A list of paths as the log shows it: ['C:\\a\\b.exe', 'C:\\mpv\\mpv.exe'].
QString list_text(const QStringList& items) {
    QStringList parts;
    for (QString s : items) {
        // Backslashes are doubled first; done after the quotes, this would also double the
        // backslash put before an escaped quote.
        s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        bool double_quotes = s.contains(QLatin1Char('\'')) && !s.contains(QLatin1Char('"'));
        if (!double_quotes) s.replace(QLatin1Char('\''), QStringLiteral("\\'"));
        QChar q = double_quotes ? QLatin1Char('"') : QLatin1Char('\'');
        parts << q + s + q;
    }
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Ends a failed run: values already changed stay, the flag is left alone.
bool failed(platform::GpuStore& store, const QString& why) {
    // Also reached when open() or close() itself threw, so a store's close() has to cope with
    // both.
    store.close();
    log::warning(lcGpu(), QStringLiteral("couldn't set the graphics chip preference: %1").arg(why));
    return false;
}

QStringList program_paths() {
    // Without an application object there are no paths to ask for; _exes_from() skips the empty
    // entries.
    if (!QCoreApplication::instance()) return {QString(), QString()};
    return {QCoreApplication::applicationFilePath(), QCoreApplication::arguments().value(0)};
}

}  // namespace

QStringList _exes_from(const QStringList& program_paths, const QString& mpv_path) {
    QStringList exes;
    for (const QString& candidate : program_paths) {
        QString exe = absolute(candidate);
        // A program file without the ".exe" ending is left out, so on Linux normally only mpv can
        // remain. The two names often resolve to the same path, which is then listed once.
        if (exe.isEmpty() || !exe.toLower().endsWith(QStringLiteral(".exe"))) continue;
        if (QFileInfo(exe).isFile() && !exes.contains(exe)) exes << exe;
    }
    if (!mpv_path.isEmpty() && QFileInfo(mpv_path).isFile()) exes << absolute(mpv_path);
    return exes;
}

QStringList _exes(const QString& mpv_path) { return _exes_from(program_paths(), mpv_path); }

bool _apply(config::Settings& settings, const QString& mpv_path, platform::GpuStore& store,
            const QStringList& program_paths) {
    const QString choice = settings.get(config::setting::GpuPref);
    const std::optional<QString> wanted = value_for(choice);
    try {
        const QStringList exes = _exes_from(program_paths, mpv_path);
        bool changed = false;
        // Read before the flag is overwritten below; it tells whether the last completed run had a
        // choice to write.
        const bool ours = settings.get(config::setting::GpuPrefSet);
        store.open();
        for (const QString& exe : exes) {
            std::optional<QString> current = store.read(exe);
            if (!wanted) {
                // Removal needs both the flag and a text from VALUES. A preference with any other
                // text stays, and so does "GpuPreference=2;" when the flag is not set.
                if (current && ours && is_own_value(*current)) {
                    store.remove(exe);
                    changed = true;
                }
            } else if (current != wanted) {
                // A missing value compares unequal to any wanted text, so it is written too; an
                // equal one is left untouched and does not count as a change.
                store.write(exe, *wanted);
                changed = true;
            }
        }
        store.close();
        // Set only after the store has closed without an exception, and even when nothing had to
        // change. After "auto" it is false, so later runs leave values set by others alone.
        settings.set(config::setting::GpuPrefSet, wanted.has_value());
        if (changed)
            log::info(lcGpu(), QStringLiteral("graphics chip set to %1 for %2").arg(choice, list_text(exes)));
        return changed;
    } catch (const std::exception& e) {
        return failed(store, QString::fromUtf8(e.what()));
    } catch (...) {
        return failed(store, QStringLiteral("unknown error"));
    }
}

bool apply(config::Settings& settings, const QString& mpv_path) {
    std::unique_ptr<platform::GpuStore> store = platform::system_gpu_store(KEY);
    if (!store) return false;  // no such store on this system: nothing to set, nothing to say
    return _apply(settings, mpv_path, *store, program_paths());
}

}  // namespace velmora::app::gpu_pref

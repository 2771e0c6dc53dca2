#include "velmora/ui/main_window/host_context.h"

#include "velmora/base/run_then.h"
#include "velmora/config/paths.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/ui/host_services.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace velmora::ui {

HostContext::HostContext(HostParts parts, std::function<HostServices()> services, FailureReport report_failure_)
    : HostParts(parts), Guard(std::move(report_failure_)), _services(std::move(services)) {}

HostContext::~HostContext() = default;

HostServices HostContext::services() const { return _services(); }

double HostContext::wall_now() const {
    return _wall_clock ? _wall_clock() : double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

double HostContext::mono_now() const { return _mono_clock ? _mono_clock() : mpvplayer::monotonic_seconds(); }

// The path goes to the opener as one argument of its own, never through a shell; an absolute
// path always starts with "/", so the opener can't read it as an option. The path is looked at
// on an "OpenPath" worker: a song's folder may lie on a share that stopped answering.
void HostContext::open_path(const QString& path) {
    // Made absolute here, by text alone, against the folder current now.
    const QString absolute = path.isEmpty() ? QString() : QDir::cleanPath(QDir::current().absoluteFilePath(path));
    threads::run_then<QString>(
        QStringLiteral("OpenPath"), this,
        [absolute]() -> QString {
            if (absolute.isEmpty() || !QFileInfo::exists(absolute)) return QStringLiteral("No such file or directory");
            if constexpr (config::IS_WINDOWS) {
                if (!QDesktopServices::openUrl(QUrl::fromLocalFile(absolute)))
                    return QStringLiteral("no program is set to open it");
                return QString();
            }
            QProcess opener;
            opener.setProgram(QStringLiteral("xdg-open"));
            opener.setArguments({absolute});
            if (!opener.startDetached()) return opener.errorString();
            return QString();
        },
        [this, path](const QString& why) {
            if (!why.isEmpty()) Q_EMIT status(QStringLiteral("Couldn't open ") + path + QStringLiteral(": ") + why);
        });
}

}  // namespace velmora::ui

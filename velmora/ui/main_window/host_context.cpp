#include "velmora/ui/main_window/host_context.h"

#include "velmora/config/paths.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/ui/host_services.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace velmora::ui {

HostContext::HostContext(HostParts parts, std::function<HostServices()> services, FailureReport report_failure_)
    : HostParts(parts), report_failure(std::move(report_failure_)), _services(std::move(services)) {}

HostContext::~HostContext() = default;

HostServices HostContext::services() const { return _services(); }

double HostContext::wall_now() const {
    return _wall_clock ? _wall_clock() : double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

double HostContext::mono_now() const { return _mono_clock ? _mono_clock() : mpvplayer::monotonic_seconds(); }

// The path goes to the opener as one argument of its own, never through a shell; an absolute
// path always starts with "/", so the opener can't read it as an option.
void HostContext::open_path(const QString& path) {
    const QFileInfo info(path);
    const auto fail = [&](const QString& why) {
        Q_EMIT status(QStringLiteral("Couldn't open ") + path + QStringLiteral(": ") + why);
    };
    if (path.isEmpty() || !info.exists()) {
        fail(QStringLiteral("No such file or directory"));
        return;
    }
    if constexpr (config::IS_WINDOWS) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())))
            fail(QStringLiteral("no program is set to open it"));
        return;
    }
    QProcess opener;
    opener.setProgram(QStringLiteral("xdg-open"));
    opener.setArguments({info.absoluteFilePath()});
    if (!opener.startDetached()) fail(opener.errorString());
}

}  // namespace velmora::ui

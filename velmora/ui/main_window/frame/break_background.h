#pragma once
// The picture behind the UP NEXT screen: the choice in the settings ("break_video"), loaded once
// per choice into frames and a rate and kept, and handed with its dim and fit to the break screen
// of every audience window; a choice that gives nothing keeps the plain colour and says so once.
//
// GUI thread only; each load runs on a worker thread and answers here through a queued signal.

#include "velmora/ui/main_window/probe.h"
#include "velmora/ui/main_window/host_context.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velmora::config { class Settings; }

namespace velmora::ui {

class OutputWindow;

class BreakBackground : public HostObject {
    Q_OBJECT
public:
    // What the background uses of the host window; the objects named outlive it.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
    };

    explicit BreakBackground(Host host);

    // Shows the chosen background on every break screen: the cached frames when they are of the
    // choice, else starts one load of it (none while that choice loads).
    void apply_break_video();
    // A load's result; dropped when the choice has changed since.
    void on_bg_loaded(const QString& choice, const QList<QByteArray>& frames, double fps);


Q_SIGNALS:
    // A load's result, delivered queued on the GUI thread.
    void bg_loaded(const QString& choice, const QList<QByteArray>& frames, double fps);

private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<BreakBackground>;
    // The cached choice and its rate, the choice loading.
    const QString& bg_choice() const { return _bg_choice; }
    double bg_fps() const { return _bg_fps; }
    const std::optional<QString>& bg_loading() const { return _bg_loading; }

    Host _host;
    // The cached choice with its frames and rate, and the choice being loaded.
    QString _bg_choice;
    QList<QByteArray> _bg_frames;
    double _bg_fps = 30.0;
    std::optional<QString> _bg_loading;
};

}  // namespace velmora::ui

#pragma once
// Phone requests: singers send requests from the online songbook on their phones.
// The intake is not built yet; until it is, phone requests count as switched off.

#include <QObject>
#include <QString>

namespace velmora::live {

class LiveRequests : public QObject {
    Q_OBJECT
public:
    explicit LiveRequests(QObject* parent = nullptr);
    // Whether phone requests are switched on with a songbook to take them from.
    bool enabled() const;

    // The last sync: when it last worked (seconds since the epoch, 0 before the first) and the
    // text of its problem when it failed (empty after a good one).
    struct State {
        double last_ok = 0.0;
        QString error;
        bool push = false;
    } state;
    // Starts the periodic sync when phone requests are on; until the intake is built, nothing.
    void startup();
    // Stops the sync and sends the closing one when phone requests are on; until then, nothing.
    void shutdown();
};

}  // namespace velmora::live

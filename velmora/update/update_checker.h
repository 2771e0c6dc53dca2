#pragma once
// The program's background update check: it reads the feed (update/feed.h) off the window's
// thread and says what came of it.

#include "velmora/base/json.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

namespace velmora::test {
template <typename T>
class Probe;
}  // namespace velmora::test

namespace velmora::update {

// The program's background update check. check() returns at once; each check that starts runs
// on a new "update-check" thread and ends in exactly one signal, queued to this object's thread.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    explicit UpdateChecker(const QString& feed_url = QString(), QObject* parent = nullptr);
    // A check still running is abandoned: its thread ends without a signal.
    ~UpdateChecker() override;

    // Starts one check unless one is running (then nothing happens). Main thread only.
    void check();

    const QString feed_url;

Q_SIGNALS:
    void update_available(const velmora::json::Json& feed);
    // A newer `version` whose feed names no package for this program's release: `text` says so.
    void no_package(const QString& version, const QString& text);
    void up_to_date(const QString& current);
    void failed(const QString& msg);

public:
    struct Link;

private:
    friend class test::Probe<UpdateChecker>;
    // Whether a check is running (set by check(), cleared just before its signal goes out).
    bool busy() const { return _busy; }
    std::atomic<bool> _busy{false};
    std::shared_ptr<Link> _link;
};

}  // namespace velmora::update

#include "velmora/update/update_checker.h"

#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/base/version.h"
#include "velmora/update/feed.h"
#include "velmora/update/installer.h"

#include <QMutex>

#include <memory>

VELMORA_LOGGER(lcUpdateCheck, "velmora.updater")

namespace velmora::update {

// The tie between a check thread and its checker: cleared when the checker goes.
struct UpdateChecker::Link {
    QMutex mutex;
    UpdateChecker* self = nullptr;
};

namespace {

struct Outcome {
    int kind = 0;  // 0 up to date, 1 update available, 2 failed, 3 no package for this release
    json::Json feed;
    QString text;
    QString version;
};

// A newer version for other systems only.
QString no_package_text(const QString& version) {
    const QString system = QString::fromUtf8(platform::RELEASE_NAME);
    return QStringLiteral("Velmora Host %1 is out, but not for %2, so it can't be installed on this computer.")
        .arg(version, system.isEmpty() ? QStringLiteral("the system this computer runs") : system);
}

Outcome check_feed(const QString& feed_url) {
    const QString current = QString::fromLatin1(APP_VERSION);
    Outcome out;
    try {
        json::Json feed = fetch_feed(feed_url.isEmpty() ? DEFAULT_FEED_URL : feed_url);
        const json::Json& v = feed["version"];
        const QString remote = v.is_string() ? QString::fromStdString(v.get<std::string>())
                                             : (v.is_null() ? QString() : QString::fromStdString(json::dumps(v)));
        if (is_newer(remote, current) && feed.contains(FEED_ENTRY) && feed[FEED_ENTRY].is_object()) {
            // Whether the offer may install is asked here, off the window's thread: the answer is
            // kept, and the offer's own question returns at once.
            (void)updates_install_here();
            out.kind = 1;
            out.feed = std::move(feed);
#ifndef Q_OS_WIN
        } else if (is_newer(remote, current)) {
            out.kind = 3;
            out.version = remote;
            out.text = no_package_text(remote);
#endif
        } else {
            out.text = current;
        }
    } catch (const std::exception& e) {
        const QString msg = QString::fromUtf8(e.what());
        log::info(lcUpdateCheck(), QStringLiteral("Update check failed: %1").arg(msg));
        out.kind = 2;
        out.text = QStringLiteral("Couldn't check for updates (no internet connection, or the update server isn't "
                                  "reachable). Try again later.\n\nDetails: ") +
                   msg.left(200);
    }
    return out;
}

void deliver(UpdateChecker* c, const Outcome& out) {
    if (out.kind == 1)
        Q_EMIT c->update_available(out.feed);
    else if (out.kind == 2)
        Q_EMIT c->failed(out.text);
    else if (out.kind == 3)
        Q_EMIT c->no_package(out.version, out.text);
    else
        Q_EMIT c->up_to_date(out.text);
}

}  // namespace

UpdateChecker::UpdateChecker(const QString& url, QObject* parent)
    : QObject(parent), feed_url(url), _link(std::make_shared<Link>()) {
    _link->self = this;
}

UpdateChecker::~UpdateChecker() {
    QMutexLocker lock(&_link->mutex);
    _link->self = nullptr;
}

void UpdateChecker::check() {
    if (_busy.exchange(true)) return;
    threads::start_thread(QStringLiteral("update-check"), [link = _link, url = feed_url] {
        const Outcome out = check_feed(url);
        QMutexLocker lock(&link->mutex);
        if (!link->self) return;
        // Free before the result goes out: whoever takes the result may check again at once (the
        // signal crosses to the window's thread while this one has not yet finished).
        link->self->_busy = false;
        deliver(link->self, out);
    }).detach();
}

}  // namespace velmora::update

#include "moc_update_checker.cpp"

// The worker-to-main-thread hand-over of the background music.

#include "velmora/bgm/handover.h"

#include "velmora/bgm/engine.h"
#include "velmora/base/guard.h"

#include <QMetaObject>

namespace velmora::bgm {

bool Mailbox::post(std::function<void()> f) {
    if (CLOSING.load()) return false;
    std::lock_guard<std::mutex> lock(_mutex);
    if (_receiver == nullptr) return false;
    // Posted while the receiver is alive; the toolkit drops the call if it goes before it runs.
    logged_guard().post(_receiver, "post", std::move(f));
    return true;
}

bool Mailbox::visit(const std::function<void()>& f) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_receiver == nullptr) return false;
    f();
    return true;
}

void Mailbox::close() {
    std::lock_guard<std::mutex> lock(_mutex);
    _receiver = nullptr;
}

}  // namespace velmora::bgm

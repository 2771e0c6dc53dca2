#include "tests/support/vblank_script.h"

#include "velmora/base/errors.h"

namespace velmora::test {

platform::VBlankOps VBlankScript::ops() {
    std::shared_ptr<VBlankScript> self = shared_from_this();
    platform::VBlankOps o;
    o.monitor_of = [self](quintptr window) -> quintptr {
        std::lock_guard lock(self->_m);
        ++self->_lookups;
        return self->_every_window_on ? self->_every_window_on : window / 10;
    };
    o.open = [self](quintptr monitor) -> std::optional<platform::VBlankAdapter> {
        std::lock_guard lock(self->_m);
        if (self->_open == Open::Throw)
            throw OSError(QStringLiteral("D3DKMTOpenAdapterFromHdc is not available on this system"));
        if (self->_open == Open::Refuse) return std::nullopt;
        ++self->_opens;
        const quint32 id = quint32(monitor * 100 + quintptr(self->_opens));
        self->_queues[id] = {self->_probe};
        self->_latest = id;
        return platform::VBlankAdapter{id, 0, QStringLiteral("\\\\.\\DISPLAY%1").arg(monitor)};
    };
    o.wait = [self](const platform::VBlankAdapter& a) -> qint32 {
        std::unique_lock lock(self->_m);
        std::deque<qint32>& q = self->_queues[a.adapter];
        ++self->_waiting[a.adapter];
        self->_cv.notify_all();
        self->_cv.wait(lock, [&] { return self->_finished || !q.empty(); });
        --self->_waiting[a.adapter];
        if (q.empty()) return -1;
        const qint32 status = q.front();
        q.pop_front();
        return status;
    };
    o.close = [self](const platform::VBlankAdapter& a) {
        std::lock_guard lock(self->_m);
        ++self->_closes;
        self->_closed.push_back(a.adapter);
    };
    o.pause = [self] {
        std::lock_guard lock(self->_m);
        ++self->_pauses;
    };
    return o;
}

void VBlankScript::blanks(const std::vector<qint32>& statuses) {
    quint32 id;
    {
        std::lock_guard lock(_m);
        id = _latest;
    }
    blanks_for(id, statuses);
}

void VBlankScript::blanks_for(quint32 adapter, const std::vector<qint32>& statuses) {
    std::lock_guard lock(_m);
    std::deque<qint32>& q = _queues[adapter];
    q.insert(q.end(), statuses.begin(), statuses.end());
    _cv.notify_all();
}

void VBlankScript::finish() {
    std::lock_guard lock(_m);
    _finished = true;
    _cv.notify_all();
}

bool VBlankScript::idle_in_wait() {
    std::lock_guard lock(_m);
    return _waiting[_latest] > 0 && _queues[_latest].empty();
}

void VBlankScript::set_open(Open mode, qint32 probe) {
    std::lock_guard lock(_m);
    _open = mode;
    _probe = probe;
}

void VBlankScript::put_every_window_on(quintptr monitor) {
    std::lock_guard lock(_m);
    _every_window_on = monitor;
}

int VBlankScript::lookups() { std::lock_guard lock(_m); return _lookups; }
quint32 VBlankScript::latest() { std::lock_guard lock(_m); return _latest; }
int VBlankScript::opens() { std::lock_guard lock(_m); return _opens; }
int VBlankScript::closes() { std::lock_guard lock(_m); return _closes; }
int VBlankScript::pauses() { std::lock_guard lock(_m); return _pauses; }
std::vector<quint32> VBlankScript::closed_adapters() { std::lock_guard lock(_m); return _closed; }

int VBlankScript::waiting() {
    std::lock_guard lock(_m);
    int n = 0;
    for (const auto& [id, count] : _waiting) n += count;
    return n;
}

}  // namespace velmora::test

// The window's side of the matching worker: starting (and replacing) it, taking its answers on
// the GUI thread, and searching again, after the library changed, the requests that found nothing.

#include "velmora/ui/requests_inbox/requests_dialog.h"

#include "velmora/base/threads.h"
#include "velmora/ui/guard.h"

#include <QTimer>

namespace velmora::ui::requests_inbox {

void RequestsDialog::_start_matcher() {
    // A dead worker is kept aside rather than destroyed: destroying waits for its thread.
    if (_matcher) _retired.push_back(std::move(_matcher));
    _matcher = std::make_unique<requests::MatchWorker>(con);
    window_guard().connect(_matcher.get(), &requests::MatchWorker::done, this, "got_match",
                           [this](int rid, const QList<requests::Match>& m) { got_match(rid, m); });
    const QList<qint64> waiting(_looking.cbegin(), _looking.cend());
    _looking.clear();
    for (qint64 rid : waiting) _matches.erase(rid);
}

void RequestsDialog::got_match(qint64 rid, const QList<requests::Match>& m) {
    _looking.remove(rid);
    _matches[rid] = m;
    if (_retry.remove(rid) && !m.isEmpty())
        host.say(QStringLiteral("\U0001F3B5 Found a request that wasn't in your library before"));
    _show_match(rid);
}

void RequestsDialog::library_changed() {
    QList<qint64> empty;
    for (const auto& [rid, m] : _matches)
        if (m.isEmpty()) empty << rid;
    if (empty.isEmpty()) return;
    for (qint64 rid : empty) {
        _matches.erase(rid);
        _retry.insert(rid);
    }
    if (!isVisible()) {
        _stale = true;
        return;
    }
    refresh_in_steps();
}

}  // namespace velmora::ui::requests_inbox

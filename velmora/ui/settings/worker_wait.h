#pragma once
// Runs a blocking request on a named worker thread while the GUI thread waits in a local event
// loop: the host window's timers, countdown and painting go on meanwhile.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::ui::dialogs {

namespace detail {
// Runs `work` on a thread named `name` and waits for it in a local event loop. True once the
// work has ended (an error it threw is rethrown here); false when the wait was ended from
// outside (the program quitting), in which case the work's result is dropped unread.
bool run_and_wait(const QString& name, std::function<void()> work);
}  // namespace detail

// The result of `work`, run as above; nothing when the wait was ended from outside.
template <class R>
std::optional<R> wait_for_worker(const QString& name, std::function<R()> work) {
    auto out = std::make_shared<std::optional<R>>();
    if (!detail::run_and_wait(name, [out, work = std::move(work)] { *out = work(); })) return std::nullopt;
    return std::move(*out);
}

}  // namespace velmora::ui::dialogs

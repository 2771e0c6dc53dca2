/*
 * Counts exact text matches through a log sink that stays registered from construction to
 * destruction.
 */
#include "tests/support/log_line_wait.h"

#include "velmora/base/log.h"
#include "tests/support/wait.h"

#include <utility>

namespace velmora::test {

LogLineWait::LogLineWait(QString text) : _text(std::move(text)) {
    _sink = log::add_sink([this](const log::Record& r) {
        if (r.text == _text) ++_count;
    });
}

LogLineWait::~LogLineWait() { log::remove_sink(_sink); }

bool LogLineWait::wait_for(int n, int ms) const {
    // The count only grows, so once past `n` the wait can only time out.
    return wait_until([&] { return count() == n; }, ms);
}

}  // namespace velmora::test

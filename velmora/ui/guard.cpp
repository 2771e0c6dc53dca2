#include "velmora/ui/guard.h"

#include "velmora/base/log.h"
#include "velmora/base/threads.h"

namespace velmora::ui {

namespace {
VELMORA_LOGGER(lcGuard, "guard")
}  // namespace

const Guard& window_guard() {
    static const Guard guard([](const char* name, std::exception_ptr e) {
        log::exception(lcGuard(), QStringLiteral("Error in ") + QString::fromUtf8(name), e);
        threads::tell_status(threads::caught_error_text(e));
    });
    return guard;
}

}  // namespace velmora::ui

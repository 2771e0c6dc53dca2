/*
 * Keeps one process-wide recolouring callback in a function-local static; the setter replaces it,
 * and the preview call runs it when it is not empty.
 */
#include "velmora/ui/settings/theme_preview.h"

#include <utility>

namespace velmora::ui::dialogs {

namespace {

BgmPreviewHook& hook() {
    static BgmPreviewHook installed;
    return installed;
}

}  // namespace

void set_bgm_preview_hook(BgmPreviewHook h) { hook() = std::move(h); }

void bgm_preview_theme(const json::Json& colors) noexcept {
    try {
        if (const BgmPreviewHook& h = hook()) h(colors);
    } catch (...) {
        // ignored on purpose: see the header
    }
}

}  // namespace velmora::ui::dialogs

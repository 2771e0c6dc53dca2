#pragma once
// The seam between the Colors page's live preview and the Background Music windows: the music
// window's module installs its recolouring here, and the Settings dialog calls it with a
// complete colour theme while previewing and when it puts the saved colours back.
// GUI thread only.

#include "velmora/base/json.h"

#include <functional>

namespace velmora::ui::dialogs {

// Recolours the open Background Music windows with `colors` (all 21 theme colours).
using BgmPreviewHook = std::function<void(const json::Json& colors)>;

// Installs (or, with an empty function, removes) the recolouring.
void set_bgm_preview_hook(BgmPreviewHook hook);

// Runs the installed recolouring; does nothing when none is installed. Whatever it throws is
// swallowed without a log line: a music window that cannot follow the preview must not stop it.
void bgm_preview_theme(const json::Json& colors) noexcept;

}  // namespace velmora::ui::dialogs

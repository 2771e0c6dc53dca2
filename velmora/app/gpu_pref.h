#pragma once
// The per-program graphics-chip preference: writes the choice of the setting "gpu_pref" for
// the program's own executable and for mpv, so that the window and every player run on the
// same chip. "auto" leaves Windows' own choice alone and removes only a choice this program
// wrote before.
//
// Main thread only, during start-up.

#include "velmora/config/settings.h"
#include "velmora/platform/desktop/gpu_store.h"

#include <QString>
#include <QStringList>

#include <span>
#include <utility>
#include <vector>

namespace velmora::app::gpu_pref {

// Under HKEY_CURRENT_USER; each value is named by an executable's full path.
inline const QString KEY = QStringLiteral("Software\\Microsoft\\DirectX\\UserGpuPreferences");

// The text written for each choice.
inline const std::vector<std::pair<QString, QString>> VALUES = {
    {QStringLiteral("power"), QStringLiteral("GpuPreference=1;")},
    {QStringLiteral("high"), QStringLiteral("GpuPreference=2;")},
};

// The three choices with the Settings dialog's texts, in their order: the values of the setting.
inline constexpr std::span<const config::SettingChoice> LABELS = config::setting::GpuPref.choices;

// The executables whose preference is managed: the running program (when it is an existing
// ".exe"), then mpv when `mpv_path` names an existing file.
QStringList _exes(const QString& mpv_path);
// The same from the program's two names for itself (its executable path and the path it
// was started by, in that order).
QStringList _exes_from(const QStringList& program_paths, const QString& mpv_path);

// Applies the setting to the system's store. Returns true when a value was written or
// deleted; false otherwise and on any failure (logged as a warning, never raised). Changes
// "gpu_pref_set" in memory only. On a system without the store it does nothing and logs nothing.
bool apply(config::Settings& settings, const QString& mpv_path);
// The same over a given store and list of executables.
bool _apply(config::Settings& settings, const QString& mpv_path, platform::GpuStore& store,
            const QStringList& program_paths);

}  // namespace velmora::app::gpu_pref

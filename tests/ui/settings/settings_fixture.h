#pragma once
// Live settings for the Settings dialog's tests.

#include "tests/support/fake_mpv.h"
#include "tests/support/profile.h"
#include "velmora/base/json.h"
#include "velmora/config/settings.h"

#include <QString>

#include <memory>

namespace velmora::test {

// Live settings over a fresh file holding `stored` (laid over the defaults as the program
// does). Unless `stored` names an `mpv_path`, it names a stand-in that lists no device, so
// opening the dialog's Audio page never starts the real mpv.
inline std::unique_ptr<config::Settings> settings_file(json::Json stored, const QString& name) {
    static int n = 0;
    const QString dir = make_temp_dir(name + QString::number(++n));
    if (!stored.contains("mpv_path")) stored["mpv_path"] = write_listing_mpv(dir, {}).toStdString();
    const QString path = dir + QStringLiteral("/settings.json");
    write_file(path, QByteArray::fromStdString(json::dumps(stored)));
    return std::make_unique<config::Settings>(path);
}

}  // namespace velmora::test

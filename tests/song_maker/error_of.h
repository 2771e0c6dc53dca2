#pragma once
// The message of the studio error `f` raises, or "<no StudioError>" when it raises none.

#include "velmora/song_maker/studio.h"

#include <QString>
#include <functional>

namespace velmora::test {

inline QString studio_error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const song_maker::StudioError& e) {
        return e.message();
    }
    return QStringLiteral("<no StudioError>");
}

}  // namespace velmora::test

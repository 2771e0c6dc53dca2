#pragma once
// The online songbook: the public page every songbook lives under. (Publishing, the address
// check and the sign-up form tools join this module with the Songbook page.)

#include "velmora/net/service.h"

#include <QString>

namespace velmora::songbook {

// A songbook's page is PAGE_BASE followed by its web-address name.
inline const QString PAGE_BASE = net::DEFAULT_SERVICE_URL + QStringLiteral("/songs/");

}  // namespace velmora::songbook

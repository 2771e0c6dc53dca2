#pragma once
// The addresses the songbook works with: the maker's public songbook pages and studio page, and
// the outside forms service's host names (its form pages, its short links, its sign-in page).

#include "velmora/net/service.h"

#include <QString>

namespace velmora::songbook {

// A songbook's page is PAGE_BASE followed by its web-address name.
inline const QString PAGE_BASE = net::DEFAULT_SERVICE_URL + QStringLiteral("/songs/");
// The studio's page on the maker's site.
inline const QString STUDIO_URL = net::DEFAULT_SERVICE_URL + QStringLiteral("/app");

// The host of the forms service's form pages (and its response sheets): VELMORA_FORMS_HOST
// (host[:port], read once) when set, else the service's own host.
const QString& FORM_HOST();
// The host of the forms service's short links to forms.
inline const QString SHORT_LINK_HOST = QStringLiteral("forms.gle");
// The host of the forms service's sign-in page.
inline const QString SIGNIN_HOST = QStringLiteral("accounts.google.com");

}  // namespace velmora::songbook

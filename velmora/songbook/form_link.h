#pragma once
// Address splitting for the sign-up form tools (not for other rooms).

#include <QString>

#include <optional>

namespace velmora::songbook::detail {

// An address split by the generic syntax (RFC 3986), nothing decoded.
struct UrlParts {
    QString scheme;
    QString netloc;
    bool has_netloc = false;
    QString path;
    QString query;
    QString fragment;
};
// Absent for a text the syntax cannot split (a network location with an unmatched bracket).
std::optional<UrlParts> split_url(const QString& url);
// A form-encoded name or value decoded: "+" is a blank, escapes are UTF-8 (bad bytes U+FFFD).
QString form_decode(const QString& s);

}  // namespace velmora::songbook::detail

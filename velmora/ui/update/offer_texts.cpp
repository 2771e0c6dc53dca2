/*
 * Turns an update feed's values and a download's byte counts into the texts and numbers an offer
 * shows. Feed values pass through json_text, so one of an unexpected type still yields text, and
 * they are escaped before they enter rich text. A missing or wrongly typed part gives an empty
 * result, which callers use to leave a section out.
 */
#include "velmora/ui/update/offer_texts.h"

#include "velmora/base/text.h"
#include "velmora/config/paths.h"
#include "velmora/ui/rich_text.h"
#include "velmora/update/feed.h"

#include <algorithm>

namespace velmora::ui::dialogs {

QString json_text(const json::Json& v) {
    // Text is returned bare because dumping it would add JSON quotes: "1.6" stays 1.6, and the
    // number 2 becomes 2.
    if (v.is_null()) return QString();
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(json::dumps(v, json::SPACED_UTF8));
}

QString update_heading(const QString& version, const QString& current) {
    return QStringLiteral("<h3>Velmora Host ") + _esc(version) + QStringLiteral(" is available</h3>You have version ") +
           _esc(current) + QStringLiteral(".");
}

QString update_notes(const json::Json& notes) {
    if (!notes.is_array() || notes.empty()) return QString();
    QString s = QStringLiteral("<b>What's new:</b><ul>");
    std::size_t n = 0;
    for (const auto& note : notes) {
        // The count is compared before it is raised, so notes 0 to 11 are added and a thirteenth
        // ends the loop.
        if (n++ == 12) break;
        s += QStringLiteral("<li>") + _esc(json_text(note)) + QStringLiteral("</li>");
    }
    return s + QStringLiteral("</ul>");
}

QString update_download_url(const json::Json& feed) {
    if (!feed.is_object() || !feed.contains(update::FEED_ENTRY)) return QString();
    const json::Json& record = feed[update::FEED_ENTRY];
    if (!record.is_object() || !record.contains("url") || !record["url"].is_string()) return QString();
    return json::to_qstring(record["url"]);
}

QString update_elsewhere_text(const QString& url) {
    // Escaped for the attribute too: a quote in the address cannot end it.
    const QString link = (update::allowed_url(url) ? url : config::SITE_URL).toHtmlEscaped();
    return QStringLiteral("This copy of Velmora Host was not installed from its package, so it can't install the "
                          "update itself. Get the new version here:<br><a href=\"") +
           link + QStringLiteral("\">") + link + QStringLiteral("</a>");
}

std::optional<DownloadProgress> download_progress(qint64 done, qint64 total) {
    // Also keeps the division below from dividing by zero.
    if (total <= 0) return std::nullopt;
    DownloadProgress p;
    // Multiplying first keeps the fraction: 2 MiB of 80 MiB gives 2000 / 80 = 25, where dividing
    // first would give 0 until the end. The clamp holds the bar at 1000 if more bytes arrive than
    // were announced.
    p.bar = static_cast<int>(std::clamp<qint64>(done * 1000 / total, 0, 1000));
    constexpr double MB = 1048576.0;
    p.message = QStringLiteral("Downloading the update... ") +
                QString::number(text::round_half_even_int(static_cast<double>(done) / MB)) + QStringLiteral(" of ") +
                QString::number(text::round_half_even_int(static_cast<double>(total) / MB)) + QStringLiteral(" MB");
    return p;
}

}  // namespace velmora::ui::dialogs

/*
 * Talks to the songbook service about a web address: whether it is free, whether it is still the
 * host's, and taking the online songbook down. Calls post the client's token as JSON, using the
 * shared client when none is given. Success needs both status 200 and a set "ok"; other replies
 * count as failures, and each function has its own answer for those.
 */
#include "velmora/base/fold.h"
#include "velmora/songbook/log.h"
#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/songbook/songbook.h"

namespace velmora::songbook {

namespace {

const QString CHECK_PATH = QStringLiteral("/v1/songbook/check");

// Empty unless the reply holds a message that is a string, so callers can put their own wording in
// its place.
QString set_message(const json::Json& reply) {
    return reply_set(reply, "message") && reply["message"].is_string() ? json::to_qstring(reply["message"]) : QString();
}

}  // namespace

// No value means the check failed, which differs from false, an address already taken. "mine" is
// tested first, so the host's own address counts as usable whatever "available" says.
SlugCheck check_slug(const QString& slug, std::shared_ptr<const net::ServiceClient> client) {
    if (!client) client = net::ServiceClient::shared();
    const net::PostResult r =
        client->post(CHECK_PATH, json::Json{{"token", client->token.toStdString()}, {"slug", slug.toStdString()}});
    if (r.status == 200 && reply_set(r.reply, "ok")) {
        if (reply_set(r.reply, "mine")) return {true, QStringLiteral("That's your songbook's address.")};
        if (reply_set(r.reply, "available")) return {true, QStringLiteral("Available!")};
        return {false, QStringLiteral("Someone else is using that address.")};
    }
    const QString message = set_message(r.reply);
    return {std::nullopt, message.isEmpty() ? QStringLiteral("Couldn't check right now.") : message};
}

// Only a good reply without "mine" gives false. Failures of any kind give true, so a lost
// connection never reads as a songbook gone offline.
bool _still_online(const QString& slug, std::shared_ptr<const net::ServiceClient> client) {
    try {
        if (!client) client = net::ServiceClient::shared();
        const QString sent = text::lower(text::strip(slug));
        const net::PostResult r =
            client->post(CHECK_PATH, json::Json{{"token", client->token.toStdString()}, {"slug", sent.toStdString()}});
        if (r.status == 200 && reply_set(r.reply, "ok")) return reply_set(r.reply, "mine");
        return true;
    } catch (const std::exception& e) {
        log::debug(lcSongbook(), QStringLiteral("songbook online check failed: %1").arg(log::plain(QString::fromUtf8(e.what()))));
        return true;
    } catch (...) {
        log::debug(lcSongbook(), QStringLiteral("songbook online check failed"));
        return true;
    }
}

std::pair<bool, QString> unpublish(std::shared_ptr<const net::ServiceClient> client) {
    if (!client) client = net::ServiceClient::shared();
    const net::PostResult r =
        client->post(QStringLiteral("/v1/songbook/delete"), json::Json{{"token", client->token.toStdString()}});
    if (r.status == 200 && reply_set(r.reply, "ok")) return {true, QStringLiteral("Your online songbook was taken down.")};
    const QString message = set_message(r.reply);
    return {false, message.isEmpty() ? QStringLiteral("Couldn't take the songbook down right now.") : message};
}

}  // namespace velmora::songbook

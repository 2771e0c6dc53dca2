/*
 * Uses an account key to talk to the online studio: it reads the account record and turns a song
 * file on disk into a studio project. `create` works in three stages that must keep their order: a
 * start request that yields the project id and upload record, one PUT for each part, and a finish
 * request that hands back what the part replies returned. `req` adds the key and the host version
 * to a request, while `status_error` and `unreachable_text` word the failures. `alive` turns a
 * StudioError into false, but `create` lets its errors pass to the caller.
 */
#include "velmora/song_maker/studio.h"

#include "velmora/base/version.h"
#include "velmora/config/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <chrono>
#include <thread>

namespace velmora::song_maker {

namespace {

qint64 whole_number(const json::Json& v, const char* name) {
    if (const std::optional<qint64> n = json::whole_number(v)) return *n;
    throw ValueError(QStringLiteral("The studio's upload record has no usable %1").arg(QLatin1String(name)));
}

}  // namespace

QString _host_version() {
    try {
        const QString v = QString::fromLatin1(APP_VERSION);
        return v.isEmpty() ? QStringLiteral("?") : v;
    } catch (...) {
        return QStringLiteral("?");
    }
}

// One of three things is enough: a stored studio key, the launcher file, or the beta setting.
// Without a settings object only the launcher file can make this true.
bool ready(const config::Settings* settings) {
    if (settings && !settings->get(config::setting::StudioKey).isEmpty()) return true;
    if (QFileInfo(STUDIO_LAUNCHER()).isFile()) return true;
    return settings && settings->get(config::setting::SongmakerBeta);
}

CloudStudio::CloudStudio(QString k, const QString& b) : Studio(b, CLOUD_STUDIO), key(std::move(k)) {
    const QUrl url(base);
    // `req` sends the key as a bearer header, so an address without https would carry it
    // unencrypted. A loopback host is let through because that traffic stays on this computer.
    if (url.scheme() != QLatin1String("https") && !net::is_loopback_host(url.host()))
        throw StudioError(QStringLiteral("The studio_cloud_url setting must be an https address."));
    // Takes seconds, fractions included. `create` calls it between tries of a part.
    sleeper = [](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); };
}

QString CloudStudio::unreachable_text() const {
    return QStringLiteral("Can't reach Velmora Studio. Check this computer's internet connection.");
}

StudioError CloudStudio::status_error(int status, const QByteArray& body) const {
    // Settled before the body is looked at, so a 428 gives this text whatever reason the reply
    // holds.
    if (status == 428)
        return StudioError(QStringLiteral("Sign in at %1 once and accept the Terms, then try again.").arg(studio_site()));
    // The account service names its reason in "error"; anything else reads as the status.
    auto parsed = json::try_loads(QString::fromUtf8(body).toUtf8());  // undecodable bytes replaced
    // An "error" that is not truthy falls through to the status text below. One that is not a
    // string is shown as its JSON text.
    if (parsed && parsed->is_object() && parsed->contains("error") && json::truthy((*parsed)["error"])) {
        const json::Json& v = (*parsed)["error"];
        return StudioError(v.is_string() ? json::to_qstring(v) : QString::fromStdString(json::dumps(v)));
    }
    return StudioError(QStringLiteral("Velmora Studio said %1").arg(status));
}

std::unique_ptr<net::Response> CloudStudio::req(const QByteArray& method, const QString& path,
                                                 const std::optional<QByteArray>& data, const Headers& headers,
                                                 double timeout) {
    QString p = path;
    // "/api/me" becomes "/worker/host/api/me": mid(5) drops the five characters of "/api/". Other
    // paths go out unchanged.
    if (p.startsWith(QLatin1String("/api/"))) p = QStringLiteral("/worker/host/api/") + p.mid(5);
    Headers all{{"User-Agent", "VelmoraHost/" + _host_version().toUtf8()}, {"Authorization", "Bearer " + key.toUtf8()}};
    all += headers;
    return send(method, p, data, all, timeout);
}

json::Json CloudStudio::account() { return json("GET", QStringLiteral("/api/me"), std::nullopt, 15); }

// Makes a real account request, so it blocks for as long as that takes. Read `last_error` only
// after a false answer, since a success does not clear it.
bool CloudStudio::alive() {
    try {
        account();
        return true;
    } catch (const StudioError& e) {
        last_error = e.message();
        return false;
    }
}

QString CloudStudio::create(const QString& song, const QString& title, const QString& lyrics, bool transcribe) {
    const QFileInfo info(song);
    if (!info.isFile()) throw OSError(QStringLiteral("Can't read %1: no such file").arg(song));
    QFile file(song);
    // Opened before the start request, so a file that can't be read fails here and leaves no
    // project begun at the studio.
    if (!file.open(QIODevice::ReadOnly)) throw OSError(QStringLiteral("Can't read %1: %2").arg(song, file.errorString()));

    json::Json start = json::Json::object();
    start["title"] = title.toStdString();
    // With `transcribe` set, lyrics passed by the caller are not sent.
    start["lyrics"] = transcribe ? std::string() : lyrics.toStdString();
    start["transcribe"] = transcribe;
    start["language"] = "en";
    start["split_backing"] = "0";
    json::Json song_rec = json::Json::object();
    song_rec["name"] = info.fileName().toStdString();
    song_rec["size"] = qint64(info.size());
    start["song"] = song_rec;
    const json::Json reply = json("POST", QStringLiteral("/api/projects/start"), start, 60);

    if (!reply.is_object() || !reply.contains("id")) throw ValueError(QStringLiteral("The studio's reply has no project id"));
    const json::Json& idv = reply["id"];
    QString pid;
    // The id may come as text or as a number: 42 becomes "42". The caller gets `pid` back, while
    // the request paths below use `seg`.
    if (idv.is_string()) pid = json::to_qstring(idv);
    else if (idv.is_number()) pid = QString::fromStdString(json::dumps(idv));
    else throw ValueError(QStringLiteral("The studio's reply has no project id"));
    const QString seg = pid_segment(pid);
    if (!reply.contains("uploads") || !reply["uploads"].is_array() || reply["uploads"].empty() ||
        !reply["uploads"][0].is_object())
        throw ValueError(QStringLiteral("The studio's reply has no upload record"));
    const json::Json& up = reply["uploads"][0];
    if (!up.contains("part_size") || !up.contains("parts") || !up.contains("upload_id"))
        throw ValueError(QStringLiteral("The studio's upload record is incomplete"));
    const qint64 part_size = whole_number(up["part_size"], "part_size");
    const qint64 parts = whole_number(up["parts"], "parts");
    if (part_size < 0 || parts < 0) throw ValueError(QStringLiteral("The studio's upload record is not usable"));
    const QString upload_id = up["upload_id"].is_string() ? json::to_qstring(up["upload_id"])
                                                          : QString::fromStdString(json::dumps(up["upload_id"]));
    const QString encoded_upload = QString::fromLatin1(QUrl::toPercentEncoding(upload_id));

    json::Json done = json::Json::array();
    // Part numbers start at 1, and the file position carries over from one part to the next. With
    // 25 bytes, a part_size of 10 and 3 parts, the reads are 10, 10 and 5 bytes. Only one part is
    // held in memory at a time.
    for (qint64 n = 1; n <= parts; ++n) {
        // Never below 0, even if the file shrinks during the upload. The smaller of this and
        // part_size is read, so a huge part_size asks for no more than the file has left.
        const qint64 left = std::max<qint64>(0, file.size() - file.pos());
        const QByteArray chunk = file.read(std::min(part_size, left));
        // An empty chunk can mean the end of the file or a failed read; only error() tells them
        // apart.
        if (file.error() != QFileDevice::NoError) throw OSError(QStringLiteral("Can't read %1: %2").arg(song, file.errorString()));
        const QString path = QStringLiteral("/api/upload/%1/%2?upload_id=%3").arg(seg).arg(n).arg(encoded_upload);
        // The chunk is read outside this loop, so a retry sends the same bytes without moving the
        // file position. There are at most 4 tries, with waits of 2, 4 and 6 seconds between them;
        // the fourth failure passes to the caller.
        for (int attempt = 1;; ++attempt) {
            std::unique_ptr<net::Response> r;
            try {
                r = req("PUT", path, chunk, {{"Content-Type", "application/octet-stream"}}, part_timeout);
            } catch (const StudioError&) {
                if (attempt >= 4) throw;
                sleeper(2.0 * attempt);
                continue;
            }
            // A failure while reading the reply ends the upload: only the request itself is retried.
            QByteArray text;
            try {
                text = net::read_capped(*r, REPLY_CAP);
            } catch (...) {
                r->close();
                throw;
            }
            r->close();
            const json::Json got = json::loads(text);
            if (!got.is_object() || !got.contains("partNumber") || !got.contains("etag"))
                throw ValueError(QStringLiteral("The studio's reply to a part has no partNumber or etag"));
            json::Json rec = json::Json::object();
            // Both values go back in the finish request just as the studio gave them, whatever
            // their JSON type.
            rec["partNumber"] = got["partNumber"];
            rec["etag"] = got["etag"];
            done.push_back(rec);
            break;
        }
    }
    file.close();

    json::Json finish = json::Json::object();
    json::Json fsong = json::Json::object();
    fsong["upload_id"] = upload_id.toStdString();
    fsong["parts"] = done;
    finish["song"] = fsong;
    // Reached only when each part has its record in `done`, in part order; an error in an earlier
    // step leaves the project without a finish request.
    json("POST", QStringLiteral("/api/projects/") + seg + QStringLiteral("/finish"), finish, 120);
    return pid;
}

}  // namespace velmora::song_maker

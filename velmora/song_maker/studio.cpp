/*
 * Uploads a song to the studio as a multipart form, reads its JSON project records, starts the
 * render and streams the finished video to disk. Requests go through the virtual req, which adds
 * the common headers, and then send, which checks who holds the port and turns network failures
 * into StudioError. create comes first, as it returns the id that project, render and download
 * need. A response is closed on success and on failure, before its JSON is parsed.
 */
#include "velmora/song_maker/studio.h"

#include "velmora/base/log.h"
#include "velmora/platform/files/cache_files.h"
#include "velmora/platform/peers/local_peer.h"
#include "velmora/platform/peers/port_owner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>


#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velmora::song_maker {

VELMORA_LOGGER(lcStudio, "velmora.ui.song_maker")

namespace {

// Request paths begin with "/", so a base that kept its own would give "//api/me".
QString strip_slashes(QString s) {
    while (s.endsWith(QLatin1Char('/'))) s.chop(1);
    return s;
}

QString text_of(const json::Json& v) {
    return v.is_string() ? json::to_qstring(v) : QString::fromStdString(json::dumps(v));
}

// The field `name` of an error body that is a JSON object, when it says something.
std::optional<QString> server_text(const QByteArray& body, const char* name) {
    auto parsed = json::try_loads(QString::fromUtf8(body).toUtf8());  // undecodable bytes replaced
    if (!parsed || !parsed->is_object() || !parsed->contains(name)) return std::nullopt;
    const json::Json& v = (*parsed)[name];
    // An empty or null field counts as no message, so status_error falls back to the status
    // number.
    if (!json::truthy(v)) return std::nullopt;
    return text_of(v);
}

// A studio answer (a JSON record) is small: a longer one is refused unread.
QByteArray read_all(net::Response& r) { return net::read_capped(r, REPLY_CAP); }

json::Json parse_reply(const QByteArray& body, bool empty_is_null) {
    // An empty answer is fine for calls that need no data back; create passes false because it
    // can't go on without an id.
    if (body.isEmpty() && empty_is_null) return nullptr;
    return json::loads(body);
}

}  // namespace

// The id comes from the studio's reply and is put into request paths, where "/" or ".." would lead
// to another address. Percent-encoding leaves full stops as they are, so ".." has to be tested for
// here. "a b" becomes "a%20b".
QString pid_segment(const QString& pid) {
    if (pid.isEmpty() || pid.size() > 128 || pid.contains(QLatin1Char('/')) || pid.contains(QLatin1String("..")))
        throw ValueError(QStringLiteral("Not a usable project id from the studio"));
    return QString::fromLatin1(QUrl::toPercentEncoding(pid));
}

// Both separators are cut on every system, so "C:\Music\a.mp3" gives "a.mp3". A double quote or a
// line break left in the name would end the quoted value or the header line in the multipart head.
QString upload_file_name(const QString& song) {
    QString name = song;
    const int cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0) name = name.mid(cut + 1);
    else if (name.size() >= 2 && name[1] == QLatin1Char(':')) name = name.mid(2);  // "C:name"
    QString out;
    for (QChar c : name)
        if (c != QLatin1Char('"') && c.unicode() >= 0x20 && c.unicode() != 0x7f) out += c;
    return out;
}

// ---- Studio -------------------------------------------------------------------------------

Studio::Studio(const QString& b, const QString& fallback) : base(strip_slashes(b.isEmpty() ? fallback : b)) {}

// The check runs on the base after the default has been filled in and slashes trimmed. It concerns
// the "http" scheme alone; an https address may name another host.
Studio::Studio(const QString& b) : Studio(b, DEFAULT_STUDIO) {
    const QUrl url(base);
    if (url.scheme() == QLatin1String("http") && !net::is_loopback_host(url.host()))
        throw StudioError(QStringLiteral("The studio_url setting must point to this computer (for example %1).")
                              .arg(DEFAULT_STUDIO));
}

// send calls this for each request, because the program behind the port can change between two of
// them.
void Studio::refuse_foreign_listener(const QUrl& url) const {
    // Plain HTTP to this computer has no peer check of its own: whoever holds the port would
    // get the host's song (and key), and what it sent back would reach the audience's screen.
    if (url.scheme() != QLatin1String("http") || !net::is_loopback_host(url.host())) return;
    // An address without a port means 80, the HTTP default.
    const int port = url.port(80);
    const std::optional<QList<qint64>> owners = platform::port_listeners(quint16(port));
    if (!owners) return;  // the system does not tell
    const qint64 me = platform::current_user();
    // One listener of another user is enough to refuse, even when this user also listens on the
    // port. An empty list passes, and the request then fails or succeeds by itself.
    for (qint64 owner : *owners) {
        if (owner == me) continue;
        log::warning(lcStudio(), QStringLiteral("Not sending to %1: the program listening there runs as user %2")
                                     .arg(log::plain(url.toString(QUrl::RemovePath | QUrl::RemoveQuery)))
                                     .arg(owner));
        throw StudioError(foreign_listener_text(url.toString(QUrl::RemovePath | QUrl::RemoveQuery)));
    }
}

QString foreign_listener_text(const QString& address) {
    return QStringLiteral("The program answering at %1 belongs to another account on this PC, so nothing was sent "
                          "to it. Start 'Velmora Offline' yourself, on a port of its own if need be, and set "
                          "studio_url to its address.")
        .arg(address);
}

QString Studio::unreachable_text() const {
    return QStringLiteral("Can't reach Velmora Studio on this PC. Start 'Velmora Offline' and try again.");
}

StudioError Studio::status_error(int status, const QByteArray& body) const {
    // The studio's own `detail` text is preferred, as it can name the cause; the bare status
    // number is the fallback.
    if (auto detail = server_text(body, "detail")) return StudioError(*detail);
    return StudioError(QStringLiteral("Velmora Studio said %1").arg(status));
}

std::unique_ptr<net::Response> Studio::send(const QByteArray& method, const QString& path,
                                            const std::optional<QByteArray>& data, const Headers& headers,
                                            double timeout) {
    net::Request req;
    req.url = QUrl(base + path);
    // Has to run before urlopen, which would already hand over the headers and the song.
    refuse_foreign_listener(req.url);
    req.method = method;
    // The listener check covers the address in req.url alone; a followed redirect would lead to
    // one that was not checked.
    req.follow_redirects = false;
    for (const auto& h : headers) {
        // Names are compared without regard to case and the later entry wins, so "user-agent" from
        // a caller replaces "User-Agent" instead of being sent beside it.
        req.headers.removeIf([&](const auto& have) { return have.first.compare(h.first, Qt::CaseInsensitive) == 0; });
        req.headers.append(h);
    }
    if (data) req.body = *data;
    try {
        // An HttpError is an answer from the studio, so its body can supply the message; a
        // NetError is reported to the host as a studio out of reach.
        return net::urlopen(req, timeout);
    } catch (const net::HttpError& e) {
        throw status_error(e.status(), e.body());
    } catch (const net::NetError& e) {
        // The reason goes to the log only: the host reads one plain sentence.
        log::warning(lcStudio(), QStringLiteral("studio request %1 %2 failed: %3")
                                     .arg(QString::fromLatin1(method), req.url.path(), e.message()));
        throw StudioError(unreachable_text());
    }
}

std::unique_ptr<net::Response> Studio::req(const QByteArray& method, const QString& path,
                                            const std::optional<QByteArray>& data, const Headers& headers,
                                            double timeout) {
    // The built-in header goes first, so that send lets a caller's header of the same name replace
    // it.
    Headers all{{"User-Agent", "VelmoraHost-SongMaker"}};
    all += headers;
    return send(method, path, data, all, timeout);
}

json::Json Studio::json(const QByteArray& method, const QString& path, const std::optional<json::Json>& body,
                        double timeout) {
    std::optional<QByteArray> data;
    Headers headers;
    // Without a body no Content-Type is sent. A body holding JSON null still counts as one and
    // goes out as "null".
    if (body) {
        data = QByteArray::fromStdString(json::dumps(*body));
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    }
    // req is virtual, so a CloudStudio's JSON calls go through its own version.
    auto r = req(method, path, data, headers, timeout);
    QByteArray text;
    try {
        text = read_all(*r);
    } catch (...) {
        r->close();
        throw;
    }
    // Closed before parsing, so a malformed reply can't leave the response open.
    r->close();
    return parse_reply(text, true);
}

// Any answer that parses counts as alive; its content is not looked at. An HTTP error status or a
// failed connection gives false, while a reply that is not JSON throws to the caller.
bool Studio::alive() {
    try {
        json("GET", QStringLiteral("/api/me"), std::nullopt, 3);
        return true;
    } catch (const StudioError&) {
        return false;
    }
}

// The whole request is built in memory, and the song's bytes exist twice until the call ends: in
// `bytes` and in `body`. Memory use therefore grows with the file.
QString Studio::create(const QString& song, const QString& title, const QString& lyrics, bool transcribe) {
    QFile file(song);
    if (!file.open(QIODevice::ReadOnly)) throw OSError(QStringLiteral("Can't read %1: %2").arg(song, file.errorString()));
    // A random id makes it practically impossible for the boundary to occur in the song or the
    // lyrics, where it would end the part early.
    const QByteArray boundary = "----vlm" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray body;
    auto field = [&](const char* name, const QString& value) {
        body += "--" + boundary + "\r\n";
        body += QByteArray("Content-Disposition: form-data; name=\"") + name + "\"\r\n\r\n";
        body += value.toUtf8() + "\r\n";
    };
    field("title", title);
    // When the studio is to transcribe, the field is still sent but empty, whatever lyrics the
    // caller passed.
    field("lyrics", transcribe ? QString() : lyrics);
    field("language", QStringLiteral("en"));
    field("transcribe", transcribe ? QStringLiteral("true") : QStringLiteral("false"));
    field("split_backing", QStringLiteral("0"));
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"song\"; filename=\"" + upload_file_name(song).toUtf8() + "\"\r\n";
    body += "Content-Type: application/octet-stream\r\n\r\n";
    const QByteArray bytes = file.readAll();
    // readAll has no failure result of its own and returns what it got; without this test a
    // half-read song would be uploaded as if whole.
    if (file.error() != QFileDevice::NoError) throw OSError(QStringLiteral("Can't read %1: %2").arg(song, file.errorString()));
    body += bytes;
    // The two dashes after the boundary mark the end of the form.
    body += "\r\n--" + boundary + "--\r\n";
    auto r = req("POST", QStringLiteral("/api/projects"), body,
                  {{"Content-Type", "multipart/form-data; boundary=" + boundary}}, 300);
    QByteArray text;
    try {
        text = read_all(*r);
    } catch (...) {
        r->close();
        throw;
    }
    r->close();
    const json::Json reply = parse_reply(text, false);
    if (!reply.is_object() || !reply.contains("id")) throw ValueError(QStringLiteral("The studio's reply has no project id"));
    const json::Json& id = reply["id"];
    if (id.is_string()) return json::to_qstring(id);
    // A numeric id is used as its JSON text: 42 becomes "42". Ids of other types are refused.
    if (id.is_number()) return QString::fromStdString(json::dumps(id));
    throw ValueError(QStringLiteral("The studio's reply has no project id"));
}

json::Json Studio::project(const QString& pid) {
    return json("GET", QStringLiteral("/api/projects/") + pid_segment(pid));
}

void Studio::render(const QString& pid) {
    json::Json body = json::Json::object();
    body["mode"] = "karaoke";
    body["aspect"] = "16:9";
    // The reply is not used: a refusal arrives as StudioError, and progress is read through
    // project.
    json("POST", QStringLiteral("/api/projects/") + pid_segment(pid) + QStringLiteral("/render"), body);
}

void Studio::download(const QString& pid, const QString& dest) {
    // The id and the folder are checked before the request, so neither mistake costs a transfer.
    const QString seg = pid_segment(pid);
    const QFileInfo info(dest);
    if (!info.absoluteDir().exists())
        throw OSError(QStringLiteral("The folder for %1 does not exist").arg(QDir::toNativeSeparators(dest)));
    // The part lies in the same folder as dest, so the final move stays within one file system.
    const QString part = dest + QStringLiteral(".part");
    // Outside the try block: when the request itself fails, no part file has been made and there
    // is nothing to clear away.
    auto r = req("GET", QStringLiteral("/api/projects/") + seg + QStringLiteral("/video"), std::nullopt, {}, 120);

    QFile out;
    qint64 size = 0;
    try {
#ifdef Q_OS_UNIX
        // A link planted at the part's name is refused, never followed.
        const int fd = ::open(QFile::encodeName(part).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Once open succeeds, `out` owns the descriptor and closes it; if it fails, the descriptor
        // is still ours and must be closed by hand.
        if (fd < 0 || !out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            if (fd >= 0) ::close(fd);
            throw OSError(QStringLiteral("Can't write %1").arg(QDir::toNativeSeparators(part)));
        }
#else
        if (QFileInfo(part).isSymLink()) throw OSError(QStringLiteral("Can't write %1").arg(QDir::toNativeSeparators(part)));
        out.setFileName(part);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw OSError(QStringLiteral("Can't write %1: %2").arg(QDir::toNativeSeparators(part), out.errorString()));
#endif
        for (;;) {
            // Pieces of at most 1 MiB keep memory use flat however long the video is; an empty
            // piece means the end.
            const QByteArray piece = r->read(1 << 20);
            if (piece.isEmpty()) break;
            if (out.write(piece) != piece.size())
                throw OSError(QStringLiteral("Can't write %1: %2").arg(QDir::toNativeSeparators(part), out.errorString()));
            size += piece.size();
        }
        // Buffered bytes may fail to be written only now, for instance on a full disk, so this has
        // to be checked before the part replaces dest.
        if (!out.flush()) throw OSError(QStringLiteral("Can't write %1").arg(QDir::toNativeSeparators(part)));
        // Windows does not normally let an open file be renamed, so the part is closed before
        // replace_file.
        out.close();
        // A connection that closes early can end the read without an error: the length the
        // studio announced decides whether the video is whole.
        bool announced = false;
        // A missing or unreadable length leaves `announced` false, and the comparison below is
        // skipped.
        const qint64 expected = r->header("Content-Length").trimmed().toLongLong(&announced);
        r->close();
        if (announced && size != expected)
            throw net::NetError(QStringLiteral("The video download broke off after %1 of %2 bytes.").arg(size).arg(expected));
        // 49999 bytes are refused, 50000 pass. Coming after the length check, this leaves a broken
        // transfer to be reported as broken, not as empty.
        if (size < 50000) throw StudioError(QStringLiteral("The finished video came back empty."));
        QString why;
        // The last step, so dest is replaced only by a part that has passed the checks above.
        if (!platform::replace_file(part, dest, &why))
            throw OSError(QStringLiteral("Can't save %1: %2").arg(QDir::toNativeSeparators(dest), why));
    } catch (...) {
        // Closed before the removal, since Windows would not delete a file still held open here.
        out.close();
        r->close();
        QFile::remove(part);  // removes a planted link itself, never its target
        throw;
    }
}

}  // namespace velmora::song_maker

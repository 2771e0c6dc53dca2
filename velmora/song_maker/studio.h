#pragma once
// The clients of the studio: `Studio` speaks to the offline studio on this computer over plain
// HTTP, `CloudStudio` to the host's studio account over HTTPS with its bearer key. Both send
// through net::urlopen, follow no redirect and raise StudioError for what the host is to read;
// every other failure passes on as its own kind. A plain-HTTP address on this computer is spoken
// to only when the program listening there is this user's own.
//
// Every call blocks its thread for the request (time-outs bound each network wait, not the
// transfer): call them from worker threads. A Studio may serve several threads; a CloudStudio
// (its last_error changes) serves one at a time.

#include "velmora/base/json.h"
#include "velmora/net/https.h"
#include "velmora/song_maker/frame.h"

#include <QList>
#include <QPair>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::config { class Settings; }

namespace velmora::song_maker {

using Headers = QList<QPair<QByteArray, QByteArray>>;

class Studio {
public:
    // `base` empty means DEFAULT_STUDIO; trailing "/" go. A plain-http address must name this
    // computer (StudioError naming studio_url otherwise).
    explicit Studio(const QString& base);
    virtual ~Studio() = default;

    virtual bool cloud() const { return false; }

    // One request to base + path; caller headers replace built-in ones of the same name.
    virtual std::unique_ptr<net::Response> req(const QByteArray& method, const QString& path,
                                                const std::optional<QByteArray>& data = std::nullopt,
                                                const Headers& headers = {}, double timeout = 30);
    // A JSON exchange: `body` goes as compact ASCII JSON; an empty reply reads as null.
    json::Json json(const QByteArray& method, const QString& path,
                    const std::optional<json::Json>& body = std::nullopt, double timeout = 30);
    virtual bool alive();
    // Sends the song; returns the new project's id.
    virtual QString create(const QString& song, const QString& title, const QString& lyrics, bool transcribe);
    json::Json project(const QString& pid);
    void render(const QString& pid);
    // Streams the video to "<dest>.part" and moves it onto dest at the end; on any failure the
    // part file is gone and dest untouched.
    void download(const QString& pid, const QString& dest);

    QString base;

protected:
    Studio(const QString& base, const QString& fallback);
    // Throws StudioError (foreign_listener_text) when the plain-HTTP address on this computer is
    // held by another account's program: nothing is sent to it.
    void refuse_foreign_listener(const QUrl& url) const;
    virtual QString unreachable_text() const;
    virtual StudioError status_error(int status, const QByteArray& body) const;
    std::unique_ptr<net::Response> send(const QByteArray& method, const QString& path,
                                        const std::optional<QByteArray>& data, const Headers& headers,
                                        double timeout);
};

class CloudStudio : public Studio {
public:
    // `base` empty means CLOUD_STUDIO; it must be https unless it names this computer.
    CloudStudio(QString key, const QString& base = QString());

    bool cloud() const override { return true; }
    std::unique_ptr<net::Response> req(const QByteArray& method, const QString& path,
                                        const std::optional<QByteArray>& data = std::nullopt,
                                        const Headers& headers = {}, double timeout = 30) override;
    QString create(const QString& song, const QString& title, const QString& lyrics, bool transcribe) override;
    json::Json account();
    bool alive() override;

    QString key;
    QString last_error;
    // Waits between the tries of a part (seconds); sleeps the calling thread by default.
    std::function<void(double)> sleeper;
    double part_timeout = 300;

protected:
    QString unreachable_text() const override;
    StudioError status_error(int status, const QByteArray& body) const override;
};

// Whether the Song Maker can make songs: an account key, the offline launcher file or the beta
// switch. `settings` may be null.
bool ready(const config::Settings* settings);
// The program's version text, "?" when it can't be had.
QString _host_version();

// What the host reads when another account's program holds the studio's address on this computer.
QString foreign_listener_text(const QString& address);

// A project id as one path segment; ValueError for an empty one, one over 128 characters or
// one holding "/" or "..".
QString pid_segment(const QString& pid);
// The file name the multipart head carries: after the last "/" or "\", without double quotes
// and control characters.
QString upload_file_name(const QString& song);

}  // namespace velmora::song_maker

// The client side of a player's command channel: requests out (sent at once, or kept while the
// channel is down), lines in, replies matched to their callbacks and events turned into signals.

#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/mpvplayer/log.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"

#include <QLocalSocket>

#include <cmath>
#include <utility>

namespace velmora::mpvplayer {
namespace {

// The properties that belong to one load and are never set again on a new connection.
bool is_per_load(const QString& prop) {
    return prop == QLatin1String("start") || prop == QLatin1String("pause") || prop == QLatin1String("audio-files");
}

json::Json member(const json::Json& msg, const char* key) {
    auto it = msg.find(key);
    return it == msg.end() ? json::Json() : *it;
}

std::optional<qint64> request_id_of(const json::Json& v) {
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (std::isfinite(d) && d == std::floor(d)) return qint64(d);
    }
    return std::nullopt;
}

}  // namespace

void MpvProcess::_write(const json::Json& obj) {
    QByteArray line = encode_line(obj);
    if (_batch_depth > 0) {
        _batched += line;
        return;
    }
    _send(std::move(line));
}

void MpvProcess::_send(QByteArray lines) {
    if (_connected && sock) {
        sock->write(lines);
        sock->flush();
        return;
    }
    // Kept a line at a time, so that the oldest go first when too many wait.
    for (qsizetype from = 0; from < lines.size();) {
        const qsizetype end = lines.indexOf('\n', from) + 1;
        _pending.push_back(lines.mid(from, end - from));
        from = end;
    }
    while (_pending.size() > size_t(MAX_PENDING)) _pending.pop_front();
}

void MpvProcess::_end_batch() {
    if (--_batch_depth > 0 || _batched.isEmpty()) return;
    _send(std::exchange(_batched, QByteArray()));
}

void MpvProcess::command(json::Json args, Callback callback) {
    if (!args.is_array()) args = json::Json::array({std::move(args)});
    std::optional<qint64> id;
    if (callback) {
        id = next_id();
        _callbacks.emplace(*id, std::move(callback));
        if (_callbacks.size() > size_t(MAX_CALLBACKS)) {
            auto end = _callbacks.begin();
            std::advance(end, PRUNE_CALLBACKS);
            _callbacks.erase(_callbacks.begin(), end);
        }
    }
    _write(request(std::move(args), id));
}

void MpvProcess::set(const QString& prop, json::Json value) {
    if (!is_per_load(prop)) _sticky[prop.toStdString()] = value;
    command(json::Json::array({"set_property", prop.toStdString(), std::move(value)}));
}

void MpvProcess::load(const QString& path, const std::optional<QString>& audio_file, double start, bool pause,
                      Callback callback) {
    json::Json audio = json::Json::array();
    if (audio_file && !audio_file->isEmpty()) audio.push_back(audio_file->toStdString());
    command(json::Json::array({"set_property", "audio-files", audio}));
    command(json::Json::array({"set_property", "start", start_text(start).toStdString()}));
    command(json::Json::array({"set_property", "pause", pause}));
    command(json::Json::array({"loadfile", path.toStdString(), "replace"}), std::move(callback));
}

void MpvProcess::stop_playback() { command(json::Json::array({"stop"})); }

void MpvProcess::_on_ready_read() {
    if (!sock) return;
    try {
        _buf.append(sock->readAll());
        // The buffer is looked at afresh on every pass: a receiver that closes the channel
        // empties it and so ends the loop.
        while (std::optional<QByteArray> line = _buf.next_line()) {
            if (line->trimmed().isEmpty()) continue;
            json::Json msg;
            try {
                msg = json::loads(*line);
            } catch (const ValueError&) {
                continue;  // not JSON, or not UTF-8
            }
            _dispatch(msg);
        }
    } catch (...) {
        log::exception(lcMpv(), QStringLiteral("mpv [%1] read error").arg(_name));
    }
}

void MpvProcess::_dispatch(const json::Json& msg) {
    if (!msg.is_object()) throw ValueError(QStringLiteral("message is not an object: %1").arg(QString::fromStdString(json::dumps(msg))));
    const json::Json event = member(msg, "event");
    if (event == "property-change") {
        const QString name = field_text(msg, "name");
        json::Json value = member(msg, "data");
        _latest.insert(name, value);
        Q_EMIT property_changed(name, value);
    } else if (event == "file-loaded") {
        Q_EMIT file_loaded();
    } else if (event == "end-file") {
        const json::Json error = member(msg, "file_error");
        Q_EMIT end_file(field_text(msg, "reason"), !json::truthy(error) ? QString() : field_text(msg, "file_error"));
    } else if (event == "log-message") {
        _on_log_message(msg);
    } else if (msg.contains("request_id")) {
        std::optional<qint64> id = request_id_of(member(msg, "request_id"));
        if (!id) return;
        auto it = _callbacks.find(*id);
        if (it == _callbacks.end()) return;
        Callback callback = std::move(it->second);
        _callbacks.erase(it);  // before the call: a callback runs at most once
        try {
            callback(member(msg, "error"), member(msg, "data"));
        } catch (...) {
            log::exception(lcMpv(), QStringLiteral("mpv callback failed"));
        }
    }
}

void MpvProcess::_on_log_message(const json::Json& msg) {
    try {
        std::optional<LogLine> line = _log.take(_name, msg, _clock());
        if (!line) return;
        if (line->level == log::Level::Warning)
            log::warning(lcMpv(), line->text);
        else
            log::info(lcMpv(), line->text);
    } catch (...) {
        // A player's log line that cannot be written is dropped; the player goes on.
    }
}

}  // namespace velmora::mpvplayer

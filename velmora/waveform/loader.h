#pragma once
// Loads a song's waveform peaks in the background. Each request gets a token of its own; the
// result comes back through `ready` with that token, so a stale result can be told apart.

#include <QList>
#include <QObject>
#include <QString>

namespace velmora::waveform {

class WaveformLoader : public QObject {
    Q_OBJECT
public:
    // `ffmpeg` is the decoder's path (empty: none). Starts nothing.
    explicit WaveformLoader(const QString& ffmpeg = QString(), QObject* parent = nullptr);

    // Asks for the peaks of a song file; answers the request's token (1, 2, 3, ...).
    int request(const QString& path);
    const QString& ffmpeg() const { return _ffmpeg; }

Q_SIGNALS:
    void ready(int token, const QList<double>& peaks);

private:
    QString _ffmpeg;
    int _next_token = 0;
};

}  // namespace velmora::waveform

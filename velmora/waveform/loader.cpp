#include "velmora/waveform/loader.h"

namespace velmora::waveform {

WaveformLoader::WaveformLoader(const QString& ffmpeg, QObject* parent) : QObject(parent), _ffmpeg(ffmpeg) {}

int WaveformLoader::request(const QString&) {
    // Decoding is not wired yet: the token is handed out and no peaks follow.
    return ++_next_token;
}

}  // namespace velmora::waveform

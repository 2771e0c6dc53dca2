#pragma once
// The CD+G picture of the karaoke side: the one renderer (cdg/renderer.h) that draws a CD+G
// song's graphics for every screen, clocked by the master's position, with the song's sync
// offset and its fade. The engine tells it each sample of the song's clock and every change of
// the song; the audience screens and the preview register their views on the renderer.
//
// Lives on the GUI thread.

#include "velmora/cdg/renderer.h"

#include <QByteArray>

#include <functional>
#include <memory>

namespace velmora::playback {

class CdgPicture {
public:
    // The renderer reads this clock (the engine's), so one injected clock drives both.
    explicit CdgPicture(std::function<double()> clock);
    ~CdgPicture();

    // One sample of the song's clock: its position, whether it advances, the tempo in percent.
    void follow(double t, bool running, int tempo);
    // Shows the graphics of a song (bytes checked by the song's reading); forgets them.
    void show(const QByteArray& graphics);
    void clear();
    // The sync offset in seconds (positive draws earlier); 0.0 for a song that is no CD+G song.
    void set_offset(double seconds);
    // Picture level, 1.0 normal to 0.0 black.
    void dim(double level);

    cdg::CdgRenderer* renderer() const { return _renderer.get(); }

private:
    std::unique_ptr<cdg::CdgRenderer> _renderer;
};

}  // namespace velmora::playback

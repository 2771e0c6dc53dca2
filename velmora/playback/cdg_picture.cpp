/*
 * Hands a song's clock, graphics, sync offset and fade to the one renderer it owns.
 */
#include "velmora/playback/cdg_picture.h"

#include <utility>

namespace velmora::playback {

CdgPicture::CdgPicture(std::function<double()> clock)
    : _renderer(std::make_unique<cdg::CdgRenderer>(std::move(clock))) {}

CdgPicture::~CdgPicture() = default;

// Percent becomes a factor: 110 gives 1.1, where dividing by a whole 100 would give 1.
void CdgPicture::follow(double t, bool running, int tempo) { _renderer->clock(t, running, tempo / 100.0); }

void CdgPicture::show(const QByteArray& graphics) { _renderer->load_bytes(graphics); }

void CdgPicture::clear() { _renderer->unload(); }

void CdgPicture::set_offset(double seconds) { _renderer->offset = seconds; }

void CdgPicture::dim(double level) { _renderer->set_fade(level); }

}  // namespace velmora::playback

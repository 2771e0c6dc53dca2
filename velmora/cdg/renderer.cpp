// The CD+G frame clock: audio position samples, extrapolation on the monotonic clock, the
// 20 ms tick that brings the decoder to the current packet, and the fade level.

#include "velmora/cdg/renderer.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/platform/files/outside_files.h"
#include "velmora/base/guard.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>

VELMORA_LOGGER(lcCdg, "velmora.cdg")

namespace velmora::cdg {

namespace {

// The packet of a graphics time, truncated toward zero. Far-off times are held to a range the
// integer can carry (the decoder clamps to the file anyway).
qint64 packet_of(double seconds) {
    const double p = seconds * PPS;
    if (!std::isfinite(p)) throw ValueError(QStringLiteral("graphics time is not a number: %1").arg(seconds));
    return qint64(std::trunc(std::clamp(p, -1e15, 1e15)));
}

}  // namespace

double monotonic_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

CdgRenderer::CdgRenderer(MonoClock mono) : _mono_clock(std::move(mono)), _timer(new QTimer(this)) {
    _mono = _mono_clock();
    _timer->setInterval(TICK_MS);
    _timer->setTimerType(Qt::PreciseTimer);
    logged_guard().connect(_timer, &QTimer::timeout, this, "tick", [this] { tick(false); });
}

CdgRenderer::~CdgRenderer() = default;

bool CdgRenderer::load(const QString& path) {
    std::optional<QByteArray> bytes = read_file(path);
    if (!bytes) {
        _dec.reset();
        return false;
    }
    return load_bytes(std::move(*bytes));
}

std::optional<QByteArray> CdgRenderer::read_file(const QString& path) {
    QByteArray bytes;
    QString reason;
    QFile f(path);
    // A pipe would block the open and a device never end the read; a missing file is told by
    // the open.
    if (const platform::EntryKind kind = platform::entry_info(path).kind;
        kind == platform::EntryKind::Special || kind == platform::EntryKind::Folder) {
        reason = QStringLiteral("not a plain file");
    } else if (!f.open(QIODevice::ReadOnly)) {
        reason = f.errorString();
    } else if (f.size() > MAX_BYTES) {
        reason = QStringLiteral("CDG file is too large (%1 MB; a song takes under %2 MB)")
                     .arg(QString::number(f.size() / (1024 * 1024)), QString::number(MAX_BYTES / (1024 * 1024)));
    } else {
        bytes = f.readAll();
        if (f.error() != QFileDevice::NoError) reason = f.errorString();
        else if (bytes.size() < MIN_BYTES) reason = QStringLiteral("CDG file is empty or too small");
    }
    if (!reason.isEmpty()) {
        log::error(lcCdg(), QStringLiteral("CDG load failed: %1").arg(reason));
        return std::nullopt;
    }
    return bytes;
}

bool CdgRenderer::load_bytes(QByteArray bytes) {
    if (bytes.size() < MIN_BYTES) {
        log::error(lcCdg(), QStringLiteral("CDG load failed: CDG file is empty or too small"));
        _dec.reset();
        return false;
    }
    _dec = std::make_unique<CdgDecoder>(std::move(bytes));
    _img = QImage();
    _t = 0.0;
    _mono = _mono_clock();
    _playing = false;
    _timer->start();
    tick(true);
    return true;
}

void CdgRenderer::unload() {
    _dec.reset();
    _img = QImage();
    _timer->stop();
    _each_view([](CdgSurface* v) { v->repaint_later(); });
}

void CdgRenderer::clock(double t, bool playing, double speed) {
    _t = t;
    _mono = _mono_clock();
    _playing = playing;
    _speed = speed;
}

double CdgRenderer::now() const {
    double t = _t;
    if (_playing) t += (_mono_clock() - _mono) * _speed;
    return t + offset;
}

void CdgRenderer::set_fade(double level) {
    level = std::max(std::min(level, 1.0), 0.0);
    if (std::abs(level - _fade) < 0.004) return;
    _fade = level;
    _each_view([](CdgSurface* v) {
        if (v->shown()) v->repaint_later();
    });
}

void CdgRenderer::tick(bool force) {
    if (!_dec) return;
    try {
        _dec->seek_packet(packet_of(now()));
        if (!_dec->dirty() && !force) return;
        _dec->clear_dirty();
        _img = _dec->rgb_image();
        _border = QColor::fromRgba(_dec->border_color());
        _each_view([](CdgSurface* v) {
            if (v->shown()) v->repaint_later();
        });
    } catch (...) {
        log::exception(lcCdg(), QStringLiteral("CDG render error"));
    }
}

void CdgRenderer::_add_view(QObject* guard, CdgSurface* surface) { _views.push_back(View{guard, surface}); }

std::vector<CdgSurface*> CdgRenderer::views() const {
    std::vector<CdgSurface*> out;
    for (const View& v : _views)
        if (v.guard) out.push_back(v.surface);
    return out;
}

void CdgRenderer::_each_view(const std::function<void(CdgSurface*)>& f) {
    std::erase_if(_views, [](const View& v) { return v.guard.isNull(); });
    // A copy: a repaint request must not be able to change the list under the loop.
    const std::vector<View> live = _views;
    for (const View& v : live)
        if (v.guard) f(v.surface);
}

}  // namespace velmora::cdg

#include "moc_renderer.cpp"

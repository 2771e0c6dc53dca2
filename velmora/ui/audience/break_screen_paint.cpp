// The UP NEXT screen's painting: the foreground drawn from its layout, and the moving
// background under it (frame clock, decoding at the drawn size, fill/fit/stretch, dimming).

#include "velmora/ui/audience/break_layout.h"
#include "velmora/ui/audience/break_screen.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velmora::ui {
namespace {

const QString SIGNUP_PROMPT = QStringLiteral("Sign up to sing!");
const QColor TIP_BAND_COLOR(0, 0, 0, 150);
constexpr QPainter::RenderHints PAINT_HINTS =
    QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform;

QFont fg_font(int px, bool bold = true) {
    QFont f;
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// To the nearest whole number, an exact half to the even neighbour.
int round_half_even(double v) {
    // 2.5 has floor 2 and an even neighbour below, so it gives 2; 3.5 has floor 3, which is odd,
    // so it gives 4.
    const double fl = std::floor(v);
    const double diff = v - fl;
    if (diff < 0.5) return int(fl);
    if (diff > 0.5) return int(fl) + 1;
    return std::fmod(fl, 2.0) == 0.0 ? int(fl) : int(fl) + 1;
}

}  // namespace

// `make` scales `source` for the key; the picture is made again only when the key changed.
template <class Make>
const QPixmap& reuse_scaled_picture(std::optional<BreakScreen::ScaledPicture>& cache, const BreakScreen::ScaledKey& key,
                           int& made, Make make) {
    // The returned reference points into `cache`, so it holds only until the next call that
    // replaces that entry. The logo and the QR picture have an entry each and do not push each
    // other out.
    if (!cache || cache->key != key) {
        cache = BreakScreen::ScaledPicture{key, make()};
        ++made;
    }
    return cache->pm;
}

// The slide and the settings become a layout input, and the layout's rectangles are then drawn in
// turn. It runs on the widget itself or on the foreground picture, so the pixel ratio is taken
// from the painter's device.
void BreakScreen::_paint_fg(QPainter& p, int W, int H) const {
    // With no slides this stays without picture and matrix, so the layout makes no panel and no
    // caption, and the text column takes the full width.
    QrSlide slide{std::nullopt, {}, QString(), qr_caption_color};
    if (!slides.isEmpty()) {
        const int n = int(slides.size());
        // The second modulo keeps a negative index in range: with n = 3, -1 gives -1, then 2.
        slide = slides[((slide_i % n) + n) % n];
    }
    BreakLayoutInput in;
    in.W = W;
    in.H = H;
    in.has_picture = slide.picture.has_value();
    if (slide.picture) {
        in.picture_w = slide.picture->width();
        in.picture_h = slide.picture->height();
    }
    in.has_matrix = !slide.matrix.empty();
    in.caption = slide.caption;
    in.tip_text = tip_text;
    in.has_logo = logo.has_value();
    in.singers = singers;
    in.scale = scale;
    in.qr_side = qr_side;
    in.qr_size = qr_size;
    in.has_message = !message.isEmpty();
    in.countdown = countdown;
    // Measuring uses the same `fg_font` as the drawing below. A line drawn with another weight or
    // size than it was measured with could run past the width it was fitted to.
    const BreakLayout L = break_layout(in, [](const QString& text, int px, bool bold) {
        return double(QFontMetrics(fg_font(px, bold)).horizontalAdvance(text));
    });

    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    if (L.logo_pos) {
        const ScaledKey key{logo->cacheKey(), QSize(0, L.logo_h), dpr};
        const int h = L.logo_h;
        p.drawPixmap(L.logo_pos->toPoint(), reuse_scaled_picture(_logo_scaled, key, _scaled_count, [&] {
                         return logo->scaledToHeight(h, Qt::SmoothTransformation);
                     }));
    }

    // `draw_text` takes the painter's current font, also for the key of its kept pictures, so the
    // font is set before each call.
    p.setFont(fg_font(L.title.px));
    draw_text(p, L.title.rect, Qt::AlignLeft | Qt::AlignVCenter, title, colors.title);

    if (L.signup) {
        p.setFont(fg_font(L.signup->px, false));
        draw_text(p, L.signup->rect, Qt::AlignLeft, SIGNUP_PROMPT, colors.text);
    }
    for (const NameLine& line : L.names) {
        p.setFont(fg_font(line.px, line.first));
        draw_text(p, line.rect, Qt::AlignLeft | Qt::AlignVCenter, line.text, line.first ? colors.next : colors.text);
    }

    if (L.tip_band) {
        p.fillRect(*L.tip_band, TIP_BAND_COLOR);
        // The layout fills `tip` and `tip_band` under the same condition, so testing the band is
        // enough here.
        p.setFont(fg_font(L.tip->px));
        draw_text(p, L.tip->rect, Qt::AlignCenter, tip_text, colors.next, true);
    }
    if (L.message) {
        p.setFont(fg_font(L.message->px, false));
        draw_text(p, L.message->rect, Qt::AlignLeft | Qt::AlignVCenter, message, colors.text);
    }
    if (L.countdown) {
        p.setFont(fg_font(L.countdown->px));
        draw_text(p, L.countdown->rect, Qt::AlignLeft | Qt::AlignVCenter, L.countdown_text, colors.title);
    }

    if (L.panel) {
        if (slide.picture) {
            const QSize size(int(L.panel->width()), int(L.panel->height()));
            const ScaledKey key{slide.picture->cacheKey(), size, dpr};
            const QPixmap& pm = reuse_scaled_picture(_panel_scaled, key, _scaled_count, [&] {
                return slide.picture->scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            });
            p.drawPixmap(QPoint(int(L.panel->x()), int(L.panel->y())), pm);
        } else {
            // A panel without a picture exists only when the matrix is not empty.
            paint_qr(p, *L.panel, slide.matrix);
        }
    }
    if (L.caption) {
        p.setFont(fg_font(L.caption->px));
        draw_text(p, L.caption->rect, Qt::AlignHCenter | Qt::AlignTop, slide.caption, slide.caption_color, true);
    }
}

void BreakScreen::set_background(const QList<QByteArray>& frames, double fps, double dim, const QString& fit) {
    bg_frames = frames;
    bg_i = 0;
    if (bg_frames.isEmpty()) _text_pms.clear();  // texts are drawn in place from now on
    _bg_img.reset();
    _bg_img_for.reset();
    const bool known_fit = fit == QLatin1String("fill") || fit == QLatin1String("fit") || fit == QLatin1String("stretch");
    bg_fit = known_fit ? fit : QStringLiteral("fill");
    bg_dim = std::max(0.0, std::min(0.9, dim));
    double rate = fps == 0.0 ? 30.0 : fps;
    rate = std::max(5.0, std::min(30.0, rate));
    // Whole milliseconds: 30 fps gives 33 ms, 5 fps gives 200 ms.
    _bg_timer.setInterval(int(1000.0 / rate));
    // On a hidden screen the clock stays off; `showEvent` starts it later.
    if (bg_frames.size() > 1 && isVisible()) _bg_timer.start();
    else _bg_timer.stop();
    _changed();  // texts are outlined only over a moving background
}

std::pair<int, int> BreakScreen::bg_size(int sw, int sh, int W, int H) const {
    if (bg_fit == QLatin1String("stretch")) return {std::max(1, W), std::max(1, H)};
    // `sw` and `sh` must not be 0, as both are divisors; `_bg_frame` checks its sizes before
    // calling.
    const double kw = double(W) / sw;
    const double kh = double(H) / sh;
    // A 1920 x 1080 picture on 1024 x 768 has kw = 0.533 and kh = 0.711: "fit" takes the smaller
    // and gives 1024 x 576, "fill" takes the larger and gives 1365 x 768, cut at the sides.
    const double k = bg_fit == QLatin1String("fit") ? std::min(kw, kh) : std::max(kw, kh);
    return {std::max(1, round_half_even(sw * k)), std::max(1, round_half_even(sh * k))};
}

QImage BreakScreen::_bg_frame(int W, int H) {
    const BgImageKey want{W, H, bg_fit};
    // Both tests are needed: `bg_next` drops only the image and leaves its key, while a resize
    // changes only the key.
    if (_bg_img && _bg_img_for == want) return *_bg_img;
    const int n = int(bg_frames.size());
    // Needs at least one frame, since n is a divisor; `paintEvent` returns earlier when there are
    // none.
    QByteArray bytes = bg_frames[((bg_i % n) + n) % n];
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && size.width() > 0 && size.height() > 0) {
        const auto [w, h] = bg_size(size.width(), size.height(), W, H);
        reader.setScaledSize(QSize(w, h));
    }
    QImage img = reader.read();
    if (img.isNull()) {
        // Some decoders cannot scale while reading: decode whole, then scale.
        const QImage whole = QImage::fromData(bytes);
        if (!whole.isNull()) {
            const auto [w, h] = bg_size(whole.width(), whole.height(), W, H);
            img = whole.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    if (!img.isNull() && img.hasAlphaChannel()) img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A null result is kept too, so a frame that cannot be decoded is not tried again on every
    // repaint.
    _bg_img = img;
    _bg_img_for = want;
    return img;
}

void BreakScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHints(PAINT_HINTS);
    const int W = width();
    const int H = height();
    const QColor bg(colors.bg);
    // This colour stays visible beside a "fit" frame, through transparent parts, and when the
    // frame cannot be decoded.
    p.fillRect(rect(), bg);
    if (bg_frames.isEmpty()) {
        _paint_fg(p, W, H);
        return;
    }
    const QImage frame = _bg_frame(W, H);
    if (!frame.isNull()) {
        // Centred; a "fill" frame larger than the screen gets a negative offset, such as -170.5
        // for 1365 on 1024.
        p.drawImage(QPointF((W - frame.width()) / 2.0, (H - frame.height()) / 2.0), frame);
        if (bg_dim > 0) {
            QColor dim = bg;
            // At 0.35 the background colour covers 35 percent and the frame keeps 65.
            dim.setAlphaF(float(bg_dim));
            p.fillRect(rect(), dim);
        }
    }
    const double dpr = devicePixelRatioF();
    // `bg_next` does not raise `_fg_ver`, so a frame tick copies the kept foreground instead of
    // laying out and drawing the texts again.
    const ForegroundKey key{W, H, dpr, _fg_ver};
    if (!_fg_pm || _fg_key != key) {
        // Sized in device pixels: a width of 1000 at ratio 1.5 makes 1500. At least 1 each way,
        // because a painter cannot open on a null pixmap.
        QPixmap pm(std::max(1, int(W * dpr)), std::max(1, int(H * dpr)));
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter fg(&pm);
        fg.setRenderHints(PAINT_HINTS);
        _paint_fg(fg, W, H);
        fg.end();
        // Must follow `_paint_fg`, which stamps each outlined text it uses with the current
        // version. Run earlier, it would drop the pictures of unchanged texts that this pass could
        // still copy.
        _text_pms.removeIf([this](const TextPicture& t) { return t.used != _fg_ver; });
        _fg_pm = pm;
        _fg_key = key;
    }
    p.drawPixmap(QPointF(0, 0), *_fg_pm);
}

}  // namespace velmora::ui

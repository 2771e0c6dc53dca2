#include "velmora/ui/audience/break_screen.h"
#include "velmora/ui/guard.h"

#include <QColor>
#include <QHideEvent>
#include <QPainter>
#include <QShowEvent>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace velmora::ui {
namespace {

// The texts and colours a blank setting leaves to their rows' defaults.
const QString DEFAULT_TITLE = QString::fromUtf8(config::setting::BreakTitle.fallback);
const QString DEFAULT_CAPTION_COLOR = QString::fromUtf8(config::setting::QrCaptionColor.fallback);

// Outlines around texts over a moving background, as fractions of the screen's height.
struct Outline {
    double radius_factor;
    int alpha;   // of the black copies
    int copies;  // per ring
};
constexpr Outline SOFT_HALO{0.0025, 150, 7};
constexpr Outline STRONG_OUTLINE{0.0035, 235, 16};
constexpr double MIN_OUTLINE_RADIUS = 1.0;

// The picture at `path`, or nothing when the path is empty or does not load as a picture.
std::optional<QPixmap> load_picture(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    QPixmap pm(path);
    if (pm.isNull()) return std::nullopt;
    return pm;
}

}  // namespace

BreakScreen::BreakScreen(QWidget* parent) : QWidget(parent), _bg_timer(this) {
    window_guard().connect(&_bg_timer, &QTimer::timeout, this, "bg_next", &BreakScreen::bg_next);
}

void BreakScreen::configure(const QString& title_, const QString& message_, const QString& qr_url,
                            const QString& qr_caption_, const QString& logo_path, const BreakColors& colors_,
                            double scale_, const QString& qr_image, const QString& qr_side_, double qr_size_,
                            const QString& qr_caption_color_) {
    qr_caption_color = qr_caption_color_.isEmpty() ? DEFAULT_CAPTION_COLOR : qr_caption_color_;
    scale = std::max(0.5, std::min(2.5, scale_));
    title = title_.isEmpty() ? DEFAULT_TITLE : title_;
    message = message_;
    qr_pm = load_picture(qr_image);
    qr = qr_pm ? QrMatrix() : qr_matrix(qr_url);
    qr_side = qr_side_ == QLatin1String("left") ? QStringLiteral("left") : QStringLiteral("right");
    qr_size = std::max(0.4, std::min(1.0, qr_size_));
    qr_caption = (!qr.empty() || qr_pm) ? qr_caption_ : QString();
    logo = load_picture(logo_path);
    colors = colors_;
    slides = _signup_slides();
    slide_i = 0;
    _changed();
}

void BreakScreen::set_tips(const QList<TipEntry>& entries, bool show_qr) {
    Q_UNUSED(show_qr);
    tip_text = tip_line(entries);
    slides = _signup_slides();
    slide_i = 0;
    _changed();
}

void BreakScreen::set_singers(const QStringList& names) {
    if (names == singers) return;
    singers = names;
    _changed();
}

void BreakScreen::set_countdown(const QString& text) {
    if (text == countdown) return;
    countdown = text;
    _changed();
}

void BreakScreen::_changed() {
    ++_fg_ver;
    update();
}

void BreakScreen::bg_next() {
    if (bg_frames.isEmpty()) {
        _bg_timer.stop();
        return;
    }
    bg_i = (bg_i + 1) % int(bg_frames.size());
    _bg_img.reset();
    update();
}

QList<QrSlide> BreakScreen::_signup_slides() const {
    if (!qr_pm && qr.empty()) return {};
    return {QrSlide{qr_pm, qr, qr_caption, qr_caption_color}};
}

void BreakScreen::draw_text(QPainter& p, const QRectF& rect, int flags, const QString& text, const QString& color,
                        bool strong) const {
    if (bg_frames.isEmpty()) {
        p.setPen(QColor(color));
        p.drawText(rect, flags, text);
        return;
    }
    const Outline& o = strong ? STRONG_OUTLINE : SOFT_HALO;
    const double r = std::max(MIN_OUTLINE_RADIUS, double(height()) * o.radius_factor);
    const auto draw = [&](QPainter& q, const QRectF& at) {
        q.setPen(QColor(0, 0, 0, o.alpha));
        const auto ring = [&](double radius) {
            for (int i = 0; i < o.copies; ++i) {
                const double a = 2 * std::numbers::pi * i / o.copies;
                q.drawText(at.translated(radius * std::cos(a), radius * std::sin(a)), flags, text);
            }
        };
        ring(r);
        if (strong) ring(0.5 * r);  // the inner ring closes the outline
        q.setPen(QColor(color));
        q.drawText(at, flags, text);
    };
    // Pictures are kept for plain pictures drawn without a transform (the foreground's);
    // anything else gets the text drawn in place.
    const QPaintDevice* device = p.device();
    if (device == nullptr || (device->devType() != QInternal::Pixmap && device->devType() != QInternal::Image) ||
        !p.transform().isIdentity()) {
        draw(p, rect);
        return;
    }

    // The picture keeps the text's place within a device pixel and is copied to a whole device
    // pixel, so the copy matches drawing in place. Every copy of the text stays inside its own
    // rectangle moved by at most the radius, so a margin of the radius holds the outline.
    const double dpr = device->devicePixelRatioF();
    const double left = std::floor(rect.left() * dpr);
    const double top = std::floor(rect.top() * dpr);
    const int margin = int(std::ceil(r * dpr)) + 2;
    const QPointF corner((left - margin) / dpr, (top - margin) / dpr);
    TextPictureKey key{text,  color,  p.font(), flags, strong, rect.size(), QPointF(rect.left() * dpr - left, rect.top() * dpr - top),
                       r,     dpr,    int(p.renderHints())};
    auto it = std::find_if(_text_pms.begin(), _text_pms.end(), [&](const TextPicture& t) { return t.key == key; });
    if (it == _text_pms.end()) {
        const int w = int(std::ceil(rect.width() * dpr)) + 2 * margin + 2;
        const int h = int(std::ceil(rect.height() * dpr)) + 2 * margin + 2;
        QPixmap pm(std::max(1, w), std::max(1, h));
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter q(&pm);
        q.setRenderHints(p.renderHints());
        q.setFont(p.font());
        draw(q, rect.translated(-corner));
        q.end();
        ++_text_pms_drawn;
        _text_pms.append(TextPicture{std::move(key), pm, _fg_ver});
        it = std::prev(_text_pms.end());
    }
    it->used = _fg_ver;
    p.drawPixmap(corner, it->pm);
    p.setPen(QColor(color));
}

void BreakScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (bg_frames.size() > 1) _bg_timer.start();
}

void BreakScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    _bg_timer.stop();
}

}  // namespace velmora::ui

#include "moc_break_screen.cpp"

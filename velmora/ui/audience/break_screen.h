#pragma once
// The UP NEXT page of an audience screen (and, titled "NOW SINGING", the page shown while an
// audio-only song plays): its title, coming singers, message, sign-up QR code or the host's own
// QR picture, logo, tip line, countdown line, colours and sizes. The setters never draw: every
// change of what the foreground shows raises `_fg_ver` and schedules one repaint.
//
// GUI thread only; the frame clock fires there too.

#include "velmora/config/setting_rows.h"
#include "velmora/config/theme.h"
#include "velmora/ui/audience/qr.h"
#include "velmora/ui/audience/tips.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <utility>

class QPainter;

namespace velmora::ui {

// The screen's colours by role, each a colour text ("#rrggbb" or a colour name); the built-in
// theme's until a theme is applied.
struct BreakColors {
    QString bg = config::theme_colour(json::Json(), "break_bg");        // the screen's background
    QString title = config::theme_colour(json::Json(), "break_title");  // the title and the countdown line
    QString text = config::theme_colour(json::Json(), "break_text");    // the other names, the message, the sign-up prompt
    QString next = config::theme_colour(json::Json(), "break_next");    // the first coming singer and the tip line
    bool operator==(const BreakColors&) const = default;
};

// A code the foreground can show: the host's own picture or a made code, with its caption.
struct QrSlide {
    std::optional<QPixmap> picture;
    QrMatrix matrix;
    QString caption;
    QString caption_color;
};

class BreakScreen : public QWidget {
    Q_OBJECT
public:
    explicit BreakScreen(QWidget* parent = nullptr);

    // Sets everything the host configures, cleaned: an empty title gives "UP NEXT", scale is
    // clamped to 0.5..2.5 and qr_size to 0.4..1.0, any side but "left" gives "right". A QR
    // picture that loads replaces the code made from `qr_url`; pictures that do not load are
    // ignored. The caption is kept only while there is a code. `colors` replaces the whole map.
    // Always ends with `_changed`, even when nothing differs.
    void configure(const QString& title, const QString& message, const QString& qr_url, const QString& qr_caption,
                   const QString& logo_path, const BreakColors& colors, double scale = 1.0,
                   const QString& qr_image = QString(),
                   const QString& qr_side = QString::fromUtf8(config::setting::QrSide.fallback()), double qr_size = 1.0,
                   const QString& qr_caption_color = QString::fromUtf8(config::setting::QrCaptionColor.fallback));
    // The tip line for `entries`. `show_qr` is accepted for older callers and changes nothing:
    // tip services never get a code of their own here.
    void set_tips(const QList<TipEntry>& entries, bool show_qr = true);
    // Repaints only when the names differ from the current ones.
    void set_singers(const QStringList& names);
    // Repaints only when the text differs from the current one; empty shows no countdown.
    void set_countdown(const QString& text);

    // The moving background: encoded pictures in play order (none = no moving background) at
    // `fps` (0 counts as 30; clamped to 5..30), dimmed by `dim` (clamped to 0..0.9) of the
    // background colour, sized by `fit` ("fill", "fit" or "stretch"; anything else is "fill").
    // Starts again at the first frame; the frame clock runs while shown with two or more.
    void set_background(const QList<QByteArray>& frames = {}, double fps = 30.0, double dim = 0.35,
                        const QString& fit = QStringLiteral("fill"));

private:
    // One step of the foreground version, then a scheduled repaint.
    void _changed();
public:
    // The frame clock's tick: the next background frame (after the last comes the first).
    void bg_next();
    // Draws `text` into `rect` with `flags` in `color`. While a moving background is on, a
    // translucent black halo goes first (or, when `strong`, a solid outline of two rings) at a
    // radius that follows the screen's height. Leaves the pen at the text colour and changes
    // nothing else of the painter.
    //
    // An outlined text is drawn once onto a picture of its own and copied from there until its
    // text, font, colour, size or place within a device pixel changes: the dozens of copies an
    // outline takes are not drawn again on every change of another line.
    void draw_text(QPainter& p, const QRectF& rect, int flags, const QString& text, const QString& color,
               bool strong = false) const;
private:
    // Draws the foreground (logo, title, names or the sign-up prompt, tip band, message,
    // countdown, QR code and caption) on a W x H area in logical pixels.
    void _paint_fg(QPainter& p, int W, int H) const;
    // The current frame decoded at the size it is drawn at on a W x H screen (null when the
    // frame is no picture); kept until the next frame, size or fit.
    QImage _bg_frame(int W, int H);
public:
    // The drawn size of an sw x sh picture on a W x H screen under `bg_fit`, each side at least 1.
    std::pair<int, int> bg_size(int sw, int sh, int W, int H) const;

    // What the screen shows; the painting code reads these and `configure` and the setters
    // write them.
    QString title = QString::fromUtf8(config::setting::BreakTitle.fallback);
    QStringList singers;
    QString message;
    QString qr_caption;                    // empty whenever there is no code
    QrMatrix qr;                           // empty while the host's own QR picture is used
    std::optional<QPixmap> qr_pm;          // the host's own QR picture
    QString qr_side = QString::fromUtf8(config::setting::QrSide.fallback());
    double qr_size = 1.0;
    QString qr_caption_color = QString::fromUtf8(config::setting::QrCaptionColor.fallback);
    QString countdown;
    QString tip_text;
    QList<QrSlide> slides;                 // the sign-up slide alone, or nothing
    int slide_i = 0;
    std::optional<QPixmap> logo;
    BreakColors colors;
    double scale = 1.0;

    // The moving background: encoded pictures in play order (empty = none).
    QList<QByteArray> bg_frames;
    int bg_i = 0;
    double bg_dim = 0.35;
    std::optional<QImage> _bg_img;  // the current frame decoded at its drawn size (null counts)
    struct BgImageKey {
        int width = 0;
        int height = 0;
        QString fit;
        bool operator==(const BgImageKey&) const = default;
    };
private:
    std::optional<BgImageKey> _bg_img_for;
public:
    QString bg_fit = QStringLiteral("fill");
    QTimer _bg_timer;  // the frame clock, running only while shown with more than one frame

    // The foreground picture cache.
    int _fg_ver = 0;
    struct ForegroundKey {
        int width = 0;
        int height = 0;
        double dpr = 1.0;
        int version = 0;
        bool operator==(const ForegroundKey&) const = default;
    };
    std::optional<ForegroundKey> _fg_key;
    std::optional<QPixmap> _fg_pm;

    // The outlined texts' pictures (see _text); those the last foreground did not use go.
    struct TextPictureKey {
        QString text;
        QString color;
        QFont font;
        int flags = 0;
        bool strong = false;
        QSizeF size;      // of the text's rectangle
        QPointF subpixel; // the rectangle's corner within its device pixel
        double radius = 0.0;
        double dpr = 1.0;
        int hints = 0;
        bool operator==(const TextPictureKey&) const = default;
    };
    struct TextPicture {
        TextPictureKey key;
        QPixmap pm;
        int used = 0;  // the foreground version that last drew it
    };
    mutable QList<TextPicture> _text_pms;
    // How many outlined-text pictures were drawn anew (not copied) so far.
    mutable int _text_pms_drawn = 0;

    // The logo and the host's own QR picture as last scaled for the foreground, kept until the
    // source picture, the size it is drawn at or the device pixel ratio changes.
    struct ScaledKey {
        qint64 source = 0;  // QPixmap::cacheKey of the picture scaled
        QSize size;         // the height alone for the logo
        double dpr = 1.0;
        bool operator==(const ScaledKey&) const = default;
    };
    struct ScaledPicture {
        ScaledKey key;
        QPixmap pm;
    };
    mutable std::optional<ScaledPicture> _logo_scaled;
    mutable std::optional<ScaledPicture> _panel_scaled;
    // How many times a picture was scaled (not reused) so far.
    mutable int _scaled_count = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Every slide that the current code makes: the sign-up slide when there is a code.
    QList<QrSlide> _signup_slides() const;
};

}  // namespace velmora::ui

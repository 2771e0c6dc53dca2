/*
 * Builds the colour map and the two button looks of the onboarding windows. The window's theme is
 * laid over the default one, and the buttons copy the resulting values into their style sheets
 * when made, so a later change to the map does not reach an existing button.
 */
#include "velmora/ui/onboarding/style.h"

#include "velmora/config/defaults.h"
#include "velmora/ui/onboarding/onboarding_host.h"

#include <QColor>
#include <QPushButton>

namespace velmora::ui::onboarding {

namespace {

// Entries that are not text are skipped and leave what the map had: {"accent": "#112233", "text":
// 7} replaces "accent" and leaves "text" alone.
void merge_colours(Colours& into, const json::Json& theme) {
    if (!theme.is_object()) return;
    for (auto it = theme.begin(); it != theme.end(); ++it)
        if (it.value().is_string())
            into.insert(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
}

}  // namespace

Colours _theme(const json::Json& theme) {
    Colours out;
    merge_colours(out, config::DEFAULT_THEME());
    merge_colours(out, theme);
    return out;
}

// Without a window an empty JSON value is passed, which is no object, so the defaults remain.
Colours _theme(OnboardingHost* win) { return _theme(win ? win->services().colours() : json::Json()); }

QPushButton* _accent_btn(const QString& text, const Colours& t) {
    // The button belongs to the caller until a layout or a parent takes it.
    auto* b = new QPushButton(text);
    b->setCursor(Qt::PointingHandCursor);
    // Raises the brightness by 15 percent: #c86400 becomes about #e67300, while black stays black.
    const QString hover = QColor(t.value(QStringLiteral("accent"))).lighter(115).name();
    b->setStyleSheet(QStringLiteral("QPushButton { background:") + t.value(QStringLiteral("accent")) +
                     QStringLiteral("; color:") + t.value(QStringLiteral("accent_text")) +
                     QStringLiteral("; font-weight:bold; border:none; border-radius:6px; padding:9px 16px; }"
                                    "QPushButton:hover { background:") +
                     hover + QStringLiteral("; }"));
    return b;
}

QPushButton* _link_btn(const QString& text, const Colours& t) {
    auto* b = new QPushButton(text);
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("QPushButton { background:transparent; border:none; color:") +
                     t.value(QStringLiteral("muted_text")) +
                     QStringLiteral("; padding:6px; }QPushButton:hover { color:") + t.value(QStringLiteral("text")) +
                     QStringLiteral("; text-decoration: underline; }"));
    return b;
}

}  // namespace velmora::ui::onboarding

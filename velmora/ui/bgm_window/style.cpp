/*
 * Turns the current palette into style sheet text and supplies the pictures and widgets that its
 * selectors address. qss() writes the rules with two placeholder addresses, and qss_with() fills
 * them from the pair that _arrow_files() returned, or cuts the image declarations out.
 * _arrow_files() tries a shared temporary folder first and falls back to a private one. _panel()
 * and _cap() set the object names that the "#panel" and "#cap" rules select, so a name and its
 * rule must change together.
 */
#include "velmora/ui/bgm_window/style.h"

#include "velmora/base/errors.h"
#include "velmora/platform/files/temp_files.h"
#include "velmora/ui/bgm_window/palette.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace velmora::ui::bgm_window {

namespace {

const char* const ARROW_DIR = "velmora_bgm_ui";
// SVG's y axis grows downward: the tip at (5,2) lies above the base at y = 7, so this triangle
// points up. DOWN_POINTS has its tip at y = 8 under a base at y = 3.
const char* const UP_POINTS = "1,7 5,2 9,7";
const char* const DOWN_POINTS = "1,3 5,8 9,3";

// A private folder for this run, made when the shared one is not ours. Kept until the program
// ends: the style sheets of open windows point into it.
QString private_arrow_dir() {
    // QTemporaryDir deletes its folder when destroyed, so earlier entries stay in the list even
    // after a newer folder replaces them.
    static std::vector<std::unique_ptr<QTemporaryDir>> made;
    const QString tmp = QDir::tempPath();
    if (tmp.isEmpty()) throw OSError(QStringLiteral("No temporary folder for the arrow pictures"));
    // Only the newest folder is reused, and only while it still exists below the present temporary
    // folder. If that folder moves from /tmp to /var/tmp, or the directory was deleted meanwhile,
    // a new one is made. The added "/" keeps /tmp from matching /tmp2.
    if (!made.empty() && made.back()->path().startsWith(tmp + QLatin1Char('/')) &&
        QDir(made.back()->path()).exists())
        return made.back()->path();
    auto dir = std::make_unique<QTemporaryDir>(tmp + QStringLiteral("/velmora_bgm_ui-XXXXXX"));
    if (!dir->isValid())
        throw OSError(QStringLiteral("Cannot make a folder for the arrow pictures: %1").arg(dir->errorString()));
    // Stored only after the validity check, so a failed attempt leaves the list as it was and the
    // next call tries again.
    made.push_back(std::move(dir));
    return made.back()->path();
}

}  // namespace

QString qss() {
    const Palette& c = palette();
    // Order matters between rules of equal weight: the later QDoubleSpinBox rule overrides the
    // right padding of the shared QLineEdit rule with 16px, which leaves room for the 14px wide
    // buttons.
    const std::pair<QString, QString> rules[] = {
        {"QDialog, QWidget#root", "background: " + c.BG + "; color: " + c.TEXT + ";"},
        {"QLabel", "color: " + c.TEXT + "; background: transparent;"},
        {"QFrame#panel", "background: " + c.PANEL + "; border: 1px solid " + c.LINE + "; border-radius: 6px;"},
        {"QLabel#cap", "color: " + c.MUTED + "; font-size: 8pt; font-weight: 700; letter-spacing: 1px;"},
        {"QLabel#title", "font-size: 15pt; font-weight: 700;"},
        {"QLabel#artist", "color: " + c.MUTED + "; font-size: 10pt;"},
        {"QLabel#time", "font-size: 13pt; font-weight: 600; font-family: Consolas, monospace;"},
        {"QPushButton", "background: " + c.PANEL2 + "; color: " + c.TEXT + "; border: 1px solid " + c.LINE +
                            "; border-radius: 4px; padding: 6px 12px; font-weight: 600;"},
        {"QPushButton:hover", "border-color: " + c.GOLD + ";"},
        {"QPushButton:pressed", "background: " + c.LINE + ";"},
        {"QPushButton#big", "font-size: 12pt; padding: 8px 18px; min-width: 96px;"},
        {R"(QPushButton#big[on="true"])",
         "background: " + c.GOLD + "; color: " + c.ACC_TEXT + "; border-color: " + c.GOLD + ";"},
        {"QLineEdit, QDoubleSpinBox", "background: " + c.BG + "; color: " + c.TEXT + "; border: 1px solid " +
                                          c.LINE + "; border-radius: 4px; padding: 2px 4px;"},
        {"QDoubleSpinBox", "padding-right: 16px; min-height: 20px;"},
        {"QDoubleSpinBox::up-button, QDoubleSpinBox::down-button",
         "width: 14px; border: none; background: " + c.PANEL2 + ";"},
        {"QDoubleSpinBox::up-button", "subcontrol-position: top right;"},
        {"QDoubleSpinBox::down-button", "subcontrol-position: bottom right;"},
        {"QDoubleSpinBox::up-arrow", "width: 8px; height: 8px; image: url(__UP__);"},
        {"QDoubleSpinBox::down-arrow", "width: 8px; height: 8px; image: url(__DOWN__);"},
        {"QTreeView, QTableWidget, QListWidget",
         "background: " + c.BG + "; color: " + c.TEXT + "; border: 1px solid " + c.LINE +
             "; alternate-background-color: " + c.ALT + "; selection-background-color: " + c.SEL +
             "; selection-color: " + c.TEXT + "; gridline-color: " + c.BG + ";"},
        {"QHeaderView::section", "background: " + c.PANEL + "; color: " + c.MUTED +
                                     "; border: none; border-right: 1px solid " + c.LINE + "; padding: 3px 6px;"},
        {"QCheckBox", "color: " + c.TEXT + ";"},
        {"QProgressBar", "background: " + c.BG + "; border: 1px solid " + c.LINE + "; border-radius: 3px;"},
        {"QProgressBar::chunk", "background: " + c.GOLD + "; border-radius: 3px;"},
        {"QSlider::groove:vertical", "background: " + c.BG + "; width: 6px; border-radius: 3px;"},
        {"QSlider::handle:vertical",
         "background: " + c.TEXT + "; height: 14px; margin: 0 -8px; border-radius: 3px;"},
        {"QSplitter::handle", "background: " + c.BG + ";"},
    };
    QString out = QStringLiteral("\n");
    for (const auto& [selector, declarations] : rules) out += selector + " { " + declarations + " }\n";
    return out;
}

QString qss_with(const std::optional<ArrowFiles>& arrows) {
    QString sheet = qss();
    if (arrows) {
        sheet.replace(QStringLiteral("__UP__"), arrows->first);
        sheet.replace(QStringLiteral("__DOWN__"), arrows->second);
    } else {
        // The removed text must match the arrow rules in qss() exactly, from the leading space to
        // the semicolon; what remains is "width: 8px; height: 8px;". If the wording there changes,
        // change it here too, or the placeholder stays in the sheet.
        sheet.remove(QStringLiteral(" image: url(__UP__);"));
        sheet.remove(QStringLiteral(" image: url(__DOWN__);"));
    }
    return sheet;
}

// Both values go into double-quoted attributes unescaped, so neither may contain a double quote or
// other XML markup.
QByteArray _arrow_svg(const char* points, const QString& fill) {
    return QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><polygon points=")") +
           points + QByteArrayLiteral(R"(" fill=")") + fill.toUtf8() + QByteArrayLiteral(R"("/></svg>)");
}

ArrowFiles _arrow_files() {
    QString dir = platform::own_temp_folder(QString::fromLatin1(ARROW_DIR));
    // An empty result means the shared folder cannot be used. private_arrow_dir() then gives a
    // usable path or throws, so dir is not empty below.
    if (dir.isEmpty()) dir = private_arrow_dir();
    const QString text = palette().TEXT;
    const QString up = QDir(dir).filePath(QStringLiteral("up.svg"));
    const QString down = QDir(dir).filePath(QStringLiteral("down.svg"));
    platform::create_new_file(up, _arrow_svg(UP_POINTS, text));
    platform::create_new_file(down, _arrow_svg(DOWN_POINTS, text));
    return {QDir::fromNativeSeparators(up), QDir::fromNativeSeparators(down)};
}

QFrame* _panel() {
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("panel"));
    return f;
}

// The caller takes ownership until the label gets a parent. Plain text format keeps Qt from
// guessing: a caption with tags in it is shown literally.
QLabel* _cap(const QString& text) {
    auto* l = new QLabel(text.toUpper());
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(QStringLiteral("cap"));
    return l;
}

}  // namespace velmora::ui::bgm_window

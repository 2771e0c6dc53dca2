/*
 * Asks a new user how to begin and leaves the answer in `choice`. The host constructor gathers the
 * window, colours, icon path and tutorial counts and passes them to the second one, which builds
 * the dialog from plain values. The three buttons go through pick(), while Esc and the window's
 * close button go through reject(); each path sets `choice` before the dialog closes. Since
 * skipping can end as accepted or as rejected, `choice` tells the answer and the dialog's result
 * code does not.
 */
#include "velmora/ui/onboarding/welcome.h"

#include "velmora/config/paths.h"
#include "velmora/ui/onboarding/onboarding.h"
#include "velmora/ui/onboarding/onboarding_host.h"
#include "velmora/ui/guard.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::ui::onboarding {

// The full case is tested first, so the middle one is a true part: for 6 tutorials, 6 present
// gives "6 short videos", 2 gives "2 of 6 in this copy", and 0 gives the text about the web page.
QString videos_label(int count, int in_copy) {
    const QString head = QStringLiteral("Watch the video tutorials  (");
    if (in_copy >= count) return head + QString::number(count) + QStringLiteral(" short videos, no internet needed)");
    if (in_copy > 0)
        return head + QStringLiteral("%1 of %2 in this copy, no internet needed for those)").arg(in_copy).arg(count);
    return QStringLiteral("Video tutorials  (not in this copy: a list and their web page)");
}

// Looks at the disk on every call, with the same folder and test that VideoTutorialsDialog uses
// for its rows, so the button's wording and the list agree. A folder of the same name does not
// count.
int tutorials_in_copy() {
    const QDir dir(TUTORIALS_DIR());
    int n = 0;
    for (const Tutorial& row : TUTORIALS) n += QFileInfo(dir.filePath(row.file)).isFile() ? 1 : 0;
    return n;
}

WelcomeDialog::WelcomeDialog(OnboardingHost* win)
    : WelcomeDialog(win->services().window, _theme(win), config::join(config::ASSETS_DIR(), QStringLiteral("icon.png")),
                    int(TUTORIALS.size()), tutorials_in_copy()) {}

WelcomeDialog::WelcomeDialog(QWidget* parent, const Colours& t, const QString& icon_path, int tutorials, int in_copy)
    : QDialog(parent) {
    const QString muted = t.value(QStringLiteral("muted_text"));
    setWindowTitle(QStringLiteral("Welcome to ") + config::APP_NAME);
    setModal(true);
    setMinimumWidth(520);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(30, 26, 30, 20);
    lay->setSpacing(10);

    auto* header = new QHBoxLayout;
    icon = new QLabel;
    const QPixmap pic(icon_path);
    // A missing or unreadable icon gives a null pixmap and leaves the label empty. Otherwise the
    // picture is fitted into 56 x 56 with its proportions kept: 112 x 56 becomes 56 x 28.
    if (!pic.isNull()) icon->setPixmap(pic.scaled(56, 56, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    title = new QLabel(QStringLiteral("Welcome to Velmora Host"));
    title->setStyleSheet(QStringLiteral("font-size:18pt; font-weight:bold; color:") + t.value(QStringLiteral("accent")) +
                         QStringLiteral(";"));
    column->addWidget(title);
    auto* sub = new QLabel(QStringLiteral("Built by a working KJ. Let's get you ready for your first show."));
    sub->setWordWrap(true);
    sub->setStyleSheet(QStringLiteral("color:") + muted + QStringLiteral(";"));
    column->addWidget(sub);
    header->addLayout(column, 1);
    lay->addLayout(header);
    lay->addSpacing(8);

    auto* ask = new QLabel(QStringLiteral("How would you like to start?"));
    ask->setStyleSheet(QStringLiteral("font-weight:bold;"));
    lay->addWidget(ask);

    btn_tour = _accent_btn(QStringLiteral("Show me around  (hands-on, about 2 minutes)"), t);
    // Enter starts the tour unless another auto-default button has the focus.
    btn_tour->setDefault(true);
    lay->addWidget(btn_tour);
    auto* hint = new QLabel(QStringLiteral("Recommended: you'll add your songs and your first singer as you go."));
    hint->setStyleSheet(QStringLiteral("color:") + muted + QStringLiteral("; font-size:9pt; margin-left:4px;"));
    lay->addWidget(hint);

    // A negative `in_copy` counts as every tutorial being present: 6 and -1 read as 6 of 6.
    btn_videos = new QPushButton(videos_label(tutorials, in_copy < 0 ? tutorials : in_copy));
    btn_videos->setCursor(Qt::PointingHandCursor);
    btn_videos->setStyleSheet(QStringLiteral("padding:9px 16px;"));
    lay->addWidget(btn_videos);
    lay->addSpacing(4);

    btn_skip = _link_btn(QStringLiteral("Skip, I'll explore on my own"), t);
    lay->addWidget(btn_skip, 0, Qt::AlignHCenter);
    auto* footer = new QLabel(QStringLiteral("You can come back to this any time from Help → Getting Started."));
    footer->setStyleSheet(QStringLiteral("color:") + muted + QStringLiteral("; font-size:9pt;"));
    footer->setAlignment(Qt::AlignHCenter);
    lay->addWidget(footer);

    window_guard().connect(btn_tour, &QPushButton::clicked, this, "pick", [this] { pick(TOUR); });
    window_guard().connect(btn_videos, &QPushButton::clicked, this, "pick", [this] { pick(VIDEOS); });
    window_guard().connect(btn_skip, &QPushButton::clicked, this, "pick", [this] { pick(SKIP); });
}

// `choice` is set first because accept() ends the dialog, and whoever waits for that may read it
// straight away.
void WelcomeDialog::pick(int c) {
    choice = c;
    accept();
}

// QDialog sends both Esc and the close button here, so dismissing the dialog counts as skipping
// and leaves no earlier value in `choice`.
void WelcomeDialog::reject() {
    choice = SKIP;
    QDialog::reject();
}

}  // namespace velmora::ui::onboarding

#include "moc_welcome.cpp"

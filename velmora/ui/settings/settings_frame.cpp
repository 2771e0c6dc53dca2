#include "velmora/ui/settings/settings_dialog.h"

#include "velmora/config/settings.h"
#include "velmora/ui/settings/settings_logic.h"
#include "velmora/ui/widgets/reading_order.h"
#include "velmora/ui/guard.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace velmora::ui::dialogs {

const QStringList SettingsDialog::TAB_LABELS = {
    QStringLiteral("Library"),        QStringLiteral("Video Outputs"),       QStringLiteral("Show && Rotation"),
    QStringLiteral("Singer Display"), QStringLiteral("Colors"),              QStringLiteral("Soundboard && Memes"),
    QStringLiteral("Audio"),          QStringLiteral("Songbook"),            QStringLiteral("Advanced"),
};

SettingsDialog::SettingsDialog(config::Settings& s, library::LibraryManager* lib, QWidget* parent,
                               const QString& start_tab, std::function<bool()> playing_)
    : QDialog(parent), settings(s), library(lib), playing(std::move(playing_)) {
    static const int registered = qRegisterMetaType<SongbookPublished>();
    (void)registered;
    setWindowTitle(QStringLiteral("Settings"));
    resize(820, 640);
    data = settings.data();  // a deep copy: nothing here reaches the live settings

    tabs = new QTabWidget;
    for (int i = 0; i < TAB_LABELS.size(); ++i) {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // The page's frame, not a control: Tab goes to the page's controls, and the page scrolls
        // to the one that has the keyboard.
        scroll->setFocusPolicy(Qt::NoFocus);
        tabs->addTab(scroll, TAB_LABELS[i]);
    }
    tabs->setCurrentIndex(start_tab_index(TAB_LABELS, start_tab));
    ensure_page(tabs->currentIndex());
    window_guard().connect(tabs, &QTabWidget::currentChanged, this, "ensure_page", &SettingsDialog::ensure_page);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    window_guard().connect(buttons, &QDialogButtonBox::accepted, this, "save_settings", [this] { save_settings(); });
    window_guard().connect(buttons, &QDialogButtonBox::rejected, this, "reject", &QDialog::reject);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(tabs);
    lay->addWidget(buttons);
    _connect_songbook_picks();
    // Larger with larger text, but never larger than the screen it opens on (a laptop at a
    // large text size), Save in sight.
    ensurePolished();
    const double grow = std::max(1.0, font().pointSizeF() / 10.0);
    const QScreen* scr = parent ? parent->screen() : screen();
    const QSize room = scr ? scr->availableGeometry().size() - QSize(SCREEN_MARGIN, SCREEN_MARGIN) : QSize(820, 640);
    resize((QSize(820, 640) * grow).boundedTo(room));
}

SettingsDialog::~SettingsDialog() = default;

bool SettingsDialog::page_built(int index) const {
    return index >= 0 && index < tabs->count() && static_cast<QScrollArea*>(tabs->widget(index))->widget();
}

void SettingsDialog::ensure_page(int index) {
    if (index < 0 || index >= tabs->count() || page_built(index)) return;
    using Builder = QWidget* (SettingsDialog::*)();
    static const Builder builders[] = {&SettingsDialog::_library_tab, &SettingsDialog::_outputs_tab,
                                       &SettingsDialog::_show_tab,    &SettingsDialog::_display_tab,
                                       &SettingsDialog::_colors_tab,  &SettingsDialog::_sound_tab,
                                       &SettingsDialog::_audio_tab,   &SettingsDialog::_songbook_tab,
                                       &SettingsDialog::advanced_tab};
    _controls.building(SettingsPage(index));
    _scrolling((this->*builders[index])(), static_cast<QScrollArea*>(tabs->widget(index)));
    // A page made after Save and Cancel joined the Tab chain after them: they go back to its end.
    put_last_in_tab_chain(findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly));
}

void SettingsDialog::ensure_all_pages() {
    for (int i = 0; i < tabs->count(); ++i) ensure_page(i);
}

// A page that scrolls when the dialog is shorter or narrower than the page wants (large text
// on a small screen); long sentences wrap instead of widening the page.
void SettingsDialog::_scrolling(QWidget* page, QScrollArea* scroll) {
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->text().size() > LONG_LABEL) label->setWordWrap(true);
    scroll->setWidget(page);
}

}  // namespace velmora::ui::dialogs

#include "moc_settings_dialog.cpp"

// The Background Music window's construction, second half: the option row (switches, timing
// boxes, the options menu, the dock button), the browser split, the Space key, the refresh state,
// the engine's signals and the two timers; and the option controls' handlers.

#include "velmora/ui/bgm_window/bgm_window.h"

#include "velmora/base/text.h"
#include "velmora/bgm/engine.h"
#include "velmora/ui/bgm_window/lanes.h"
#include "velmora/ui/bgm_window/module.h"
#include "velmora/ui/widgets/number_box.h"
#include "velmora/ui/widgets/wrap_row.h"
#include "velmora/ui/guard.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace velmora::ui::bgm_window {

namespace {

// The timing boxes of the option row, in their order.
// Each box's range is its option's (config/option_rows.h).
struct SpinRow {
    const char* label;
    const config::DecimalSetting* option;
    double step;
    const char* tip;
};
constexpr SpinRow SPINS[] = {
    {"Mix", &config::bgm_option::Xfade, 1, "How long two background songs overlap"},
    {"Wait", &config::bgm_option::Delay, 0.5, "Quiet time after a karaoke song before music comes back"},
    {"In", &config::bgm_option::FadeIn, 0.5, "Fade-in length after a singer"},
    {"Out", &config::bgm_option::FadeOut, 0.1, "Fade-out length when a singer starts"},
};

// The options menu's switches, in their order.
struct MenuRow {
    const config::FlagSetting* option;
    const char* text;
};
constexpr MenuRow MENU[] = {
    {&config::bgm_option::Level, "Even out loud and quiet tracks"},
    {&config::bgm_option::DuringPause, "Play while a karaoke song is paused"},
    {&config::bgm_option::Lyrics, "Show lyrics on the waveform (.lrc file, or looked up online)"},
    {&config::bgm_option::Vocals, "Show where the singing is, in its own color (from stem files or the song's lyrics)"},
};

// The engine's flag, or its default without an engine.
bool flag_of(const bgm::BackgroundMusic* m, const config::FlagSetting& option) {
    return m ? m->option(option) : option.fallback;
}

}  // namespace

bool option_on(const json::Json& opt, const config::FlagSetting& option) { return config::read_in(opt, option); }

void BgmWindow::_build_rest() {
    auto* root = static_cast<QVBoxLayout*>(layout());

    // One line where there is room; at a large text size in a narrow tab it goes on in a second
    // line rather than cutting the buttons' texts.
    auto* row = new WrapRow(10);
    auto check = [&](const QString& text, const QString& tip, const config::FlagSetting& option) {
        auto* c = new QCheckBox(text);
        if (!tip.isEmpty()) c->setToolTip(tip);
        c->setChecked(flag_of(bgm, option));
        return c;
    };
    auto_ = check(QStringLiteral("Between singers"),
                  QStringLiteral("Fade out when a karaoke song starts, come back after it ends"), config::bgm_option::Auto);
    window_guard().connect(auto_, &QCheckBox::toggled, this, "_build_rest", [this](bool on) {
        if (!bgm) return;
        bgm->set_auto(on);
        save_options();
    });
    row->add_widget(auto_, WrapRow::Plain, Qt::AlignVCenter);
    autoplay = check(QStringLiteral("Autoplay"),
                     QStringLiteral("Go on to the next background song by itself (off = stop after each song)"),
                     config::bgm_option::Autoplay);
    window_guard().connect(autoplay, &QCheckBox::toggled, this, "_build_rest", [this](bool on) {
        if (!bgm) return;
        bgm->set_option(QString::fromLatin1(config::bgm_option::Autoplay.key), on);
        save_options();
    });
    row->add_widget(autoplay, WrapRow::Plain, Qt::AlignVCenter);
    shuffle = check(QStringLiteral("Shuffle"), QString(), config::bgm_option::Shuffle);
    window_guard().connect(shuffle, &QCheckBox::toggled, this, "_build_rest", [this](bool on) {
        if (!bgm) return;
        bgm->set_option(QString::fromLatin1(config::bgm_option::Shuffle.key), on);
        save_options();
    });
    row->add_widget(shuffle, WrapRow::Plain, Qt::AlignVCenter);
    for (QCheckBox* c : {auto_, autoplay, shuffle}) c->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    for (const SpinRow& s : SPINS) {
        // A label and its box stay together on one line.
        auto* pair = new QWidget;
        auto* pair_row = new QHBoxLayout(pair);
        pair_row->setContentsMargins(0, 0, 0, 0);
        pair_row->setSpacing(10);
        auto* cap = new QLabel(QString::fromUtf8(s.label));
        pair_row->addWidget(cap);
        QDoubleSpinBox* box = spin(s.option->key, s.option->lo, s.option->hi, s.step, QString::fromUtf8(s.tip));
        cap->setBuddy(box);
        pair_row->addWidget(box);
        row->add_widget(pair, WrapRow::Plain, Qt::AlignVCenter);
    }
    auto* more = new QPushButton(QStringLiteral("⚙"));
    more->setToolTip(QStringLiteral("More options"));
    more->setAccessibleName(QStringLiteral("More options"));
    more->setStyleSheet(QStringLiteral("padding: 2px 8px;"));
    window_guard().connect(more, &QPushButton::clicked, this, "_more_menu", &BgmWindow::_more_menu);
    row->add_widget(more, WrapRow::Plain, Qt::AlignVCenter);

    _embedded = false;
    on_dock = nullptr;
    dock_btn = new QPushButton(QStringLiteral("⧉ Own window"));
    dock_btn->setStyleSheet(QStringLiteral("padding: 2px 10px;"));
    window_guard().connect(dock_btn, &QPushButton::clicked, this, "_build_rest", [this] {
        if (on_dock) on_dock();
    });
    row->add_widget(dock_btn, WrapRow::KeepRight, Qt::AlignVCenter);  // at the right edge
    root->addLayout(row);

    bridge = new Bridge(this);
    window_guard().connect(bridge, &Bridge::listed, this, "on_listed", &BgmWindow::on_listed);
    window_guard().connect(bridge, &Bridge::tagged, this, "on_tagged", &BgmWindow::on_tagged);
    window_guard().connect(bridge, &Bridge::matched, this, "on_matched", &BgmWindow::on_matched);
    browse();  // the browser's workers reach the window through the bridge from now on
    _folder.clear();

    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(folders());
    split->addWidget(_songs());
    split->addWidget(_playlist());
    split->setSizes({200, 440, 340});
    for (int i = 0; i < split->count(); ++i) split->setCollapsible(i, false);
    root->addWidget(split, 1);

    space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    space->setContext(Qt::WidgetWithChildrenShortcut);
    window_guard().connect(space, &QShortcut::activated, this, "_build_rest", [this] {
        if (bgm) bgm->toggle_hold();
    });

    _shown.reset();
    _msg_until = 0.0;
    _wave_for = {};
    _dirty = true;
    if (bgm) {
        // A window that outlives its engine (one standing alone when the host window goes
        // without closing it) reaches nothing from then on.
        window_guard().connect(bgm, &QObject::destroyed, this, "_build_rest", [this] { bgm = nullptr; });
        window_guard().connect(bgm, &bgm::BackgroundMusic::changed, this, "_mark", &BgmWindow::_mark);
        window_guard().connect(bgm, &bgm::BackgroundMusic::analyzed, this, "refresh",
                               [this](const QString&) { refresh(true); });
        window_guard().connect(bgm, &bgm::BackgroundMusic::lyrics_ready, this, "refresh",
                               [this](const QString&) { refresh(true); });
    }
    _rt = new QTimer(this);
    _rt->setInterval(150);
    window_guard().connect(_rt, &QTimer::timeout, this, "throttled_refresh", &BgmWindow::throttled_refresh);
    _rt->start();
    if (bgm) window_guard().connect(bgm, &bgm::BackgroundMusic::message, this, "msg", &BgmWindow::msg);
    _smooth = new QTimer(this);
    _smooth->setInterval(33);
    window_guard().connect(_smooth, &QTimer::timeout, this, "animate", &BgmWindow::animate);
    _smooth->start();
    _pos_at = {0.0, _clock()};
    _pos_track.clear();
    _was_playing = false;

    QString first = bgm ? config::read_in(bgm->opt(), config::bgm_option::Folder) : QString();
    if (first.isEmpty()) first = QDir::homePath() + QStringLiteral("/Music");
    window_guard().later(0, this, "goto_folder", [this, first] { goto_folder(first); });
    refresh();
}

QDoubleSpinBox* BgmWindow::spin(const char* key, double lo, double hi, double step, const QString& tip) {
    auto* box = new DecimalBox;
    box->setRange(lo, hi);
    box->setSingleStep(step);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral("s"));
    box->setFixedWidth(SPIN_W);
    _spins.append(box);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setToolTip(tip);
    // The box shows a stored value held to its range; the option itself keeps it until the host
    // changes the box. A value that is no number shows the engine's default.
    if (bgm) box->setValue(bgm->num(key));
    const QString k = QString::fromUtf8(key);
    window_guard().connect(box, &QDoubleSpinBox::valueChanged, this, "spin", [this, k](double v) {
        if (!bgm) return;
        bgm->set_option(k, v);
        save_options();
    });
    return box;
}

void BgmWindow::_fit_spins() {
    // Wider with larger text, so "15.0s" reads whole beside the arrows.
    const double grow = font().pointSizeF() / 10.0;
    for (QDoubleSpinBox* box : _spins)
        box->setFixedWidth(grow > 1.0 ? std::max(int(SPIN_W * grow), box->sizeHint().width()) : SPIN_W);
}

QMenu* BgmWindow::options_menu() {
    auto* m = new QMenu(this);
    const json::Json opt = bgm ? bgm->opt() : json::Json::object();
    for (const MenuRow& r : MENU) {
        QAction* a = m->addAction(QString::fromUtf8(r.text));
        a->setCheckable(true);
        a->setChecked(option_on(opt, *r.option));
        const QString k = QString::fromUtf8(r.option->key);
        window_guard().connect(a, &QAction::toggled, this, "options_menu", [this, k](bool on) {
            if (!bgm) return;
            bgm->set_option(k, on);
            save_options();
            refresh(true);
        });
    }
    if (feedback) {
        m->addSeparator();
        window_guard().connect(m->addAction(QStringLiteral("💬 Send feedback about Background Music...")), &QAction::triggered, this, "options_menu",
                               [this] {
                                   if (feedback) feedback();
                               });
    }
    return m;
}

void BgmWindow::_more_menu() {
    QMenu* m = options_menu();
    m->exec(QCursor::pos());
    m->deleteLater();
}

void BgmWindow::_on_zoomed(double sec) {
    if (!bgm) return;
    bgm->remember_option(config::bgm_option::Zoom.key, text::round_to(sec, 1));
    save_options();
}

void BgmWindow::throttled_refresh() {
    if (_dirty && isVisible()) refresh();
}

}  // namespace velmora::ui::bgm_window

/*
 * Edits one EQ record through sliders, a preset box and buttons, and reports each change by
 * signal. A slider move goes through _set, which writes the record, redraws the read-outs and
 * restarts a short timer that sends it; flat() and _pick_preset() write the record and send it at
 * once. All of them end up in refresh_panel(), which draws from the record and then lets the
 * preset box find the entry that matches it. Once the sliders are connected, code that moves them
 * blocks their signals, so only the host's own moves reach _set.
 */
#include "velmora/ui/eq/eq_panel.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/config/option_rows.h"
#include "velmora/playback/chain.h"
#include "velmora/ui/widgets/tooltip.h"
#include "velmora/ui/guard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora::ui {

VELMORA_LOGGER(lcEq, "velmora.ui.eq")

namespace {

// The gains, low to high, as the columns show them.
constexpr const auto& GAINS = config::EQ_GAINS;

// Throws when the key is missing, so the record must hold every gain and the mid frequency before
// a control is set from it.
int value(const json::Json& eq, const char* key) { return eq.at(key).get<int>(); }

QLabel* centred(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return l;
}

}  // namespace

EqPrompts EqPrompts::standard() {
    EqPrompts p;
    p.get_text = [](QWidget* parent, const QString& title, const QString& label,
                    const QString& text) -> std::optional<QString> {
        bool ok = false;
        const QString typed = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
        // Cancel gives no value, while OK on an empty box gives an empty string; the caller can
        // tell them apart.
        if (!ok) return std::nullopt;
        return typed;
    };
    p.information = [](QWidget* parent, const QString& title, const QString& text) {
        plain_box(parent, QMessageBox::Information, title, text);
    };
    p.ask_yes_no = [](QWidget* parent, const QString& title, const QString& text) {
        // The question holds a name the host typed: shown as it was typed, never as markup.
        return plain_question(parent, title, text);
    };
    return p;
}

// Qt counts a tool window as part of the window it stands over for that window's shortcuts, so
// the host window's Escape (stop the effects) would take the key here. The key is claimed before
// any shortcut sees it; the dialog's own Escape then closes the window.
bool EqPanel::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<const QKeyEvent*>(e);
        // Escape with a modifier held is not claimed and stays open to shortcuts.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            e->accept();
            return true;
        }
    }
    return QDialog::event(e);
}

// In these methods `eq` alone is the member record and `eq::` is the namespace: a name before `::`
// is looked up only among namespaces and types, so the member does not hide it.
EqPanel::EqPanel(const json::Json& eq_in, QWidget* parent, const json::Json& presets)
    : QDialog(parent, Qt::Tool), eq(playback::clean_eq(eq_in)) {
    setWindowTitle(QStringLiteral("EQ"));

    auto* lay = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("House EQ for every song, like the EQ knobs on your mixer. Mid is the one to reach for: "
                       "turn it down for muddy or harsh tracks, up to bring voices forward."),
        this);
    intro->setObjectName(QStringLiteral("muted"));
    intro->setWordWrap(true);
    lay->addWidget(intro);

    // A stored preset with a band that holds no number is left out; the rest stay usable.
    if (presets.is_object())
        for (const auto& [name, rec] : presets.items()) {
            try {
                custom[name] = playback::clean_eq(rec);
            } catch (const ValueError& e) {
                log::warning(lcEq(), QStringLiteral("EQ preset '%1' left out: %2")
                                         .arg(log::plain(QString::fromStdString(name)), log::plain(e.message())));
            }
        }

    // Preset row.
    auto* prow = new QHBoxLayout;
    auto* preset_cap = new QLabel(QStringLiteral("Preset:"), this);
    prow->addWidget(preset_cap);
    preset = new QComboBox(this);
    preset_cap->setBuddy(preset);
    preset->setMinimumWidth(200);
    // The box emits activated only when the host chooses an entry, not when code sets the index,
    // and also when the entry already shown is chosen again. That makes it possible to pick the
    // same preset twice.
    window_guard().connect(preset, &QComboBox::activated, this, "_pick_preset", [this](int i) { _pick_preset(i); });
    prow->addWidget(preset, 1);
    btn_save = new QPushButton(QStringLiteral("Save as preset..."), this);
    btn_save->setToolTip(QStringLiteral("Save the current EQ under your own name, to bring it back in one click"));
    window_guard().connect(btn_save, &QPushButton::clicked, this, "save_preset", [this](bool) { save_preset(); });
    prow->addWidget(btn_save);
    btn_del = new QPushButton(QStringLiteral("Delete"), this);
    btn_del->setToolTip(QStringLiteral("Delete the selected preset you saved"));
    window_guard().connect(btn_del, &QPushButton::clicked, this, "delete_preset", [this](bool) { delete_preset(); });
    prow->addWidget(btn_del);
    lay->addLayout(prow);

    // Gain grid: caption, read-out, slider, sub-caption per column.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(26);
    const QString captions[] = {QStringLiteral("LOW"), QStringLiteral("MID"), QStringLiteral("HIGH")};
    // What a screen reader calls each slider: the caption over it is a bold word.
    const QString names[] = {QStringLiteral("Low (bass) level"), QStringLiteral("Mid level"),
                             QStringLiteral("High (treble) level")};
    // Captions, accessible names and sub-captions go by column number, so they fit only while
    // GAINS holds low, mid and high in that order.
    for (int col = 0; col < 3; ++col) {
        const QString key = QString::fromLatin1(GAINS[col]->key);
        QLabel* cap = centred(QStringLiteral("<b>") + captions[col] + QStringLiteral("</b>"), this);
        grid->addWidget(cap, 0, col);
        QLabel* val = centred(QStringLiteral("0 dB"), this);
        val->setMinimumWidth(64);
        vals[key] = val;
        grid->addWidget(val, 1, col);
        auto* s = new QSlider(Qt::Vertical, this);
        s->setRange(GAINS[col]->lo, GAINS[col]->hi);
        s->setSingleStep(1);
        s->setPageStep(3);
        s->setTickPosition(QSlider::TicksBothSides);
        s->setTickInterval(3);
        s->setMinimumHeight(170);
        // Set before the signal is connected. Otherwise _set would run now, while freq_lbl and
        // _emit_t are still null.
        s->setValue(value(eq, GAINS[col]->key));
        s->setAccessibleName(names[col]);
        cap->setBuddy(s);
        window_guard().connect(s, &QSlider::valueChanged, this, "_set", [this, key](int v) { _set(key, v); });
        sliders[key] = s;
        grid->addWidget(s, 2, col, Qt::AlignHCenter);
        QLabel* sub = centred(col == 0 ? QStringLiteral("100 Hz") : col == 2 ? QStringLiteral("8 kHz") : QString(), this);
        sub->setObjectName(QStringLiteral("muted"));
        // Kept because this sub-caption follows the mid frequency; refresh_panel() fills it in.
        if (col == 1) mid_sub = sub;
        grid->addWidget(sub, 3, col);
    }
    lay->addLayout(grid);

    // Mid-frequency row.
    auto* frow = new QHBoxLayout;
    auto* freq_cap = new QLabel(QStringLiteral("Mid frequency:"), this);
    frow->addWidget(freq_cap);
    freq = new QSlider(Qt::Horizontal, this);
    freq_cap->setBuddy(freq);
    // The range comes first: a slider starts out ending at 99 and would cut off any higher
    // position.
    freq->setRange(0, eq::FREQ_STEPS);
    freq->setValue(eq::_f_to_pos(value(eq, config::eq_option::MidF.key)));
    freq->setToolTip(QStringLiteral(
        "Which part of the sound MID changes: about 250-500 Hz is mud and boom, 1-3 kHz is voice and harshness"));
    // The slider counts positions, the record holds Hz; the conversion happens here, before _set
    // stores the value.
    window_guard().connect(freq, &QSlider::valueChanged, this, "_set",
                           [this](int p) { _set(QString::fromLatin1(config::eq_option::MidF.key), eq::_pos_to_f(p)); });
    frow->addWidget(freq, 1);
    freq_lbl = new QLabel(this);
    freq_lbl->setMinimumWidth(70);
    frow->addWidget(freq_lbl);
    lay->addLayout(frow);

    // Button row.
    auto* brow = new QHBoxLayout;
    btn_flat = new QPushButton(QStringLiteral("Flat (reset)"), this);
    btn_flat->setToolTip(QStringLiteral("All three back to 0 dB - every song plays exactly as recorded"));
    window_guard().connect(btn_flat, &QPushButton::clicked, this, "flat", [this](bool) { flat(); });
    brow->addWidget(btn_flat);
    brow->addStretch();
    auto* btn_close = new QPushButton(QStringLiteral("Close"), this);
    window_guard().connect(btn_close, &QPushButton::clicked, this, "close", [this](bool) { close(); });
    brow->addWidget(btn_close);
    lay->addLayout(brow);

    // Each start() begins the wait again, so a drag sends one change, not dozens. Moves at 0, 40
    // and 80 ms send once, at 140 ms.
    _emit_t = new QTimer(this);
    _emit_t->setSingleShot(true);
    _emit_t->setInterval(60);
    window_guard().connect(_emit_t, &QTimer::timeout, this, "EqPanel", [this] {
        threads::run_guarded([this] {
            // Read when the timer fires, not when the slider moved: if a preset was picked in
            // between, the preset's record is what goes out. The copy keeps the listeners' record
            // steady even if one of them makes the panel change eq.
            const json::Json copy = eq;
            Q_EMIT changed(copy);
        });
    });

    // Both calls need every control and the button states' widgets to exist, so they come last.
    _fill_presets();
    refresh_panel();
}

// ---- presets ---------------------------------------------------------------------------------

std::vector<eq::Preset> EqPanel::_all_presets() const { return eq::preset_list(custom); }

// Entry 0 carries no data and gives an empty name. The others give the bare name, without the star
// that box_text puts before saved ones.
QString EqPanel::_selected_name() const { return preset->currentData().toString(); }

void EqPanel::_fill_presets() {
    {
        const QSignalBlocker block(preset);
        preset->clear();
        preset->addItem(QStringLiteral("Custom (not saved)"));
        // Entry i of the box is item i - 1 of _all_presets(), the numbering that sync_index()
        // counts on.
        for (const eq::Preset& p : _all_presets()) preset->addItem(eq::box_text(p), p.name);
    }
    _sync_preset_box();
}

void EqPanel::_sync_preset_box() {
    // The current entry is passed in so that it stays when it still matches. If a saved preset
    // holds the same numbers as "Warm" and the host picks "Warm", the box does not jump to the
    // saved one.
    const int target = eq::sync_index(_all_presets(), preset->currentIndex(), eq);
    {
        const QSignalBlocker block(preset);
        preset->setCurrentIndex(target);
    }
    const QString name = _selected_name();
    // Only saved presets can be deleted; this is off for the built-in ones and for entry 0.
    btn_del->setEnabled(!name.isEmpty() && custom.contains(name.toStdString()));
}

void EqPanel::_pick_preset(int i) {
    const QString name = preset->itemData(i).toString();
    // Choosing "Custom (not saved)" changes no value and sends nothing.
    if (name.isEmpty()) return;
    json::Json rec;  // a name found nowhere gives the flat EQ
    const std::string key = name.toStdString();
    // Saved presets are looked up first, so one that shares a built-in preset's name is the one
    // used.
    if (custom.contains(key)) {
        rec = custom[key];
    } else {
        for (const auto& [n, r] : eq::BUILT_IN())
            if (n == name) {
                rec = r;
                break;
            }
    }
    // apply() emits nothing, so the change is sent from here.
    apply(playback::clean_eq(rec));
    const json::Json copy = eq;
    Q_EMIT changed(copy);
}

void EqPanel::save_preset() {
    const QString selected = _selected_name();
    // A selected saved preset offers its own name, so that OK stores the new values over it. For a
    // built-in one the box starts empty, as that name would be refused.
    const QString suggested = custom.contains(selected.toStdString()) ? selected : QString();
    const std::optional<QString> typed = prompts.get_text(
        this, QStringLiteral("Save EQ preset"), QStringLiteral("Name for this EQ (for example the venue):"), suggested);
    if (!typed) return;
    // Cleaned before the checks: " Warm " becomes "Warm" and is refused, and a name of blanks
    // counts as empty.
    const QString name = eq::clean_name(*typed);
    if (name.isEmpty()) return;
    if (eq::is_built_in(name)) {
        prompts.information(this, QStringLiteral("EQ"),
                            QStringLiteral("That name is one of the built-in presets. Pick another name."));
        return;
    }
    // Saving under a name already in use replaces that preset without asking.
    custom[name.toStdString()] = eq;
    const json::Json copy = custom;
    Q_EMIT presets_changed(copy);
    _fill_presets();
    // Filling the box has already chosen an entry, but it takes the first saved preset with these
    // values. If "Anna" and the new "Zed" are equal it lands on "Anna", so the new name is
    // selected here. Delete is switched on by hand because the box was synced before this step.
    const int at = preset->findData(name);
    if (at >= 0) {
        const QSignalBlocker block(preset);
        preset->setCurrentIndex(at);
        btn_del->setEnabled(true);
    }
}

void EqPanel::delete_preset() {
    const QString name = _selected_name();
    const std::string key = name.toStdString();
    if (name.isEmpty() || !custom.contains(key)) return;
    if (!prompts.ask_yes_no(this, QStringLiteral("EQ"),
                            QStringLiteral("Delete the preset \"") + name + QStringLiteral("\"?")))
        return;
    custom.erase(key);
    const json::Json copy = custom;
    Q_EMIT presets_changed(copy);
    // The record itself is untouched; the box moves to another preset with the same values, or to
    // entry 0.
    _fill_presets();
}

// ---- values ----------------------------------------------------------------------------------

void EqPanel::apply(const json::Json& rec) {
    // Cleaned here whatever the caller passed, because value() below needs every key.
    eq = playback::clean_eq(rec);
    for (const auto* g : GAINS) {
        QSlider* s = sliders[QString::fromLatin1(g->key)];
        const QSignalBlocker block(s);
        s->setValue(value(eq, g->key));
    }
    {
        // Positions are coarser than the record. Without the blocker, a frequency lying between
        // two positions would come back through _set and be replaced by the rounded one.
        const QSignalBlocker block(freq);
        freq->setValue(eq::_f_to_pos(value(eq, config::eq_option::MidF.key)));
    }
    refresh_panel();
}

void EqPanel::_set(const QString& key, int val) {
    // Only this key is written; the rest of the record stays.
    eq[key.toStdString()] = val;
    refresh_panel();
    _emit_t->start();
}

void EqPanel::flat() {
    for (const auto* g : GAINS) {
        QSlider* s = sliders[QString::fromLatin1(g->key)];
        {
            // Blocked so that the reset is sent once, below, and does not also start the timer.
            const QSignalBlocker block(s);
            s->setValue(g->fallback);
        }
        eq[g->key] = g->fallback;
    }
    refresh_panel();
    const json::Json copy = eq;
    Q_EMIT changed(copy);
}

void EqPanel::refresh_panel() {
    // Every read-out comes from the record and not from a slider, so the exact frequency shows
    // even where the slider stands at the nearest position.
    for (const auto* g : GAINS) vals[QString::fromLatin1(g->key)]->setText(eq::gain_text(value(eq, g->key)));
    const QString hz = eq::fmt_hz(value(eq, config::eq_option::MidF.key));
    freq_lbl->setText(hz);
    mid_sub->setText(hz);
    btn_flat->setEnabled(!playback::eq_is_flat(eq));
    _sync_preset_box();
}

}  // namespace velmora::ui

#include "moc_eq_panel.cpp"

#pragma once
// The house EQ window: LOW, MID (with its sweepable frequency) and HIGH in whole dB, a preset
// box of built-in and saved presets, "Flat (reset)". A slider move hands a copy of the whole
// EQ record to `changed` 60 ms after the last move; "Flat (reset)" and a preset pick hand it
// at once. The sound itself is changed by whoever listens. GUI thread only.

#include "velmora/base/json.h"
#include "velmora/ui/eq/eq_scale.h"

#include <QDialog>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace velmora::ui {

// The three boxes the preset side asks through; tests put their own answers here.
struct EqPrompts {
    // The typed text, or nothing when the host cancelled.
    std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& label,
                                         const QString& text)>
        get_text;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> information;
    // True only for Yes.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> ask_yes_no;

    // Qt's own input box, information box and Yes/No question.
    static EqPrompts standard();
};

class EqPanel : public QDialog {
    Q_OBJECT
public:
    // eq: the EQ to show (cleaned; the caller's record is never changed); presets: the host's
    // saved presets, name -> EQ record (null or empty: none). Emits nothing.
    explicit EqPanel(const json::Json& eq, QWidget* parent = nullptr, const json::Json& presets = json::Json());

protected:
    // Escape is this window's own: it closes the EQ, whatever the window beneath binds to it.
    bool event(QEvent* e) override;

private:
    // ---- presets ----------------------------------------------------------------------------
    std::vector<eq::Preset> _all_presets() const;
    void _fill_presets();
    void _sync_preset_box();
    void _pick_preset(int i);
public:
    // ---- values -----------------------------------------------------------------------------
    // Shows a record on every control; emits nothing.
    void apply(const json::Json& eq);
    void save_preset();
    void delete_preset();
private:
    void _set(const QString& key, int val);
public:
    // All three gains to 0 ("mid_f" stays), and `changed` at once.
    void flat();
    void refresh_panel();

    // The current EQ record ("low", "mid", "mid_f", "high", and any other keys it was given).
    json::Json eq;
    // The saved presets, name -> EQ record, in the order they were made.
    json::Json custom = json::Json::object();

    QComboBox* preset = nullptr;
    QPushButton* btn_save = nullptr;
    QPushButton* btn_del = nullptr;
    QMap<QString, QSlider*> sliders;
    QMap<QString, QLabel*> vals;
    QLabel* mid_sub = nullptr;
    QSlider* freq = nullptr;
    QLabel* freq_lbl = nullptr;
    QPushButton* btn_flat = nullptr;
    QTimer* _emit_t = nullptr;

    EqPrompts prompts = EqPrompts::standard();

Q_SIGNALS:
    // A copy of the EQ record the host has just set.
    void changed(const velmora::json::Json& eq);
    // A copy of every saved preset, name -> EQ record.
    void presets_changed(const velmora::json::Json& presets);

private:
    QString _selected_name() const;
};

}  // namespace velmora::ui

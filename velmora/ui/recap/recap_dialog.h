#pragma once
// The Night Recap window: a live preview of tonight's recap picture, the venue (typed or picked
// from the ones used before) and whether the singers' names are listed; the picture is saved as
// a PNG file or copied to the clipboard. The venue, the weekday's venue, the names choice and
// the folder are remembered in the settings when the host copies or saves. GUI thread only; it
// reads the show through the main thread's connection.

#include "velmora/base/json.h"
#include "velmora/recap/layout.h"
#include "velmora/recap/picture.h"
#include "velmora/recap/tonight.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace velmora::config { class Settings; }
namespace velmora::db { class ShowDB; }
namespace velmora::ui { struct HostServices; }

namespace velmora::ui::recap {

inline constexpr int MAX_VENUES = 15;

// The venue the box opens with: the weekday's entry of `by_day` when it is non-empty text, else
// the first of `venues`, else "".
QString _first_venue(const QStringList& venues, const json::Json& by_day, const QString& weekday);
// The remembered venues as a clean list: text entries only, the empty ones left out.
QStringList _venue_list(const json::Json& stored);
// The list after `venue` (trimmed, non-empty) was used: it first, then the older entries that
// are non-empty text and differ from it ignoring case, at most 15.
json::Json _venues_after(const json::Json& stored, const QString& venue);
// "0" for Monday to "6" for Sunday.
QString _weekday_of(const QDateTime& at);
// The preview height for a dialog height: at least 300, else the height less 140 or less what
// the rows above and below it take (`chrome`), whichever is more.
int _preview_height(int dialog_height, int chrome = 140);

class RecapDialog : public QDialog {
    Q_OBJECT
public:
    // Opened by the host window: its show, settings, theme and status line; it is the parent.
    explicit RecapDialog(const HostServices& host);
    // What the window uses of its host.
    RecapDialog(db::ShowDB& sdb, config::Settings& settings, json::Json theme,
                std::function<void(const QString&)> status, QWidget* parent = nullptr);

    // Tonight's songs and the picture's plan have been read (on the "night-recap" worker) and the
    // window made from them.
    bool loaded() const { return _loaded; }

private:
    // The window's content once tonight's songs are read; `plan`, when given, was made for the
    // names choice the window opens with.
    void _build(velmora::recap::Performances tonight, std::optional<velmora::recap::Plan> plan);
    QImage _image() const;
    void _draw();
public:
    void remember();
    void save_recap();
private:
    void _copy();

public:
    config::Settings& settings;
    json::Json theme;
    std::function<void(const QString&)> status;
    velmora::recap::Performances perf;

    // Made only when tonight has performances.
    QComboBox* venue = nullptr;
private:
    QString _weekday;
public:
    QCheckBox* names = nullptr;
    QLabel* preview = nullptr;
    QPushButton* save_btn = nullptr;
    QPushButton* copy_btn = nullptr;
    QPushButton* close_btn = nullptr;
    QImage img;
private:
    // The plan and scaled logo for names off [0] and on [1], made at the first draw of each:
    // typing the venue changes neither, and the plan is the slow part of a redraw.
    mutable std::optional<velmora::recap::Prepared> _prepared[2];
    db::ShowDB& _sdb;
    bool _loaded = false;
    QLabel* _reading = nullptr;
};

}  // namespace velmora::ui::recap

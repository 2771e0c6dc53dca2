/*
 * Shows tonight's recap picture, redraws it as the venue or the names choice changes, and saves or
 * copies it. The constructor puts up a placeholder and reads the songs on a worker with its own
 * connection; _build then replaces the placeholder on the window's side. From there _draw asks
 * _image for a full-size picture, keeps it in img and shows a scaled one, and saving and copying
 * take img as it stands. Both first call remember, which stores the venue and names choice. The
 * controls exist only after _build has run with at least one performance.
 */
#include "velmora/ui/recap/recap_dialog.h"

#include "velmora/base/log.h"
#include "velmora/base/run_then.h"
#include "velmora/base/text.h"
#include "velmora/db/connection.h"
#include "velmora/config/settings.h"
#include "velmora/db/showdb.h"
#include "velmora/ui/host_services.h"
#include "velmora/ui/widgets/filepick.h"
#include "velmora/ui/widgets/screen_fit.h"
#include "velmora/ui/guard.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <SQLiteCpp/Database.h>

#include <algorithm>
#include <memory>
#include <string>

namespace velmora::ui::recap {

namespace {

VELMORA_LOGGER(lcRecap, "velmora.ui.recap")

QString json_text(const json::Json& v) {
    // A value of another type reads as empty text, which the venue helpers treat as not there, so
    // an odd entry in the stored settings is passed over instead of throwing.
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString();
}

// Saves the settings; the settings object logs its own failures, nothing more is done here.
void save_quietly(config::Settings& settings) {
    // Nothing escapes to the caller, so a failed settings write cannot stop the picture from being
    // saved or copied.
    try {
        settings.save_async();
    } catch (...) {
        // Settings::save has logged the failure already.
    }
}

}  // namespace

QStringList _venue_list(const json::Json& stored) {
    QStringList out;
    if (!stored.is_array()) return out;
    for (const json::Json& v : stored)
        if (const QString t = json_text(v); !t.isEmpty()) out << t;
    return out;
}

QString _first_venue(const QStringList& venues, const json::Json& by_day, const QString& weekday) {
    if (by_day.is_object()) {
        const auto it = by_day.find(weekday.toStdString());
        // A weekday entry that is empty or not text does not end the search: the most recently
        // used venue, first in the list, is taken instead.
        if (it != by_day.end())
            if (const QString t = json_text(*it); !t.isEmpty()) return t;
    }
    return venues.isEmpty() ? QString() : venues.first();
}

// Using "the anchor" when "The Anchor" is stored moves it to the front in the new spelling and
// drops the old one. With 15 stored and a new name, the last stored one falls off.
json::Json _venues_after(const json::Json& stored, const QString& venue) {
    json::Json out = json::Json::array();
    out.push_back(venue.toStdString());
    const QString key = venue.toLower();
    for (const QString& v : _venue_list(stored)) {
        // The new venue is already counted in out, so at most 14 older ones follow it.
        if (out.size() >= MAX_VENUES) break;
        if (v.toLower() != key) out.push_back(v.toStdString());
    }
    return out;
}

// Qt counts Monday as 1 and Sunday as 7, so a Friday, 5, becomes "4". The result is a key in the
// stored weekday table, so changing the numbering would orphan the venues kept there.
QString _weekday_of(const QDateTime& at) { return QString::number(at.date().dayOfWeek() - 1); }

// With a dialog of 820 and chrome of 160 the preview gets 660; with chrome of 100 the floor of 140
// applies and it gets 680. A dialog of 400 with chrome of 160 would leave 240, so 300 is used.
int _preview_height(int dialog_height, int chrome) { return std::max(300, dialog_height - std::max(140, chrome)); }

RecapDialog::RecapDialog(const HostServices& host)
    : RecapDialog(host.sdb, host.settings, host.colours(), host.status, host.window) {}

RecapDialog::RecapDialog(db::ShowDB& sdb, config::Settings& settings_, json::Json theme_,
                         std::function<void(const QString&)> status_, QWidget* parent)
    : QDialog(parent), settings(settings_), theme(std::move(theme_)), status(std::move(status_)), _sdb(sdb) {
    setWindowTitle(QStringLiteral("Night Recap"));
    auto* lay = new QVBoxLayout(this);
    const QString file = QString::fromStdString(sdb.con().getFilename());
    if (file.isEmpty()) {
        // A database without a file has nothing another connection could open.
        _build(velmora::recap::tonight(sdb), std::nullopt);
        return;
    }
    _reading = new QLabel(QStringLiteral("Reading tonight's songs..."));
    lay->addWidget(_reading);
    // Both settings are copied here, before the worker starts, so the worker's function touches
    // neither the settings object nor the window.
    const bool shown = settings.get(config::setting::RecapNames);
    const QString logo = settings.get(config::setting::BreakLogo);
    struct Read {
        velmora::recap::Performances perf;
        std::optional<velmora::recap::Plan> plan;
        bool ok = false;
    };
    threads::run_then<std::shared_ptr<Read>>(
        QStringLiteral("night-recap"), this,
        [file, shown, logo] {
            auto r = std::make_shared<Read>();
            try {
                // The worker opens its own connection to the same file; the show's own one stays
                // with the main thread. The connection is declared in this block, so it closes
                // before the result is handed over.
                const std::unique_ptr<SQLite::Database> con = db::connect(file);
                r->perf = velmora::recap::tonight(db::ShowDB(*con));
                if (!r->perf.isEmpty()) r->plan = velmora::recap::plan(r->perf, shown, logo);
                // Set last, so a failure in the reading or in the planning leaves it false and the
                // songs are read again through the main connection, without a plan.
                r->ok = true;
            } catch (...) {
                log::exception(lcRecap(), QStringLiteral("reading tonight's songs"));
            }
            return r;
        },
        [this](std::shared_ptr<Read> r) {
            // Failed on the worker: read here, where a failure is told as any other.
            if (!r->ok) _build(velmora::recap::tonight(_sdb), std::nullopt);
            else _build(std::move(r->perf), r->plan);
        });
}

// Meant to run once per window: it adds to the layout the constructor made and takes over the
// songs. The constructor calls it directly for a database without a file, otherwise it runs when
// the worker is done.
void RecapDialog::_build(velmora::recap::Performances tonight, std::optional<velmora::recap::Plan> plan) {
    perf = std::move(tonight);
    _loaded = true;
    auto* lay = static_cast<QVBoxLayout*>(layout());
    // Deleting the label also takes it out of the layout. The pointer is null when the constructor
    // came here directly.
    if (_reading) {
        delete _reading;
        _reading = nullptr;
    }
    // On this path venue, names, preview and the save and copy buttons stay null. remember() and
    // save_recap() use them or the first performance, so they may be called only when perf is not
    // empty.
    if (perf.isEmpty()) {
        lay->addWidget(new QLabel(QStringLiteral("No songs have been sung yet, so there's nothing to recap.\n"
                                                 "After a show, come back here for a picture to post on Facebook.")));
        close_btn = new QPushButton(QStringLiteral("Close"));
        window_guard().connect(close_btn, &QPushButton::clicked, this, "reject", &QDialog::reject);
        lay->addWidget(close_btn);
        return;
    }

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Venue:")));
    venue = new QComboBox;
    venue->setEditable(true);
    // Pressing Enter in the box adds nothing to its list; a typed venue joins the remembered ones
    // through remember().
    venue->setInsertPolicy(QComboBox::NoInsert);
    const QStringList venues = _venue_list(settings.get(config::setting::RecapVenues));
    venue->addItems(venues);
    top->addWidget(venue, 1);

    // The day comes from the first performance, not from the clock: a show begun on Friday and
    // recapped after midnight is still filed under "4".
    _weekday = _weekday_of(perf.first().at);
    // The venue and the names box get their opening values before their signals are connected
    // below. Connected earlier, these changes would call _draw while preview is still null.
    venue->setCurrentText(_first_venue(venues, settings.get(config::setting::RecapVenueByDay), _weekday));
    venue->lineEdit()->setPlaceholderText(QStringLiteral("Type the venue, or pick one you've used before (optional)"));

    names = new QCheckBox(QStringLiteral("List the singers' names"));
    names->setChecked(settings.get(config::setting::RecapNames));
    // Puts the worker's plan in the slot for the names choice, so the first draw skips the slow
    // planning. Without a plan the slot stays empty and _image() fills it.
    if (plan) _prepared[names->isChecked() ? 1 : 0] = velmora::recap::prepare(*plan, settings.get(config::setting::BreakLogo));
    top->addWidget(names);
    lay->addLayout(top);

    preview = new QLabel;
    preview->setAlignment(Qt::AlignCenter);
    lay->addWidget(preview, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    save_btn = new QPushButton(QStringLiteral("Save picture..."));
    save_btn->setDefault(true);
    copy_btn = new QPushButton(QStringLiteral("Copy picture"));
    close_btn = new QPushButton(QStringLiteral("Close"));
    buttons->addWidget(save_btn);
    buttons->addWidget(copy_btn);
    buttons->addWidget(close_btn);
    lay->addLayout(buttons);

    window_guard().connect(save_btn, &QPushButton::clicked, this, "save_recap", &RecapDialog::save_recap);
    window_guard().connect(copy_btn, &QPushButton::clicked, this, "_copy", &RecapDialog::_copy);
    window_guard().connect(close_btn, &QPushButton::clicked, this, "accept", &QDialog::accept);
    window_guard().connect(venue, &QComboBox::currentTextChanged, this, "_draw", &RecapDialog::_draw);
    window_guard().connect(names, &QCheckBox::toggled, this, "_draw", &RecapDialog::_draw);

    // 820 pixels tall where the screen has room; a laptop's 768 left Save and Copy below it. The
    // window is shown small while the songs are read: it grows about its centre and stays whole
    // on its screen.
    ensurePolished();
    // The parent's screen is asked first, so the size fits the monitor the host window is on.
    const QScreen* scr = parentWidget() ? parentWidget()->screen() : screen();
    const int room = scr ? scr->availableGeometry().height() - 60 : 820;
    // With 728 usable pixels room is 668 and is used as it is; with 1040 it is 980 and is cut to
    // 820. The size is set before _draw(), which works out the preview from the dialog's height.
    resize_on_screen(this, QSize(560, std::clamp(room, 460, 820)));
    _draw();
}

QImage RecapDialog::_image() const {
    const bool shown = names->isChecked();
    // A reference into the mutable cache, so a plan made here is kept for later draws although the
    // method is const. At most two are made, one per state of the names box.
    std::optional<velmora::recap::Prepared>& prepared = _prepared[shown ? 1 : 0];
    if (!prepared) prepared = velmora::recap::prepare(perf, shown, settings.get(config::setting::BreakLogo));
    return velmora::recap::draw(perf, venue->currentText(), shown, theme, *prepared);
}

void RecapDialog::_draw() {
    // img keeps the full-size picture for saving and copying; only the preview is scaled. In the
    // subtraction below, the preview's own hint is part of both numbers and cancels out, so the
    // size of the picture now showing does not feed back into the next one.
    img = _image();
    // What the venue row, the buttons, the margins and the gaps take at the text size.
    const int chrome = layout()->sizeHint().height() - preview->sizeHint().height();
    preview->setPixmap(
        QPixmap::fromImage(img.scaledToHeight(_preview_height(height(), chrome), Qt::SmoothTransformation)));
}

// A blank venue leaves the remembered venues and the weekday's entry alone, while the names choice
// is stored either way.
void RecapDialog::remember() {
    const QString v = text::strip(venue->currentText());
    if (!v.isEmpty()) {
        using namespace config;
        settings.set(setting::RecapVenues, _venues_after(settings.get(setting::RecapVenues), v));
        json::Json by_day = settings.get(setting::RecapVenueByDay);
        // A stored value that is not an object is replaced by an empty one, since indexing it by a
        // text key would throw. Other weekdays' entries are kept: a Friday show changes just "4".
        if (!by_day.is_object()) by_day = json::Json::object();
        by_day[_weekday.toStdString()] = v.toStdString();
        settings.set(setting::RecapVenueByDay, by_day);
    }
    settings.set(config::setting::RecapNames, names->isChecked());
    save_quietly(settings);
}

void RecapDialog::save_recap() {
    // Runs before the file dialog, so the venue and the names choice are kept even when the host
    // cancels there.
    remember();
    const QString date = perf.first().at.toString(QStringLiteral("yyyy-MM-dd"));
    const QString dir = settings.get(config::setting::RecapDir);
    // The last folder may be gone, say on a stick since pulled out; the desktop is offered then.
    const QString start = !dir.isEmpty() && QFileInfo(dir).isDir() ? dir : filepick::place(QStringLiteral("desktop"));
    QString path = filepick::save_file(this, QStringLiteral("Save recap picture"),
                                       QStringLiteral("Karaoke recap ") + date + QStringLiteral(".png"),
                                       QStringLiteral("PNG picture (*.png)"), QStringLiteral("recap"), start);
    if (path.isEmpty()) return;
    // The test ignores case, so "recap.PNG" is left alone, while "recap.jpg" becomes
    // "recap.jpg.png" and its ending matches the PNG data written.
    if (!path.toLower().endsWith(QStringLiteral(".png"))) path += QStringLiteral(".png");
    if (!img.save(path, "PNG")) {
        QMessageBox::warning(this, QStringLiteral("Night Recap"),
                             QStringLiteral("Couldn't save the picture there. Try another folder."));
        return;
    }
    status(QStringLiteral("Recap saved: ") + path);
    // Reached only after the picture was written, so a folder that refused it is not offered next
    // time. remember() has saved already, hence the second save.
    settings.set(config::setting::RecapDir, QFileInfo(path).absolutePath());
    save_quietly(settings);
}

void RecapDialog::_copy() {
    remember();
    QGuiApplication::clipboard()->setImage(img);
    status(QStringLiteral("Recap copied - paste it into a Facebook post (Ctrl+V)"));
}

}  // namespace velmora::ui::recap

#include "moc_recap_dialog.cpp"

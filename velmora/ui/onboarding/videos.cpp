/*
 * Shows the tutorials in a dialog and hands the chosen one to a separate mpv process. Each row
 * carries its file name as item data, and both the double-click and the Play button pass that name
 * to play(). play() then picks one of three ways: the web page for a missing file, mpv when a
 * player path is known, or the desktop's default player when there is none or starting it fails.
 * The key file is written before the command line is built, because the command line names it only
 * if the write succeeded.
 */
#include "velmora/ui/onboarding/videos.h"

#include "velmora/base/errors.h"
#include "velmora/platform/files/cache_files.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/ui/onboarding/onboarding_host.h"
#include "velmora/ui/guard.h"

#include <QBrush>
#include <QColor>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QUrl>
#include <QVBoxLayout>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace velmora::ui::onboarding {

VELMORA_LOGGER(lcOnboarding, "velmora.ui.onboarding")

const QStringList TUTORIAL_KEYS = {
    QStringLiteral("MBTN_LEFT cycle pause"),          QStringLiteral("SPACE cycle pause"),
    QStringLiteral("LEFT seek -5"),                   QStringLiteral("RIGHT seek 5"),
    QStringLiteral("MBTN_LEFT_DBL cycle fullscreen"), QStringLiteral("ESC set fullscreen no"),
};

// QSaveFile writes to a temporary file that replaces the old one on commit, so a failure halfway
// does not leave a cut-off key file. The single writes go unchecked because QSaveFile remembers a
// write error and then refuses to commit. Text mode gives the platform's line ends.
bool write_tutorial_keys(const QString& path) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    for (const QString& line : TUTORIAL_KEYS) f.write((line + QLatin1Char('\n')).toUtf8());
    return platform::commit_save_file(f);
}

// start_player() takes the first element as the program and the rest as its arguments, so `mpv`
// has to stay in front. The window title takes the one character at index 9 of the file name: a
// name such as "tutorial-3.mp4" would give "3", and a shorter name gives nothing.
QStringList player_args(const QString& mpv, const QString& fn, const QString& video, const QString& keys) {
    QStringList args{
        mpv,
        QStringLiteral("--no-config"),
        QStringLiteral("--force-window=yes"),
        QStringLiteral("--keep-open=yes"),
        QStringLiteral("--autofit=800x450"),
        QStringLiteral("--geometry=98%:90%"),
        QStringLiteral("--ontop"),
        QStringLiteral("--osc=yes"),
        QStringLiteral("--script-opts=osc-visibility=always,osc-scalewindowed=1.6,osc-hidetimeout=100000"),
        QStringLiteral("--osd-playing-msg=Click the video to pause or play"),
        QStringLiteral("--osd-duration=5000"),
        QStringLiteral("--osd-font-size=34"),
        QStringLiteral("--audio-device=auto"),
        QStringLiteral("--title=Velmora Host - Tutorial ") + fn.mid(9, 1),
    };
    // Without a key file the option is left out altogether, and the player keeps its built-in
    // bindings.
    if (!keys.isEmpty()) args << QStringLiteral("--input-conf=") + keys;
    args << video;
    return args;
}

namespace {

// Absolute, so that the path does not depend on the working directory of whichever process opens
// it.
QString video_path(const QString& fn) { return QFileInfo(QDir(TUTORIALS_DIR()).filePath(fn)).absoluteFilePath(); }

void open_playlist() { QDesktopServices::openUrl(QUrl(PLAYLIST_URL)); }

// Starts the player on its own: no shell, no channel, nothing waited for or kept, and not tied
// to this process, so the window stays after the program ends. Throws OSError when it cannot.
void start_player(const QStringList& args) {
    // A local object is enough: a process begun with startDetached() does not belong to the
    // QProcess and is not ended by its destructor.
    QProcess p;
    p.setProgram(args.first());
    p.setArguments(args.mid(1));
    // Nobody reads the player's output, so both streams go to the null device instead of to
    // handles inherited from this program.
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_WIN
    // Keeps a console window from appearing beside the video. The flag is added with |= so that
    // the flags Qt has set stay.
    p.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* a) { a->flags |= CREATE_NO_WINDOW; });
#endif
    // Success means only that the process was started; a player that later fails on the file is
    // not noticed. The exception is what sends play() on to the desktop's default player.
    if (!p.startDetached())
        throw OSError(QStringLiteral("could not start %1: %2").arg(args.first(), p.errorString()));
}

}  // namespace

// The other constructor builds everything with an empty player path, and `win` is set only after
// it returns. Code there must therefore not read `win`; _player() gets by because it is called at
// play time.
VideoTutorialsDialog::VideoTutorialsDialog(OnboardingHost* main)
    : VideoTutorialsDialog(main->services().window, _theme(main), QString()) {
    win = main;
}

VideoTutorialsDialog::VideoTutorialsDialog(QWidget* parent, const Colours& t, const QString& mpv_path,
                                           const QList<Tutorial>& table)
    : QDialog(parent), _mpv(mpv_path) {
    setWindowTitle(QStringLiteral("Video Tutorials"));
    setMinimumSize(520, 420);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(22, 18, 22, 16);

    auto* heading = new QLabel(QStringLiteral("Video Tutorials"));
    heading->setStyleSheet(QStringLiteral("font-size:15pt; font-weight:bold; color:") +
                           t.value(QStringLiteral("accent")) + QStringLiteral(";"));
    lay->addWidget(heading);
    auto* intro = new QLabel(QStringLiteral(
        "Double-click one to play it. It opens in a small window in the corner that stays on top, so you can follow "
        "along in Host while it plays. Click the video to pause it whenever you need to catch up, click again to keep "
        "going. Drag it anywhere, pull a corner to make it bigger, or double-click it for full screen."));
    intro->setWordWrap(true);
    intro->setStyleSheet(QStringLiteral("color:") + t.value(QStringLiteral("muted_text")) + QStringLiteral(";"));
    lay->addWidget(intro);

    list = new QListWidget;
    list->setAccessibleName(QStringLiteral("Video tutorials"));
    list->setStyleSheet(QStringLiteral("QListWidget::item { padding: 9px 6px; }"));
    const QString dir = TUTORIALS_DIR();
    bool any_present = false;
    for (const Tutorial& row : table) {
        // This check decides only the row's look and the notice. play() looks again, so a file
        // that appears or goes while the dialog is open is still handled by its state at that
        // moment.
        const bool present = QFileInfo(QDir(dir).filePath(row.file)).isFile();
        QString text = QStringLiteral("  ") + row.number + QStringLiteral(".  ") + row.title + QStringLiteral("    (") +
                       row.length + QStringLiteral(")");
        if (!present) text += QStringLiteral("   - not in this copy");
        auto* item = new QListWidgetItem(text);
        item->setData(Qt::UserRole, row.file);
        // A missing row is greyed but not disabled, since playing it is what opens the web page.
        if (!present) item->setForeground(QBrush(QColor(t.value(QStringLiteral("muted_text")))));
        list->addItem(item);
        any_present = any_present || present;
    }
    // Gives Play and Enter a row to work on at once. An empty table leaves no current item, which
    // is why the Play handler tests for null.
    list->setCurrentRow(0);
    window_guard().connect(list, &QListWidget::itemDoubleClicked, this, "play",
                           [this](QListWidgetItem* item) { play(item->data(Qt::UserRole).toString()); });
    lay->addWidget(list, 1);

    if (!any_present) {
        notice = new QLabel(QStringLiteral("The videos aren't included in this copy. Watch them on YouTube instead:"));
        notice->setWordWrap(true);
        lay->addWidget(notice);
    }

    auto* row = new QHBoxLayout;
    btn_link = _link_btn(QStringLiteral("Watch on YouTube (newest versions) ↗"), t);
    row->addWidget(btn_link);
    row->addStretch(1);
    btn_close = new QPushButton(QStringLiteral("Close"));
    row->addWidget(btn_close);
    btn_play = _accent_btn(QStringLiteral("▶  Play"), t);
    // Enter plays the chosen row; the web page is only ever its own button's.
    btn_play->setDefault(true);
    // Push buttons in a dialog are auto-default, so one with the focus would take Enter over from
    // Play.
    btn_link->setAutoDefault(false);
    btn_close->setAutoDefault(false);
    row->addWidget(btn_play);
    lay->addLayout(row);

    window_guard().connect(btn_link, &QPushButton::clicked, this, "open_playlist", [] { open_playlist(); });
    window_guard().connect(btn_close, &QPushButton::clicked, this, "accept", [this] { accept(); });
    window_guard().connect(btn_play, &QPushButton::clicked, this, "VideoTutorialsDialog", [this] {
        if (QListWidgetItem* item = list->currentItem()) play(item->data(Qt::UserRole).toString());
    });
}

// With a host the path is asked for each time, so a player path that changes while the dialog is
// open counts from the next play; the stored path serves only a dialog made without one.
QString VideoTutorialsDialog::_player() const { return win ? win->player_path() : _mpv; }

// Only the missing-file path leaves the dialog open, so another row can be chosen; both ways of
// playing the file close it.
void VideoTutorialsDialog::play(const QString& fn) {
    const QString video = video_path(fn);
    if (!QFileInfo(video).isFile()) {
        open_playlist();
        return;
    }
    const QString mpv = _player();
    if (!mpv.isEmpty()) {
        try {
            // Inside the try, so that trouble with the data folder also ends in the fallback. A
            // key file that cannot be written does not stop the video: it plays without
            // `--input-conf`.
            const QString keys = config::join(config::DATA_DIR(), KEYS_FILE);
            const bool written = write_tutorial_keys(keys);
            start_player(player_args(mpv, fn, video, written ? keys : QString()));
            accept();
            return;
        } catch (...) {
            // Logged and not shown to the user: control falls through to the desktop's default
            // player below.
            log::exception(lcOnboarding(), QStringLiteral("tutorial video via mpv"));
        }
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(video));
    accept();
}

}  // namespace velmora::ui::onboarding

#include "moc_videos.cpp"

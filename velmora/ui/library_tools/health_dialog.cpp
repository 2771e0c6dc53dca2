/*
 * Builds the health window, runs its checks and opens the folder of a chosen file. Each check goes
 * through start(), which clears the view, launches a worker on a thread and returns; the worker's
 * progress signal then writes to the top label and its done signal ends in show_result. Hovering
 * takes another path: a table cell reaches hover_cell, the timer reaches hover_fire, and finished
 * pictures come back through the relay to _got_preview. One thread object serves all checks, so
 * the previous thread has to be joined before the next one is stored.
 */
#include "velmora/ui/library_tools/health_dialog.h"

#include "velmora/base/json.h"
#include "velmora/base/threads.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/db/showdb.h"
#include "velmora/platform/desktop/reveal.h"
#include "velmora/ui/library_tools/health_groups.h"
#include "velmora/ui/library_tools/health_worker.h"
#include "velmora/db/connection.h"
#include "velmora/library/manager.h"
#include "velmora/ui/guard.h"

#include <QAbstractItemView>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora::ui::library_tools {

namespace {

// Plain format keeps text such as "<b>" in a message from being read as markup, which QLabel would
// otherwise detect by itself.
QLabel* plain_label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The folder part of a path: everything before its last separator (trailing separators of that
// part dropped, unless it is the root).
QString folder_of(const QString& path) {
    // The first loop stops just after the last separator, the second trims separators from the
    // end. "/music/a/song.mp3" gives the head "/music/a/" and then "/music/a". For "/song.mp3"
    // trimming would leave nothing, so the head "/" is returned as it is, and a bare "song.mp3"
    // gives an empty string.
    qsizetype i = path.size();
    auto sep = [](QChar c) { return c == QLatin1Char('/') || (config::IS_WINDOWS && c == QLatin1Char('\\')); };
    while (i > 0 && !sep(path[i - 1])) --i;
    QString head = path.left(i);
    qsizetype end = head.size();
    while (end > 0 && sep(head[end - 1])) --end;
    return end == 0 ? head : head.left(end);
}

// The group list's width: its least width, or the longest group row (with a four-digit count)
// at the list's own text size, plus the room of an item's padding, the frame and a scroll bar.
int group_list_width(const QListWidget* list) {
    // A widest row of 280 pixels needs 320 and so gets the least width, 330; one of 400 gets 440.
    constexpr int LEAST = 330;
    constexpr int ROOM = 40;
    int widest = 0;
    for (const HealthGroup& g : HEALTH_GROUPS())
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(group_row_text(g, 9999)));
    return std::max(LEAST, widest + ROOM);
}

}  // namespace

namespace detail {

PreviewPop::PreviewPop() : QLabel(nullptr) {
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    // Without this, showing the picture could activate its window and take the keyboard from the
    // dialog.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setStyleSheet(QStringLiteral("QLabel { background:#000; border:2px solid #f5c542; color:#ddd; padding:2px; }"));
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
}

}  // namespace detail

// The order matters at the end: start() writes to the label, list and table, so it runs once they
// exist and their signals are connected.
HealthDialog::HealthDialog(const HostServices& host_, const QString& ffmpeg)
    : QDialog(host_.window), host(host_), _ffmpeg(ffmpeg) {
    setWindowTitle(QStringLiteral("Library Health Check"));
    resize(980, 600);
    auto* lay = new QVBoxLayout(this);

    lbl = plain_label(WAITING_TEXT, this);
    lbl->setWordWrap(true);
    lay->addWidget(lbl);

    auto* body = new QHBoxLayout;
    groups = new QListWidget(this);
    groups->setAccessibleName(QStringLiteral("Problems found"));
    groups->ensurePolished();  // the application's sheet sets the text size
    groups->setFixedWidth(group_list_width(groups));
    window_guard().connect(groups, &QListWidget::currentRowChanged, this, "_show_group",
                           [this](int row) { _show_group(row); });
    body->addWidget(groups);

    auto* column = new QVBoxLayout;
    desc = plain_label(QString(), this);
    desc->setWordWrap(true);
    desc->setObjectName(QStringLiteral("muted"));
    column->addWidget(desc);

    table = new QTableWidget(0, 3, this);
    table->setHorizontalHeaderLabels({QStringLiteral("Artist"), QStringLiteral("Title"), QStringLiteral("File")});
    // Tab goes on to the next control (the arrows move between the rows).
    table->setTabKeyNavigation(false);
    table->setAccessibleName(QStringLiteral("Files with this problem"));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(0, 160);
    table->setColumnWidth(1, 200);
    table->setTextElideMode(Qt::ElideMiddle);
    table->setWordWrap(false);
    window_guard().connect(table, &QTableWidget::cellDoubleClicked, this, "reveal", [this](int, int) { reveal(); });
    // Qt sends cellEntered without a pressed mouse button only while tracking is on, so the hover
    // preview depends on this line.
    table->setMouseTracking(true);
    window_guard().connect(table, &QTableWidget::cellEntered, this, "hover_cell",
                           [this](int row, int col) { hover_cell(row, col); });
    _viewport = table->viewport();
    // A table receives its mouse events on its viewport, so a filter on the table itself would
    // miss them.
    _viewport->installEventFilter(this);
    column->addWidget(table, 1);
    body->addLayout(column, 1);
    lay->addLayout(body, 1);

    _pop = new detail::PreviewPop;
    _hover_timer = new QTimer(this);
    // Each start of the timer leads to at most one hover_fire, 350 ms later.
    _hover_timer->setSingleShot(true);
    _hover_timer->setInterval(350);
    window_guard().connect(_hover_timer, &QTimer::timeout, this, "hover_fire", [this](auto&&...) { hover_fire(); });
    // A preview thread may let go of the last reference. deleteLater may be called from there and
    // leaves the actual deletion to the relay's own thread, where a plain delete would destroy the
    // object on the wrong one.
    _relay = std::shared_ptr<detail::PreviewRelay>(new detail::PreviewRelay, [](detail::PreviewRelay* r) { r->deleteLater(); });
    window_guard().connect(_relay.get(), &detail::PreviewRelay::ready, this, "preview_ready",
                           &HealthDialog::preview_ready);
    // Pictures take two hops: the relay's ready is passed on as the window's own preview_ready
    // signal, and that one is handled here. Whoever listens to the window sees the same pictures
    // as the cache.
    window_guard().connect(this, &HealthDialog::preview_ready, this, "_got_preview",
                           [this](const QString& path, const QImage& img) { _got_preview(path, img); });

    auto* buttons = new QHBoxLayout;
    // Makes one button of the bottom row and ties it to a method without arguments; the click's
    // checked flag is swallowed by the lambda. Auto-default is off so that Enter in the list or
    // the table doesn't set off a check or a move.
    auto button = [this, buttons](const QString& text, void (HealthDialog::*fn)()) {
        auto* b = new QPushButton(text, this);
        b->setAutoDefault(false);
        window_guard().connect(b, &QPushButton::clicked, this, "HealthDialog",
                               [this, fn](auto&&...) { (this->*fn)(); });
        buttons->addWidget(b);
        return b;
    };
    button(QStringLiteral("Show in folder"), &HealthDialog::reveal);
    button(QStringLiteral("Export this list..."), &HealthDialog::export_list);
    button(QStringLiteral("Check again"), &HealthDialog::start);
    b_move = button(QStringLiteral("Move to a folder..."), &HealthDialog::move_out);
    b_move->setToolTip(
        QStringLiteral("Move the selected files (or the whole group) out of your library into a folder "
                       "you pick. Nothing is deleted, and it can be undone."));
    buttons->addStretch(1);
    QLabel* note = plain_label(QStringLiteral("Nothing is moved or deleted unless you click Move."), this);
    note->setObjectName(QStringLiteral("muted"));
    note->setWordWrap(true);  // at a large text size the row of buttons leaves it little room
    buttons->addWidget(note);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setAutoDefault(false);
    window_guard().connect(close, &QPushButton::clicked, this, "accept", &QDialog::accept);
    buttons->addWidget(close);
    lay->addLayout(buttons);

    // Larger with larger text (the group list grew with it), never past the screen.
    ensurePolished();
    // A 15-point font gives 1.5 and asks for 1470 x 900, which is then cut to the available screen
    // less 60 pixels each way. Smaller fonts stay at 1.0, as does a font sized in pixels, for
    // which pointSizeF() is -1.
    const double grow = std::max(1.0, font().pointSizeF() / 10.0);
    if (const QScreen* scr = host.window ? host.window->screen() : screen())
        resize((QSize(980, 600) * grow).boundedTo(scr->availableGeometry().size() - QSize(60, 60)));

    start();
}

// Stopping comes before joining, or closing the program could wait for a whole check. The join
// can't be left out: destroying a std::thread that is still joinable terminates the program.
HealthDialog::~HealthDialog() {
    if (worker) worker->stop();
    _join();
    delete _pop;
    _pop = nullptr;
}

// The configured path is used both when asking the connection throws and when it answers with an
// empty name.
QString HealthDialog::_db_file() const {
    QString file;
    try {
        file = db::database_file(host.sdb.con());
    } catch (...) {
        // Unreadable: the program's database path below.
    }
    return file.isEmpty() ? config::DB_PATH() : file;
}

// Blocks the calling thread until the check's thread returns. Before the first check, or after an
// earlier join, there is nothing joinable and the call does nothing.
void HealthDialog::_join() {
    if (_thread.joinable()) _thread.join();
}

// The view is emptied even when a check is already running; that check then fills it when it
// finishes. The `_running` test also keeps the GUI from blocking in _join() for the length of a
// check.
void HealthDialog::start() {
    groups->clear();
    table->setRowCount(0);
    if (worker && _running) return;
    _running = true;
    lbl->setText(CHECKING_TEXT);

    const QStringList roots = host.settings.get(config::setting::LibraryFolders);

    // The previous check has delivered its result: its thread is at its end.
    _join();
    // The join above must stay ahead of the new thread, because assigning to a std::thread that is
    // still joinable terminates the program.
    worker = std::make_shared<detail::HealthWorker>(_db_file(), roots);
    // The signals are connected before the thread starts, since anything emitted earlier would
    // reach nobody.
    window_guard().connect(worker.get(), &detail::HealthWorker::progress, lbl, "setText", &QLabel::setText);
    window_guard().connect(worker.get(), &detail::HealthWorker::done, this, "show_result",
                           [this](const HealthResult& r) { show_result(r); });
    // The thread holds the worker too: nothing it still emits from is ever freed under it.
    _thread = threads::start_thread(QStringLiteral("health-check"), [w = worker] { w->run(); });
}

QString HealthDialog::_current_path() const {
    const int row = table->currentRow();
    if (row < 0) return QString();
    // Column 2 is "File". Eliding in the middle changes only what is painted, so the item's text
    // is still the whole path.
    const QTableWidgetItem* item = table->item(row, 2);
    return item ? item->text() : QString();
}

// Without a current row this does nothing. On Windows a file that exists is selected in the file
// browser; if it is gone, or on other systems, its folder is opened instead, and the message
// appears only when the folder is missing too.
void HealthDialog::reveal() {
    const QString path = _current_path();
    if (path.isEmpty()) return;
    if (config::IS_WINDOWS && QFileInfo::exists(path)) {
        platform::select_in_file_browser(path);
        return;
    }
    const QString folder = folder_of(path);
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        return;
    }
    QMessageBox::information(this, QStringLiteral("Show in folder"),
                             QStringLiteral("That folder isn't there anymore (the drive may be unplugged)."));
}

void HealthDialog::hideEvent(QHideEvent* e) {
    // The preview is a top-level window without a parent, so it would stay on the screen after the
    // dialog is hidden.
    _pop->hide();
    QDialog::hideEvent(e);
}

}  // namespace velmora::ui::library_tools

#include "moc_health_dialog.cpp"

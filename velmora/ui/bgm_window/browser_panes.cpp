// The music browser's panes: folders and the songs of the chosen folder. Least form until the
// browser's panes are built: a blank folder panel; a songs panel with the search box, the kind
// filter and the "found" line, whose table only counts; a folder jump that lists the folder.

#include "velmora/ui/bgm_window/bgm_window.h"

#include "velmora/base/threads.h"
#include "velmora/ui/bgm_window/palette.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora::ui::bgm_window {

QWidget* BgmWindow::_folders() { return _panel(); }

QWidget* BgmWindow::_songs() {
    QFrame* pane = _panel();
    auto* box = new QVBoxLayout(pane);
    auto* row = new QHBoxLayout;
    search = new QLineEdit;
    search->setPlaceholderText(
        QStringLiteral("🔍 Search this folder + subfolders (typos OK, *.mp4 for a file type)"));
    search->setClearButtonEnabled(true);
    kind = new QComboBox;
    kind->addItem(QStringLiteral("All"), QString());
    kind->addItem(QStringLiteral("🎬 Videos"), QStringLiteral("video"));
    kind->addItem(QStringLiteral("♪ Audio"), QStringLiteral("audio"));
    kind->setToolTip(QStringLiteral("Show everything, only music videos, or only audio"));
    found = new QLabel;
    found->setTextFormat(Qt::PlainText);
    found->setStyleSheet(QStringLiteral("color: %1;").arg(bgm_window::palette().MUTED));
    row->addWidget(search, 1);
    row->addWidget(kind);
    row->addWidget(found);
    box->addLayout(row);
    box->addStretch(1);
    _search_t = new QTimer(this);
    _search_t->setSingleShot(true);
    _search_t->setInterval(250);
    connect(search, &QLineEdit::textChanged, _search_t, [this] { _search_t->start(); });
    connect(_search_t, &QTimer::timeout, this, threads::guard([this](auto&&...) { _apply_search(true); }));
    connect(kind, &QComboBox::currentIndexChanged, this, threads::guard([this](auto&&...) { _apply_search(false); }));
    return pane;
}

void BgmWindow::_goto_folder(const QString& folder) {
    _folder = !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
    _list_folder();
}

void BgmWindow::_on_tagged(int, const QVariant&) {}

void BgmWindow::_show_rows(const Rows& allrows, const Rows& show, const QString& q) {
    if (!found) return;
    const auto n = static_cast<qsizetype>(allrows.size());
    QString text = QString::number(n) + QStringLiteral(" song") + (n == 1 ? QString() : QStringLiteral("s"));
    if (!q.isEmpty()) text += QStringLiteral(" found");
    if (allrows.size() > show.size()) text += QStringLiteral(" (showing %1)").arg(show.size());
    found->setText(text);
}

}  // namespace velmora::ui::bgm_window

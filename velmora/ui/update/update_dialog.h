#pragma once
// The offer of a newer version: what is new, and on request a download on the worker thread
// "update-download" that is verified (its checksum, and off Windows the package's own name,
// architecture and version) before its path is handed back. It never starts the
// installer. A copy that cannot install updates (not run from its package) is offered no
// install: the offer says where the new version is. GUI thread only; the worker reports through a DownloadRelay it shares with the
// dialog, so a dialog closed or destroyed mid-download stops it and drops its result.

#include "velmora/base/json.h"
#include "velmora/ui/update/offer_texts.h"

#include <QDialog>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QCloseEvent;
class QShowEvent;

namespace velmora::ui::dialogs {

// Carries one download's news from the worker thread to the dialog (queued). Lives on the GUI
// thread; the worker holds it until it ends.
class DownloadRelay : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void progress(qint64 done, qint64 total);
    // The verified installer (empty when there is none) and the error text (empty when none).
    void finished(const QString& path, const QString& err);
};

class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    // `feed`: the update feed record (version, notes, and the download of update::FEED_ENTRY);
    // `current`: the running version; `installs`: whether this copy installs updates
    // (update::updates_install_here).
    UpdateDialog(const json::Json& feed, const QString& current, QWidget* parent = nullptr, bool installs = true);
    // Stops a download still running; its result is dropped.
    ~UpdateDialog() override;

    void skip();
private:
    void _later();
    void _install();
    void _on_progress(qint64 done, qint64 total);
public:
    void on_finished(const QString& path, const QString& err);
    // Every way of closing without a choice (Escape, the close button, Cancel) stops a download.
    void reject() override;

    const json::Json feed;
    QString result_action = QStringLiteral("later");  // "later", "skip" or "installed"
    std::optional<QString> path;                        // the verified installer with "installed"
    // The cancel request: set by Remind Me Later, Cancel, Escape and closing; never cleared.
    const std::shared_ptr<std::atomic<bool>> _cancel = std::make_shared<std::atomic<bool>>(false);
    QProgressBar* bar = nullptr;
    QLabel* msg = nullptr;
    QPushButton* btn_skip = nullptr;
    QPushButton* btn_later = nullptr;
    QPushButton* btn_install = nullptr;
    // Where the new version is, for a copy that does not install it (hidden otherwise).
    QLabel* where = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::shared_ptr<DownloadRelay> _relay;
};

}  // namespace velmora::ui::dialogs

#pragma once
// Carries a history import's status texts and its result from the "HistoryImport" worker to
// the host window; both signals are emitted on the main thread.

#include "velmora/history_import/writer.h"

#include <QObject>
#include <QString>

#include <optional>

namespace velmora::ui {

class Bridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void progress(const QString& text);
    // The summary, or none with the error's text when the import failed.
    void done(const std::optional<velmora::history_import::ImportCounts>& summary, const QString& error);
};

}  // namespace velmora::ui

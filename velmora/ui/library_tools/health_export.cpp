// The Library Health Check window's "Export this list...": one group of the last result as CSV.

#include "velmora/backup/history_csv.h"
#include "velmora/base/errors.h"
#include "velmora/platform/files/cache_files.h"
#include "velmora/ui/library_tools/health_dialog.h"

#include <QFileDialog>
#include <QListWidget>
#include <QSaveFile>

namespace velmora::ui::library_tools {

// The whole text is built in memory first, so the file is opened only once every row is ready. An
// empty list still gives a file with the header.
void write_health_csv(const QList<HealthRecord>& records, const QString& path) {
    QByteArray out("\xEF\xBB\xBF", 3);
    auto field = [&out](const QString& v) { out += backup::csv_field(v.toUtf8(), true); };
    out += "Artist,Title,File\r\n";
    for (const HealthRecord& r : records) {
        field(r.artist);
        out += ',';
        field(r.title);
        out += ',';
        field(r.path);
        out += "\r\n";
    }
    QSaveFile file(path);
    // A short write counts as a failure. QSaveFile writes to a temporary file, and leaving before
    // the commit discards it.
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !platform::commit_save_file(file))
        throw OSError(QStringLiteral("Couldn't write %1: %2").arg(path, file.errorString()));
}

// Takes the records from `res`, not from the table, so the table's row cap and sorting don't
// apply. For the group "tiny" the suggested name is "library-check-tiny.csv".
void HealthDialog::export_list() {
    const int row = groups->currentRow();
    if (row < 0 || row >= HEALTH_GROUPS().size()) return;
    const QString key = HEALTH_GROUPS()[row].key;
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export"), QStringLiteral("library-check-") + key + QStringLiteral(".csv"),
        QStringLiteral("CSV (*.csv)"), nullptr, QFileDialog::DontUseNativeDialog);
    // A cancelled file dialog returns an empty path.
    if (path.isEmpty()) return;
    write_health_csv(res.records(key), path);
}

}  // namespace velmora::ui::library_tools

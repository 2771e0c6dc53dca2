// The Library Health Check window's results: the summary, the group list and the chosen
// group's table, and the preview pictures that come back for the table's files.

#include "velmora/ui/library_tools/health_dialog.h"

#include <QBrush>
#include <QColor>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

namespace velmora::ui::library_tools {

void HealthDialog::show_result(const HealthResult& result) {
    _running = false;
    res = result;
    groups->clear();
    table->setRowCount(0);
    if (!isVisible()) host.say(FINISHED_STATUS);
    lbl->setText(summary_text(res));
    if (res.contains(ERROR_KEY)) return;
    for (const HealthGroup& g : HEALTH_GROUPS()) {
        const qsizetype count = res.records(g.key).size();
        auto* item = new QListWidgetItem(group_row_text(g, count));
        if (count == 0) item->setForeground(QBrush(QColor(EMPTY_GROUP_COLOR)));
        groups->addItem(item);
    }
    groups->setCurrentRow(first_group_row(res));
}

void HealthDialog::_show_group(int i) {
    if (i < 0 || i >= HEALTH_GROUPS().size()) return;
    const HealthGroup& g = HEALTH_GROUPS()[i];
    desc->setText(g.description);
    const QList<HealthRecord>& records = res.records(g.key);
    b_move->setEnabled(MOVABLE_GROUPS().contains(g.key) && !records.isEmpty());
    const QList<HealthRecord> rows = shown_rows(records);
    table->setUpdatesEnabled(false);
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const HealthRecord& rec = rows[r];
        table->setItem(r, 0, new QTableWidgetItem(rec.artist));
        table->setItem(r, 1, new QTableWidgetItem(rec.title));
        auto* file = new QTableWidgetItem(rec.path);
        file->setToolTip(plain_tooltip(rec.path));
        table->setItem(r, 2, file);
    }
    table->setUpdatesEnabled(true);
}

void HealthDialog::_got_preview(const QString& path, const QImage& img) {
    _previews.insert(path, img);
    _in_flight.remove(path);
    // A run has come free: the file under the mouse may be waiting for one.
    if (!_hover_path.isEmpty() && !_previews.contains(_hover_path)) _start_preview(_hover_path);
    if (path == _hover_path) _show_preview(path);
}

}  // namespace velmora::ui::library_tools

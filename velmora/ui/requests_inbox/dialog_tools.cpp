// The request selected in the list: its id, selecting one by id, and its row as stored now.

#include "velmora/ui/requests_inbox/requests_dialog.h"

#include <QTableWidget>

namespace velmora::ui::requests_inbox {

// The id travels in the first column's item under Qt::UserRole, so the row number itself never
// identifies a request. currentRow() is -1 without a current row, and a row whose first cell has
// no item also gives none.
std::optional<qint64> RequestsDialog::current_id() const {
    const int row = table->currentRow();
    if (row < 0) return std::nullopt;
    const QTableWidgetItem* item = table->item(row, 0);
    if (!item) return std::nullopt;
    return item->data(Qt::UserRole).toLongLong();
}

// An id that is no longer listed falls through to row 0; an empty table stays without a selection.
void RequestsDialog::select_id(std::optional<qint64> rid) {
    if (rid) {
        for (int r = 0; r < table->rowCount(); ++r) {
            const QTableWidgetItem* item = table->item(r, 0);
            if (item && item->data(Qt::UserRole).toLongLong() == *rid) {
                table->selectRow(r);
                return;
            }
        }
    }
    if (table->rowCount() > 0) table->selectRow(0);
}

std::optional<requests::RequestRow> RequestsDialog::selected_row() const {
    const std::optional<qint64> rid = current_id();
    if (!rid) return std::nullopt;
    return requests::request_row(con, *rid);
}

}  // namespace velmora::ui::requests_inbox

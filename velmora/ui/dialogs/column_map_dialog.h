#pragma once
// Matching the columns of an imported history table (CSV, TXT, TSV) to the history fields,
// over a preview of its first rows. The choices start from a guess; "Import" accepts only a
// choice with a singer column and a title or file column. The caller reads `mapping` after an
// accepted run. GUI thread only.

#include "velmora/history_import/csv.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QStringList>

class QComboBox;
class QTableWidget;

namespace velmora::ui::dialogs {

class ColumnMapDialog : public QDialog {
    Q_OBJECT
public:
    ColumnMapDialog(const QStringList& headers, const QList<QStringList>& rows,
                    const history_import::ColumnMapping& mapping, QWidget* parent = nullptr);

    // Takes the choices; warns and stays open when they are not enough to import.
    void take_choices();

    QMap<QString, QComboBox*> combos;  // one per field
    QTableWidget* preview = nullptr;
    // The guess given; after "Import" every field's chosen column (none for "(not in this file)").
    history_import::ColumnMapping mapping;
};

}  // namespace velmora::ui::dialogs

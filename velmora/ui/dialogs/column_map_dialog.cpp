/*
 * Shows up to eight rows in a preview table above one combo box per history field, then turns the
 * boxes' states back into a mapping. Each box keeps the zero-based column number as item data, and
 * its first entry carries an invalid QVariant for "no column", so a list position is one more than
 * its column. The constructor only reads the guess in `mapping`; take_choices replaces it once the
 * new choice passes mapping_complete, so Cancel leaves the guess unchanged.
 */
#include "velmora/ui/dialogs/column_map_dialog.h"

#include "velmora/base/threads.h"
#include "velmora/ui/dialogs/history_logic.h"
#include "velmora/ui/guard.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora::ui::dialogs {

ColumnMapDialog::ColumnMapDialog(const QStringList& headers, const QList<QStringList>& rows,
                                 const history_import::ColumnMapping& mapping_, QWidget* parent)
    : QDialog(parent), mapping(mapping_) {
    setWindowTitle(QStringLiteral("Match the columns"));
    resize(900, 560);
    auto* lay = new QVBoxLayout(this);
    auto* intro = new QLabel(found_rows_text(rows.size()));
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    lay->addWidget(intro);

    // The explicit qsizetype gives the literal and the list size one type; the result is at most
    // 8, so the cast to int loses nothing.
    const int shown = static_cast<int>(std::min<qsizetype>(8, rows.size()));
    const int cols = static_cast<int>(headers.size());
    preview = new QTableWidget(shown, cols);
    preview->setHorizontalHeaderLabels(headers);
    preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the next control (the arrows move between the rows).
    preview->setTabKeyNavigation(false);
    preview->setAccessibleName(QStringLiteral("The file's first rows"));
    preview->setMaximumHeight(260);
    for (int r = 0; r < shown; ++r) {
        const QStringList& row = rows[r];
        // A row may be shorter or longer than the headers: missing cells stay without an item and
        // surplus cells are not shown.
        for (int c = 0; c < cols && c < row.size(); ++c) preview->setItem(r, c, new QTableWidgetItem(row[c]));
    }
    lay->addWidget(preview);

    auto* form = new QFormLayout;
    for (const QString& field : history_import::FIELDS()) {
        auto* box = new QComboBox;
        box->addItem(QStringLiteral("(not in this file)"), QVariant());
        for (int i = 0; i < cols; ++i) box->addItem(column_choice_text(headers[i], column_sample(rows, i)), i);
        const std::optional<int> guess = mapping.value(field);
        // The added 1 skips the "(not in this file)" entry: a guess of column 2 selects position
        // 3. A missing guess, or one outside 0 to cols - 1, selects position 0.
        box->setCurrentIndex(guess && *guess >= 0 && *guess < cols ? *guess + 1 : 0);
        // take_choices dereferences the box of every field without a null check, so each entry of
        // FIELDS() must be inserted here.
        combos.insert(field, box);
        auto* label = new QLabel(history_import::FIELD_LABELS().value(field) + QLatin1Char(':'));
        label->setTextFormat(Qt::PlainText);
        form->addRow(label, box);
    }
    lay->addLayout(form);
    auto* note = new QLabel(QStringLiteral("No date column? The file's date is used. Key change can be like -2 or +1."));
    note->setTextFormat(Qt::PlainText);
    lay->addWidget(note);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Import"));
    // Ok goes through take_choices and not straight to accept, which is what lets an incomplete
    // choice keep the dialog open.
    window_guard().connect(buttons, &QDialogButtonBox::accepted, this, "take_choices", [this] { take_choices(); });
    window_guard().connect(buttons, &QDialogButtonBox::rejected, this, "reject", &QDialog::reject);
    lay->addWidget(buttons);
}

void ColumnMapDialog::take_choices() {
    history_import::ColumnMapping chosen;
    for (const QString& field : history_import::FIELDS()) {
        const QVariant choice = combos.value(field)->currentData();
        // Validity has to be tested before the number is used, because toInt() on an invalid
        // QVariant gives 0, which is also the number of the first column.
        chosen.insert(field, choice.isValid() ? std::optional<int>(choice.toInt()) : std::nullopt);
    }
    if (!mapping_complete(chosen)) {
        QMessageBox::warning(this, QStringLiteral("Match the columns"),
                             QStringLiteral("Pick the Singer name column and either the Song title or File name column."));
        return;
    }
    mapping = chosen;
    accept();
}

}  // namespace velmora::ui::dialogs

#include "moc_column_map_dialog.cpp"

/*
 * Builds the form for logging a missing song and fills it with what is already known about the
 * request. Both buttons only close the dialog with a result code, so the text stays in the public
 * line edits for the caller to read after it has closed.
 */
#include "velmora/ui/library_tools/add_wanted_dialog.h"

#include "velmora/songbook/wanted.h"
#include "velmora/ui/guard.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::ui::library_tools {

// The widgets made here without a parent get one when their layout is installed under `lay`, so
// the dialog deletes them all.
AddWantedDialog::AddWantedDialog(QWidget* parent, const QString& text, const QString& singer_name)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Song We Didn't Have"));
    setMinimumWidth(420);
    auto* lay = new QVBoxLayout(this);

    auto* note = new QLabel(QStringLiteral("Someone asked for a song that isn't in your library? Log it here. Songs "
                                           "asked for more than once rise to the top of Library \u2192 Songs We "
                                           "Didn't Have."));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setObjectName(QStringLiteral("muted"));
    lay->addWidget(note);

    // The guess also decides where typing starts: with no artist found the cursor goes to Artist,
    // otherwise to Title, even when the title was guessed too.
    const auto [guess_artist, guess_title] = songbook::guess_artist_title(text);
    artist = new QLineEdit(guess_artist);
    title = new QLineEdit(guess_title);
    singer = new QLineEdit(singer_name);
    singer->setPlaceholderText(QStringLiteral("optional"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Artist"), artist);
    form->addRow(QStringLiteral("Title"), title);
    form->addRow(QStringLiteral("Asked by"), singer);
    lay->addLayout(form);

    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setAutoDefault(false);
    window_guard().connect(cancel, &QPushButton::clicked, this, "reject", &QDialog::reject);
    auto* add = new QPushButton(QStringLiteral("Add to the list"));
    // Enter in a text box presses this button, while Cancel gave up auto-default so that it
    // doesn't become the Enter button when it has the focus.
    add->setDefault(true);
    window_guard().connect(add, &QPushButton::clicked, this, "accept", &QDialog::accept);
    row->addWidget(cancel);
    row->addWidget(add);
    lay->addLayout(row);

    (guess_artist.isEmpty() ? artist : title)->setFocus();
}

}  // namespace velmora::ui::library_tools

#include "moc_add_wanted_dialog.cpp"

/*
 * Spin boxes that accept numbers as the host's language writes them, and a dialog built on one.
 * typed_number rewrites the text into the program's form; validate applies it to the text being
 * edited, and valueFromText again to whatever text it is given. The base classes then parse in the
 * program's locale, set by the constructors, so the host's locale serves only for the rewriting.
 */
#include "velmora/ui/widgets/number_box.h"

#include "velmora/base/numbers.h"
#include "velmora/ui/guard.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora::ui {
namespace {

constexpr char32_t ARABIC_DECIMAL_SEPARATOR = U'\u066B';

// `text` in the program's form, with the cursor `pos` moved to the same place in it.
void to_program_form(QString& text, int& pos, const QLocale& host) {
    const QString form = typed_number(text, host);
    if (form == text) return;
    // The part before the cursor is converted by itself because lengths can change: a digit stored
    // in two units becomes one, and a cursor behind it moves from 2 to 1.
    pos = int(typed_number(text.left(pos), host).size());
    text = form;
}

}  // namespace

QString typed_number(const QString& text, const QLocale& host) {
    const QString point = host.decimalPoint();
    const QString minus = host.negativeSign();
    QString out;
    out.reserve(text.size());
    // The index moves on by what was consumed, since a locale's sign may be longer than one unit.
    for (qsizetype i = 0; i < text.size();) {
        const QStringView rest = QStringView(text).mid(i);
        if (point != QLatin1String(".") && !point.isEmpty() && rest.startsWith(point)) {
            out += QLatin1Char('.');
            i += point.size();
            continue;
        }
        if (minus != QLatin1String("-") && !minus.isEmpty() && rest.startsWith(minus)) {
            out += QLatin1Char('-');
            i += minus.size();
            continue;
        }
        char32_t c = text[i].unicode();
        qsizetype units = 1;
        // Digits outside the basic plane are surrogate pairs and must be joined before they can be
        // classified. A lone surrogate passes through unchanged.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        }
        if (c == ARABIC_DECIMAL_SEPARATOR) {
            out += QLatin1Char('.');
        } else if (c >= 0x80 && QChar::category(c) == QChar::Number_DecimalDigit && QChar::digitValue(c) >= 0) {
            out += QLatin1Char(char('0' + QChar::digitValue(c)));
        } else {
            out += QStringView(text).mid(i, units);
        }
        i += units;
    }
    return out;
}

WholeBox::WholeBox(QWidget* parent, const QLocale& host) : QSpinBox(parent), _host(host) {
    setLocale(numbers::program_locale());
}

QValidator::State WholeBox::validate(QString& text, int& pos) const {
    to_program_form(text, pos, _host);
    return QSpinBox::validate(text, pos);
}

int WholeBox::valueFromText(const QString& text) const { return QSpinBox::valueFromText(typed_number(text, _host)); }

DecimalBox::DecimalBox(QWidget* parent, const QLocale& host) : QDoubleSpinBox(parent), _host(host) {
    setLocale(numbers::program_locale());
}

// The text is changed in place, so the editor shows the converted form: with a German host "3,5"
// becomes "3.5" before the base class judges it.
QValidator::State DecimalBox::validate(QString& text, int& pos) const {
    to_program_form(text, pos, _host);
    return QDoubleSpinBox::validate(text, pos);
}

double DecimalBox::valueFromText(const QString& text) const {
    return QDoubleSpinBox::valueFromText(typed_number(text, _host));
}

std::optional<int> ask_whole(QWidget* parent, const QString& title, const QString& label, int value, int lo, int hi) {
    QDialog box(parent);
    box.setWindowTitle(title);
    auto* lay = new QVBoxLayout(&box);
    auto* caption = new QLabel(label);
    // Made without a parent; the layout hands the widgets to the dialog, which deletes them when
    // it leaves scope.
    auto* number = new WholeBox;
    // The range comes before the value, because setValue clamps to the range in force, 0 to 99 by
    // default.
    number->setRange(lo, hi);
    number->setValue(value);
    number->selectAll();
    caption->setBuddy(number);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    window_guard().connect(buttons, &QDialogButtonBox::accepted, &box, "accept", &QDialog::accept);
    window_guard().connect(buttons, &QDialogButtonBox::rejected, &box, "reject", &QDialog::reject);
    lay->addWidget(caption);
    lay->addWidget(number);
    lay->addWidget(buttons);
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    // Takes in typed text that the box has not yet turned into its value.
    number->interpretText();
    return number->value();
}

}  // namespace velmora::ui

#include "moc_number_box.cpp"

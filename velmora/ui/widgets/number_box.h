#pragma once
// The program's number boxes. They show numbers in the program's own form (Latin digits, '.'),
// as every window does, and take what the host types in that form or with the digits and the
// decimal sign of the host's language ("3.5", "۳٫۵" and, in German, "3,5" are all 3.5). A
// character that is part of neither is refused as it is typed, never dropped from the number
// afterwards. GUI thread only.

#include <QDoubleSpinBox>
#include <QLocale>
#include <QSpinBox>
#include <QString>

#include <optional>

namespace velmora::ui {

// `text` in the program's form: digits of any script as 0-9, the host's decimal sign and the
// Arabic one (U+066B) as '.', the host's minus sign as '-'; every other character as it is.
QString typed_number(const QString& text, const QLocale& host);

class WholeBox : public QSpinBox {
    Q_OBJECT
public:
    explicit WholeBox(QWidget* parent = nullptr, const QLocale& host = QLocale::system());

    QValidator::State validate(QString& text, int& pos) const override;

protected:
    int valueFromText(const QString& text) const override;

private:
    QLocale _host;
};

class DecimalBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit DecimalBox(QWidget* parent = nullptr, const QLocale& host = QLocale::system());

    QValidator::State validate(QString& text, int& pos) const override;
    double valueFromText(const QString& text) const override;

private:
    QLocale _host;
};

// A modal box in which the host types a whole number from `lo` to `hi` into a WholeBox (what
// QInputDialog::getInt asks, with the program's box): the number, or nothing when cancelled.
std::optional<int> ask_whole(QWidget* parent, const QString& title, const QString& label, int value, int lo, int hi);

}  // namespace velmora::ui

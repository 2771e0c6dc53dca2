#pragma once
// A row of widgets that goes on in a further line where the row is narrower than its widgets
// together (a large text size in a narrow tab), so that no widget is squeezed below its size.
// One widget may keep to the right end of its line: the room before it stretches. Defined in
// options.cpp, beside the option row that uses it.

#include <QLayout>
#include <QList>

namespace velmora::ui::bgm_window {

class WrapRow : public QLayout {
public:
    explicit WrapRow(int spacing);
    ~WrapRow() override;
    WrapRow(const WrapRow&) = delete;
    WrapRow& operator=(const WrapRow&) = delete;

    // `right`: this widget stands at the right end of its line.
    void add(QWidget* w, bool right = false);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int i) const override;
    QLayoutItem* takeAt(int i) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& r) override;

private:
    // Lays the items out in `r` (moving them when `apply`); returns the height used.
    int _place(const QRect& r, bool apply) const;
    QList<QLayoutItem*> _items;
    QLayoutItem* _right = nullptr;
};

}  // namespace velmora::ui::bgm_window

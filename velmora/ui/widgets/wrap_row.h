#pragma once
// A horizontal row that wraps its blocks onto further lines when it is narrow (the host window's
// control rows and panel headers, the music window's option row), so that a window fits a laptop
// screen at large text sizes.
// GUI thread only.

#include <QLayout>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace velmora::ui {

// A row of blocks (widgets or layouts) that keep their order and never split; when the row is
// narrower than its blocks it wraps them onto further lines, so its least width is its widest
// block, not the sum of them. On each line the free width goes to the stretching blocks
// there; a line without one pushes its free width in front of its first block that keeps right.
class WrapRow : public QLayout {
public:
    enum Flag { Plain = 0, Stretch = 1, KeepRight = 2 };

    explicit WrapRow(int spacing) {
        setSpacing(spacing);
        setContentsMargins(0, 0, 0, 0);
    }
    ~WrapRow() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }

    void add_widget(QWidget* w, int flags = Plain, Qt::Alignment placed = {}) {
        addChildWidget(w);
        auto* item = new QWidgetItem(w);
        item->setAlignment(placed);
        _blocks.push_back({item, flags, nullptr, 0});
        invalidate();
    }
    void add_layout(QLayout* l, int flags = Plain) {
        addChildLayout(l);
        _blocks.push_back({l, flags, nullptr, 0});
        invalidate();
    }
    void add_stretch() {
        _blocks.push_back({new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), Stretch, nullptr, 0});
        invalidate();
    }
    // A stretching block asks for room for `chars` average characters of `font_of` before the
    // blocks after it stay on its line (a song title needs more than its caption's width).
    void want_room(QLayoutItem* item, const QWidget* font_of, int chars) {
        for (Block& b : _blocks)
            if (b.item == item) {
                b.room_font = font_of;
                b.room_chars = chars;
            }
        invalidate();
    }

    void addItem(QLayoutItem* item) override {
        _blocks.push_back({item, Plain, nullptr, 0});
        invalidate();
    }
    int count() const override { return static_cast<int>(_blocks.size()); }
    QLayoutItem* itemAt(int i) const override {
        return i >= 0 && i < count() ? _blocks[static_cast<std::size_t>(i)].item : nullptr;
    }
    QLayoutItem* takeAt(int i) override {
        if (i < 0 || i >= count()) return nullptr;
        QLayoutItem* item = _blocks[static_cast<std::size_t>(i)].item;
        _blocks.erase(_blocks.begin() + i);
        invalidate();
        return item;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        if (_height_for.first != width) _height_for = {width, arrange(QRect(0, 0, width, 0), false)};
        return _height_for.second;
    }
    // The sizes are kept until the layout is invalidated (as a box layout keeps its own): a pass
    // over the window asks for them many times, and a block's change invalidates its layouts.
    void invalidate() override {
        _size_hint.reset();
        _minimum_size.reset();
        _height_for = {-1, 0};
        QLayout::invalidate();
    }
    QSize sizeHint() const override {
        if (!_size_hint) _size_hint = work_out_size_hint();
        return *_size_hint;
    }
    QSize minimumSize() const override {
        if (!_minimum_size) _minimum_size = work_out_minimum_size();
        return *_minimum_size;
    }
    void setGeometry(const QRect& r) override {
        QLayout::setGeometry(r);
        arrange(r, true);
    }

private:
    QSize work_out_size_hint() const {
        int w = 0;
        int h = 0;
        int n = 0;
        for (const Block& b : _blocks) {
            if (b.item->isEmpty()) continue;
            w += wanted_width(b) + (n++ ? spacing() : 0);
            h = std::max(h, b.item->sizeHint().height());
        }
        const QMargins m = contentsMargins();
        return {w + m.left() + m.right(), h + m.top() + m.bottom()};
    }
    QSize work_out_minimum_size() const {
        int w = 0;
        int h = 0;
        for (const Block& b : _blocks) {
            if (b.item->isEmpty()) continue;
            w = std::max(w, b.item->minimumSize().width());
            h = std::max(h, b.item->minimumSize().height());
        }
        const QMargins m = contentsMargins();
        return {w + m.left() + m.right(), h + m.top() + m.bottom()};
    }

    struct Block {
        QLayoutItem* item;
        int flags;
        const QWidget* room_font;
        int room_chars;
    };

    int wanted_width(const Block& b) const {
        int w = b.item->sizeHint().width();
        if (b.room_font) w = std::max(w, b.room_font->fontMetrics().averageCharWidth() * b.room_chars);
        return std::max(w, b.item->minimumSize().width());
    }

    // Lays the blocks out in `r` (when `apply`) and returns the height they take there.
    int arrange(const QRect& r, bool apply) const {
        const QRect area = r.marginsRemoved(contentsMargins());
        const int gap = spacing();
        std::vector<std::vector<const Block*>> lines(1);
        int used = 0;
        for (const Block& b : _blocks) {
            if (b.item->isEmpty()) continue;
            const int w = wanted_width(b);
            if (!lines.back().empty() && used + gap + w > area.width()) {
                lines.emplace_back();
                used = 0;
            }
            used += (lines.back().empty() ? 0 : gap) + w;
            lines.back().push_back(&b);
        }
        int y = area.y();
        for (const auto& line : lines) {
            if (line.empty()) continue;
            int line_h = 0;
            int width_sum = 0;
            int stretching = 0;
            for (const Block* b : line) {
                line_h = std::max(line_h, b->item->sizeHint().height());
                width_sum += b->item->sizeHint().width();
                if (b->flags & Stretch) ++stretching;
            }
            if (apply) {
                const int gaps = gap * static_cast<int>(line.size() - 1);
                int free = std::max(0, area.width() - width_sum - gaps);
                int x = area.x();
                bool pushed = false;
                for (const Block* b : line) {
                    int w = b->item->sizeHint().width();
                    if (b->flags & Stretch) {
                        const int share = free / stretching--;
                        w += share;
                        free -= share;
                    } else if ((b->flags & KeepRight) && !pushed && stretching == 0) {
                        x += free;
                        pushed = true;
                    }
                    // A block alone on a line narrower than it gets the line, down to its least.
                    if (line.size() == 1)
                        w = std::max(b->item->minimumSize().width(), std::min(w, area.width()));
                    b->item->setGeometry(QRect(x, y, w, line_h));
                    x += w + gap;
                }
            }
            y += line_h + gap;
        }
        const int lines_h = y > area.y() ? y - gap - area.y() : 0;
        return lines_h + contentsMargins().top() + contentsMargins().bottom();
    }

    std::vector<Block> _blocks;
    mutable std::optional<QSize> _size_hint;
    mutable std::optional<QSize> _minimum_size;
    mutable std::pair<int, int> _height_for{-1, 0};
};

}  // namespace velmora::ui

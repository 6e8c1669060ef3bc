/*
 * Lays items out in rows that wrap at the given width. arrange() holds the whole algorithm:
 * heightForWidth() runs it without moving anything to learn the height, and setGeometry() runs it
 * again to place the items. Both passes break the lines alike, so the reported height matches the
 * placement. The layout owns the items it holds until takeAt() hands them out.
 */
#include "widget/kit/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace trevalo {

FlowLayout::FlowLayout(QWidget *parent, int spacing, int lineSpacing, Lines lines)
    : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing), lines_(lines)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    items_.append(item);
}

int FlowLayout::count() const
{
    return int(items_.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // value() gives null for an index out of range, which is how callers walking a layout find its
    // end.
    return items_.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    // Null for a bad index also ends the destructor's loop.
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

// Wide enough for the widest single item, since the others can wrap below it.
QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : items_)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One line when there is room for it.
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : items_) {
        const QSize hint = item->sizeHint();
        width += hint.width() + (width > 0 ? spacing_ : 0);
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int lineWidth = std::max(area.width(), 0);
    int y = area.top();
    qsizetype first = 0;
    while (first < items_.size()) {
        // Take items while they fit; a line always holds at least one.
        qsizetype last = first;
        // An item wider than the line is cut down to it, so free space never turns negative.
        int used = std::min(items_[first]->sizeHint().width(), lineWidth);
        while (last + 1 < items_.size()) {
            const int next = std::min(items_[last + 1]->sizeHint().width(), lineWidth);
            // In a width of 100 with spacing 10, two items of 40 use 90; a third would need 140
            // and starts the next line.
            if (used + spacing_ + next > lineWidth)
                break;
            used += spacing_ + next;
            ++last;
        }
        const qsizetype n = last - first + 1;
        const int gaps = int(n - 1);
        const int free = lineWidth - used;
        int lineHeight = 0;
        for (qsizetype i = first; i <= last; ++i)
            lineHeight = std::max(lineHeight, items_[i]->sizeHint().height());
        if (apply) {
            const bool centred = lines_ == Lines::Centred;
            const bool spread = lines_ == Lines::Spread;
            const QWidget *owner = parentWidget();
            const bool mirrored = lines_ == Lines::Leading && (owner ? owner->isRightToLeft() : false);
            int x = area.left() + (centred ? free / 2 : 0);
            for (qsizetype i = first; i <= last; ++i) {
                QLayoutItem *item = items_[i];
                const int width = std::min(item->sizeHint().width(), lineWidth);
                const int height = item->sizeHint().height();
                // Mirrors x within the area. The 1 is there because right() is the last pixel
                // inside: in an area from 0 to 99, an item 30 wide at x 0 goes to 0 + 99 + 1 - 0 -
                // 30 = 70.
                const int left = mirrored ? area.left() + area.right() + 1 - x - width : x;
                item->setGeometry(QRect(left, y + (lineHeight - height) / 2, width, height));
                const int k = int(i - first);
                // The free space spread over the gaps, the remainder from the left.
                const int extra = spread && gaps > 0 ? free / gaps + (k < free % gaps ? 1 : 0) : 0;
                x += width + spacing_ + extra;
            }
        }
        y += lineHeight;
        first = last + 1;
        // Line spacing goes between lines, not after the last one.
        if (first < items_.size())
            y += lineSpacing_;
    }
    return y - area.top() + contentsMargins().top() + contentsMargins().bottom();
}

} // namespace trevalo

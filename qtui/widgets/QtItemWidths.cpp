/*
 * Measures each item's text in the widget's own font and adds a fixed margin to the widest one.
 */
#include "qtui/widgets/QtItemWidths.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QListWidget>

#include <algorithm>

namespace
{
constexpr int kListMargin = 50;
constexpr int kComboMargin = 40;
} // namespace

int WidestListItemWidth(QListWidget* list)
{
    const QFontMetrics metrics(list->font());
    int widest = 0;
    for (int i = 0; i < list->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(list->item(i)->text()));
    return widest + kListMargin;
}

int WidestComboItemWidth(QComboBox* box, int width)
{
    // Replaced before the comparison at the end, so 0 means "at least the current width": a widest
    // text of 100 in a box 120 wide gives 140.
    if (width == 0)
        width = box->width();
    const QFontMetrics metrics(box->font());
    int widest = 0;
    for (int i = 0; i < box->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(box->itemText(i)));
    return std::max(widest + kComboMargin, width);
}

/*
 * Reacts to paint events of the widgets it filters by walking the widget's layout tree and drawing
 * outlines. Nested layouts share their parent widget's coordinates, while child widgets need a
 * shifted origin.
 */
#include "qtui/core/GBQLayoutDebugger.h"

#include <QEvent>
#include <QGridLayout>
#include <QLayout>
#include <QPainter>
#include <QWidget>

GBQLayoutDebugger::GBQLayoutDebugger(QObject* parent) : QObject(parent) {}

bool GBQLayoutDebugger::eventFilter(QObject* object, QEvent* event)
{
    // The base result is passed on, so painting guides does not swallow the event.
    const bool result = QObject::eventFilter(object, event);
    if (event->type() == QEvent::Paint && object->isWidgetType())
        PaintGuides(static_cast<QWidget*>(object));
    return result;
}

void GBQLayoutDebugger::PaintGuides(QWidget* widget)
{
    QPainter painter(widget);
    painter.setPen(Qt::red);
    PaintLayoutItem(painter, widget->layout());
    painter.setPen(Qt::blue);
    // One less than the size, because drawRect puts its far edges at x + width: a 100-pixel widget
    // gets its right line at pixel 99.
    painter.drawRect(0, 0, widget->width() - 1, widget->height() - 1);
}

void GBQLayoutDebugger::PaintLayoutItem(QPainter& painter, QLayoutItem* item)
{
    // Ends the recursion for a widget without a layout.
    if (item == nullptr)
        return;
    if (QLayout* layout = item->layout())
    {
        if (QGridLayout* grid = qobject_cast<QGridLayout*>(layout))
        {
            // Save and restore confine the dotted pen to the grid's cells.
            painter.save();
            QPen pen = painter.pen();
            pen.setStyle(Qt::DotLine);
            painter.setPen(pen);
            for (int row = 0; row < grid->rowCount(); ++row)
            {
                for (int column = 0; column < grid->columnCount(); ++column)
                    painter.drawRect(grid->cellRect(row, column));
            }
            painter.restore();
        }
        for (int i = 0; i < layout->count(); ++i)
            PaintLayoutItem(painter, layout->itemAt(i));
        painter.drawRect(layout->geometry());
    }
    QWidget* widget = item->widget();
    if (widget != nullptr && widget->isVisible())
    {
        painter.save();
        // The child's layout geometry counts from the child's own corner.
        painter.translate(widget->pos());
        PaintLayoutItem(painter, widget->layout());
        painter.setPen(Qt::blue);
        painter.drawRect(0, 0, widget->width() - 1, widget->height() - 1);
        painter.restore();
    }
}

/*
 * Ties the wrapper's life to its child widgets by filtering the events of each one added. Once the
 * wrapper has been closed, the next event of a child that deletes itself on close is enough to
 * schedule the wrapper's own deletion.
 */
#include "qtui/core/GQUIWidgetWrapper.h"

#include <QChildEvent>
#include <QCloseEvent>

GQUIWidgetWrapper::GQUIWidgetWrapper() : QWidget(nullptr, Qt::WindowFlags()) {}

bool GQUIWidgetWrapper::eventFilter(QObject* watched, QEvent* event)
{
    if (mClosed || event->type() == QEvent::Destroy)
    {
        QWidget* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->testAttribute(Qt::WA_DeleteOnClose))
        {
            // Deletion has to wait for the event loop: deleting the wrapper here would also delete
            // the child whose event is being delivered.
            deleteLater();
            widget->removeEventFilter(this);
        }
    }
    return false;
}

void GQUIWidgetWrapper::childEvent(QChildEvent* event)
{
    if (event->type() == QEvent::ChildAdded && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
    QWidget::childEvent(event);
}

void GQUIWidgetWrapper::closeEvent(QCloseEvent* event)
{
    mClosed = true;
    QWidget::closeEvent(event);
}

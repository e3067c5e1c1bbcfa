/*
 * Filters events for signs that fonts, screen or pixel ratio changed and refreshes the affected
 * top-level window from timers, not from within the event. RefreshTopLevelWindows schedules the
 * same work for each visible window, while RefreshWindow does it at once.
 */
#include "qtui/core/ScreenChangeFixer.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QTimer>
#include <QWidget>

namespace
{
// QEvent::DevicePixelRatioChange came with Qt 6.6; the raw number reaches
// the filter on every version that sends it.
constexpr int kDevicePixelRatioChange = 222;
constexpr int kLateRefreshMilliseconds = 30;

// Invalidating drops the size hints the layout has cached; updateGeometry then makes the parent
// layout ask again, and update queues the drawing.
void Refresh(QWidget* widget)
{
    if (QLayout* layout = widget->layout())
        layout->invalidate();
    widget->updateGeometry();
    widget->update();
}
} // namespace

bool ScreenChangeFixer::eventFilter(QObject* object, QEvent* event)
{
    const int type = event->type();
    if (type == QEvent::ApplicationFontChange || type == QEvent::ScreenChangeInternal ||
        type == kDevicePixelRatioChange)
    {
        // Child widgets can receive these events too. They are passed over because refreshing
        // their window reaches them.
        if (object->isWidgetType() && static_cast<QWidget*>(object)->isWindow())
            ScheduleRefresh(static_cast<QWidget*>(object));
    }
    return false;
}

void ScreenChangeFixer::RefreshTopLevelWindows()
{
    for (QWidget* window : QApplication::topLevelWidgets())
    {
        if (window->isVisible())
            ScheduleRefresh(window);
    }
}

void ScreenChangeFixer::RefreshWindow(QWidget* window)
{
    if (window == nullptr)
        return;
    Refresh(window);
    for (QWidget* child : window->findChildren<QWidget*>())
    {
        if (child->isVisible())
            Refresh(child);
    }
    // Unlike update, repaint draws before it returns, so the contents of scroll areas don't wait
    // for a queued paint event.
    for (QAbstractScrollArea* area : window->findChildren<QAbstractScrollArea*>())
    {
        if (QWidget* viewport = area->viewport())
        {
            viewport->update();
            viewport->repaint();
        }
    }
}

// A delay of 0 runs as soon as control is back in the event loop, after the current event has been
// handled; the second pass follows about 30 milliseconds after the call.
void ScreenChangeFixer::ScheduleRefresh(QWidget* window)
{
    // The window is the timers' context: nothing runs once it is gone.
    QTimer::singleShot(0, window, [window] { RefreshWindow(window); });
    QTimer::singleShot(kLateRefreshMilliseconds, window, [window] { RefreshWindow(window); });
}

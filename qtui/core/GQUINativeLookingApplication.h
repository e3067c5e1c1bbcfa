#pragma once

#include <QEvent>
#include <QWidget>

// An application whose widgets are polished into the small control size
// unless they chose a size themselves; tabs and menus keep the normal size.
// The size attributes only have an effect on macOS.
template <class Base> class GQUINativeLookingApplication : public Base
{
public:
    using Base::Base;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::Polish && receiver->isWidgetType())
        {
            QWidget* widget = static_cast<QWidget*>(receiver);
            if (!widget->testAttribute(Qt::WA_MacMiniSize) && !widget->testAttribute(Qt::WA_MacSmallSize) &&
                !widget->testAttribute(Qt::WA_MacNormalSize))
            {
                const bool normal = widget->qt_metacast("QTabWidget") != nullptr ||
                                    widget->qt_metacast("QTabBar") != nullptr ||
                                    widget->qt_metacast("QMenu") != nullptr;
                widget->setAttribute(normal ? Qt::WA_MacNormalSize : Qt::WA_MacSmallSize);
            }
        }
        return Base::notify(receiver, event);
    }
};

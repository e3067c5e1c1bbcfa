/*
 * Keeps one callback for before and one for after a modal window in file-wide variables, and calls
 * them through a shared helper that ignores a null hook or widget.
 */
#include "qtui/about/GabModalHooks.h"

namespace
{

GabModalHook sBeforeModal = nullptr;
GabModalHook sAfterModal = nullptr;

void Call(GabModalHook hook, QWidget* widget)
{
    // The hook is tested before winId(), which would otherwise create a native window for nothing.
    if (hook != nullptr && widget != nullptr)
        hook(widget->winId());
}

} // namespace

void SetBeforeModalHook(GabModalHook hook)
{
    sBeforeModal = hook;
}

void SetAfterModalHook(GabModalHook hook)
{
    sAfterModal = hook;
}

void CallBeforeModalHook(QWidget* widget)
{
    Call(sBeforeModal, widget);
}

void CallAfterModalHook(QWidget* widget)
{
    Call(sAfterModal, widget);
}

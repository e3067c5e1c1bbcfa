#pragma once

// Optional callbacks of the host application around each modal window that
// the About library runs, given the window's native identifier.

#include <QWidget>

using GabModalHook = void (*)(WId);

// Store the callback, replacing the previous one; null clears it.
void SetBeforeModalHook(GabModalHook hook);
void SetAfterModalHook(GabModalHook hook);

// Call the stored callback with the widget's native window identifier
// (created when the widget has none yet); nothing without a callback.
void CallBeforeModalHook(QWidget* widget);
void CallAfterModalHook(QWidget* widget);

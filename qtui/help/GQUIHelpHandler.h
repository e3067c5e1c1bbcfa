#pragma once

#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GHashTable.h"
#include "foundation/core/GReceiver.h"
#include "foundation/core/GTable.h"
#include "foundation/text/GString.h"

class QTextEdit;
class QWidget;

// Short help for the control under the mouse pointer, shown in a text view of
// the same window. A window registers a help area (a widget with its text
// view) and gives its controls help texts; on every slow idle tick the
// listener compares the pointer with the controls. An entered control's text
// goes to the nearest enclosing area and shows there after a delay; leaving
// it brings back the text shown before. GUI thread only.
class GQUIHelpHandlerListener : public GReceiver<GEmptyMessage>
{
public:
    GQUIHelpHandlerListener();
    ~GQUIHelpHandlerListener() override;

    void Receive(int32_t signalID, const GEmptyMessage& message) override;

    // A control keeps the first text it was given.
    void SetHelpText(QWidget* control, const GString& text);
    void RemoveHelpText(QWidget* control);

private:
    GHashTable<QWidget*, GString> mHelpTexts;
    // The registered controls the pointer is inside, in the order entered.
    GTable<QWidget*> mEntered;
};

// The layer's start makes the process-wide listener, its stop deletes it.
void CreateHelpHandler();
void DestroyHelpHandler();
GQUIHelpHandlerListener* GetHelpHandler();

// An area registered again starts afresh. The owner unregisters an area
// before its widget or view goes.
void RegisterHelpArea(QWidget* area, QTextEdit* view);
void UnregisterHelpArea(QWidget* area);

// Nothing while the layer is not started. The owner removes a control's text
// before the control goes.
void SetHelpText(QWidget* control, int stringID);
void SetHelpText(QWidget* control, const GString& text);
void RemoveHelpText(QWidget* control);

// Push a text on the nearest area (shown after the delay, or at once in a
// modal window), and take it off again.
void ShowHelpText(QWidget* control, int stringID);
void ShowHelpText(QWidget* control, const GString& text);
void HideHelpText(QWidget* control);

// The widget itself or its nearest ancestor that is a registered area.
QWidget* FindHelpArea(QWidget* widget);

// Shows a text in the nearest area at once; a text waiting for its delay is
// dropped. The area's stack is not changed.
void SetHelpAreaText(QWidget* widget, int stringID);
void SetHelpAreaText(QWidget* widget, const GString& text);

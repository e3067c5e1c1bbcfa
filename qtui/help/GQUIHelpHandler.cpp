/*
 * Shows the help text of the control under the mouse in the text view of the nearest registered
 * area around it. On each slow idle tick the listener compares the cursor with its controls and
 * calls ShowHelpText or HideHelpText, which change the area's stack of texts and restart its
 * stopwatch. The area then waits in a pending list until a second idle receiver finds its delay
 * over and writes the top text. Controls and areas are kept as raw pointers, so they must be
 * removed here before their widgets are destroyed.
 */
#include "qtui/help/GQUIHelpHandler.h"

#include "qtui/text/QtTextConversions.h"

#include "foundation/core/GFoundationSignals.h"
#include "foundation/core/GStopwatch.h"
#include "foundation/prefs/GStringManager.h"

#include <QCursor>
#include <QRect>
#include <QTextEdit>
#include <QWidget>

namespace
{
struct HelpArea
{
    explicit HelpArea(QTextEdit* view) : mView(view) {}

    // Not owned. A null view is accepted, and the area then shows nothing.
    QTextEdit* mView;
    // The last text is the current one.
    GTable<GString> mStack;
    // Time since the stack last changed.
    GStopwatch mStopwatch;
    // The delay is tested on idle ticks, so a text may appear later than this but not earlier.
    int mDelayMilliseconds = 500;
};

// Calls its callback on the slow idle tick; exists exactly while some area
// waits for its delay.
class GQUIHelpHandlerTimeIdler : private GReceiver<GEmptyMessage>
{
public:
    using Callback = void (*)();

    explicit GQUIHelpHandlerTimeIdler(Callback callback) : mCallback(callback)
    {
        Listen(GFoundationSignals::kSlowIdle);
    }

private:
    void Receive(int32_t signalID, const GEmptyMessage&) override
    {
        if (signalID == GFoundationSignals::kSlowIdle)
            mCallback();
    }

    Callback mCallback;
};

// Process-wide state. The registry owns its areas and outlives the listener.
// None of it is destroyed at exit: the foundation's signals and allocator
// may be gone by then.
GHashTable<QWidget*, HelpArea*>& Areas()
{
    static auto* areas = new GHashTable<QWidget*, HelpArea*>;
    return *areas;
}

GTable<HelpArea*>& Pending()
{
    static auto* pending = new GTable<HelpArea*>;
    return *pending;
}

GQUIHelpHandlerTimeIdler* gTimeIdler = nullptr;
bool gInPendingTick = false;
GQUIHelpHandlerListener* gListener = nullptr;

void ShowInView(HelpArea& area, const GString& text)
{
    if (area.mView != nullptr)
        area.mView->setText(GStringToQString(text));
}

void PendingTick();

void AddPending(HelpArea* area)
{
    // An area is listed at most once, so a single removal in RemovePending is enough to forget it.
    if (Pending().Find(area) >= 0)
        return;
    Pending().Append(area);
    if (gTimeIdler == nullptr)
        gTimeIdler = new GQUIHelpHandlerTimeIdler(&PendingTick);
}

void ReleaseIdlerWhenIdle()
{
    // Inside the idler's own tick the release waits until the tick is done.
    if (Pending().IsEmpty() && !gInPendingTick)
    {
        delete gTimeIdler;
        gTimeIdler = nullptr;
    }
}

void RemovePending(HelpArea* area)
{
    const int index = Pending().Find(area);
    if (index < 0)
        return;
    Pending().Remove(index);
    ReleaseIdlerWhenIdle();
}

void PendingTick()
{
    gInPendingTick = true;
    // Removing an entry moves the next one to the same index, so the index advances only past
    // areas that are still waiting.
    for (int i = 0; i < Pending().GetCount();)
    {
        HelpArea* area = Pending()[i];
        // The stopwatch counts seconds: 0.3 gives 300, below 500, and the area keeps waiting; 0.5
        // gives 500 and the text is shown.
        if (area->mStopwatch.GetElapsedSeconds() * 1000.0 >= area->mDelayMilliseconds)
        {
            area->mStopwatch.Stop();
            if (!area->mStack.IsEmpty())
                ShowInView(*area, area->mStack[area->mStack.GetCount() - 1]);
            Pending().Remove(i);
        }
        else
        {
            ++i;
        }
    }
    // The flag has to be cleared first, or ReleaseIdlerWhenIdle would keep an idler with nothing
    // left to do.
    gInPendingTick = false;
    ReleaseIdlerWhenIdle();
}

HelpArea* FindArea(QWidget* widget)
{
    QWidget* areaWidget = FindHelpArea(widget);
    if (areaWidget == nullptr)
        return nullptr;
    // The table gives a pointer to its stored pointer, or null when the key is absent, hence the
    // two levels.
    HelpArea** area = Areas().FindValue(areaWidget);
    return area != nullptr ? *area : nullptr;
}

QRect GlobalRect(const QWidget* control)
{
    return QRect(control->mapToGlobal(QPoint(0, 0)), control->size());
}
} // namespace

GQUIHelpHandlerListener::GQUIHelpHandlerListener()
{
    Listen(GFoundationSignals::kSlowIdle);
}

GQUIHelpHandlerListener::~GQUIHelpHandlerListener() = default;

void GQUIHelpHandlerListener::Receive(int32_t signalID, const GEmptyMessage&)
{
    if (signalID != GFoundationSignals::kSlowIdle)
        return;
    const QPoint position = QCursor::pos();
    // Controls left behind are handled before new ones. Moving from A to B takes the stack from
    // [a] to empty to [b]; the other way round, b would be pushed and then popped again, leaving
    // a.
    for (int i = 0; i < mEntered.GetCount();)
    {
        QWidget* control = mEntered[i];
        if (GlobalRect(control).contains(position))
        {
            ++i;
            continue;
        }
        mEntered.Remove(i);
        HideHelpText(control);
    }
    for (auto bucket = mHelpTexts.begin(); bucket != mHelpTexts.end(); ++bucket)
    {
        QWidget* control = bucket->GetKey();
        // The search in mEntered lets a control push its text once per visit and not on each tick.
        // Where controls overlap, each one under the cursor is entered.
        if (control->isVisible() && GlobalRect(control).contains(position) && mEntered.Find(control) < 0)
        {
            mEntered.Append(control);
            ShowHelpText(control, bucket->GetValue());
        }
    }
}

void GQUIHelpHandlerListener::SetHelpText(QWidget* control, const GString& text)
{
    // The first text given to a control stays. To change it, RemoveHelpText has to be called
    // before the new one is set.
    if (control != nullptr && !mHelpTexts.Contains(control))
        mHelpTexts.Set(control, text);
}

void GQUIHelpHandlerListener::RemoveHelpText(QWidget* control)
{
    // Receive uses the widgets in both the table and mEntered on each tick, so the control has to
    // leave both.
    mHelpTexts.Remove(control);
    const int index = mEntered.Find(control);
    if (index >= 0)
        mEntered.Remove(index);
}

void CreateHelpHandler()
{
    // A second call keeps the existing listener together with its texts.
    if (gListener == nullptr)
        gListener = new GQUIHelpHandlerListener;
}

void DestroyHelpHandler()
{
    delete gListener;
    gListener = nullptr;
}

GQUIHelpHandlerListener* GetHelpHandler()
{
    return gListener;
}

void RegisterHelpArea(QWidget* area, QTextEdit* view)
{
    if (area == nullptr)
        return;
    // Registering an area again starts afresh: the old stack and any waiting text are discarded.
    UnregisterHelpArea(area);
    Areas().Set(area, new HelpArea(view));
}

void UnregisterHelpArea(QWidget* area)
{
    HelpArea** found = Areas().FindValue(area);
    if (found == nullptr)
        return;
    HelpArea* helpArea = *found;
    // The pending list holds the same pointer, so the area must leave it before being deleted, or
    // the next tick would read freed memory.
    RemovePending(helpArea);
    Areas().Remove(area);
    delete helpArea;
}

void SetHelpText(QWidget* control, int stringID)
{
    SetHelpText(control, GStringManager::GetString(stringID));
}

void SetHelpText(QWidget* control, const GString& text)
{
    // Without a listener the text is dropped, so CreateHelpHandler has to come before the controls
    // are given their texts.
    if (gListener != nullptr)
        gListener->SetHelpText(control, text);
}

void RemoveHelpText(QWidget* control)
{
    if (gListener != nullptr)
        gListener->RemoveHelpText(control);
}

void ShowHelpText(QWidget* control, int stringID)
{
    ShowHelpText(control, GStringManager::GetString(stringID));
}

void ShowHelpText(QWidget* control, const GString& text)
{
    if (control == nullptr)
        return;
    HelpArea* area = FindArea(control);
    if (area == nullptr)
        return;
    QWidget* areaWidget = FindHelpArea(control);
    if (areaWidget->window()->windowModality() == Qt::NonModal)
    {
        // Each new text starts the wait again. Entering one control at 0 and an inner one at 300
        // milliseconds shows the inner text at 800 at the earliest, and the outer one is skipped.
        area->mStopwatch.Restart();
        area->mStack.Append(text);
        AddPending(area);
    }
    else
    {
        // A modal window has no idle ticks to wait for.
        RemovePending(area);
        // On this path the text goes straight to the view and is not put on the stack.
        ShowInView(*area, text);
    }
}

void HideHelpText(QWidget* control)
{
    HelpArea* area = FindArea(control);
    if (area == nullptr)
        return;
    // What is taken off is the top text; the control serves only to find the area. On an empty
    // stack nothing is removed.
    if (!area->mStack.IsEmpty())
        area->mStack.Remove(area->mStack.GetCount() - 1);
    // If an outer text remains, it comes back after a full delay of its own. If none does, waiting
    // ends and the view keeps what it last showed, as nothing here clears it.
    if (!area->mStack.IsEmpty())
    {
        area->mStopwatch.Restart();
        AddPending(area);
    }
    else
    {
        area->mStopwatch.Stop();
        RemovePending(area);
    }
}

QWidget* FindHelpArea(QWidget* widget)
{
    // The search begins with the widget itself and follows QObject parents, so it also passes from
    // a dialog to the area that holds its parent widget.
    for (QObject* object = widget; object != nullptr; object = object->parent())
    {
        QWidget* candidate = qobject_cast<QWidget*>(object);
        if (candidate != nullptr && Areas().Contains(candidate))
            return candidate;
    }
    return nullptr;
}

void SetHelpAreaText(QWidget* widget, int stringID)
{
    SetHelpAreaText(widget, GStringManager::GetString(stringID));
}

void SetHelpAreaText(QWidget* widget, const GString& text)
{
    HelpArea* area = FindArea(widget);
    if (area == nullptr)
        return;
    ShowInView(*area, text);
    // A text still waiting would otherwise replace this one on a later tick. The stack is kept, so
    // the next ShowHelpText or HideHelpText carries on from it.
    RemovePending(area);
}

/*
 * Runs one action at a time on a shared thread and reports its end on the tool's own thread.
 * RunAction connects the signals and starts the thread; the action stores its result in the tool,
 * and the thread's finished signal leads to HandleActionDone, which calls the listeners and then
 * emits ActionDone. The report has no lock, so receivers should read it after ActionDone.
 */
#include "qtui/about/GabtAboutTool.h"

#include "foundation/errors/GException.h"
#include "foundation/system/GflSupportInfo.h"
#include "foundation/text/GString.h"
#include "qtui/about/GabtActionThread.h"
#include "qtui/text/QtTextConversions.h"

#include <algorithm>
#include <exception>

GabtAboutTool::GabtAboutTool(const std::string& dataFolder)
    : mDataFolder(QString::fromUtf8(dataFolder.data(), static_cast<qsizetype>(dataFolder.size())))
{
}

GabtAboutTool::~GabtAboutTool() = default;

bool GabtAboutTool::RunAction(Action action, const QObject* receiver, const char* slot)
{
    GabtActionThread* thread = GabtActionThread::GetInstance();
    if (thread->isRunning())
        return false;
    // Reset only after the running test, as a running action may still set it.
    mChanged = false;
    thread->SetAction(action, this);
    // Connected before the start, so a quick action cannot finish unheard. The connection outlives
    // the run, and the receiver has to remove it.
    if (receiver != nullptr && slot != nullptr)
        connect(this, SIGNAL(ActionDone()), receiver, slot);
    connect(thread, SIGNAL(finished()), this, SLOT(HandleActionDone()));
    thread->start(QThread::InheritPriority);
    return true;
}

bool GabtAboutTool::StartSupportInfoAction(const QObject* receiver, const char* slot)
{
    return RunAction(&GabtAboutTool::GenerateSupportInfo, receiver, slot);
}

void GabtAboutTool::AddChangeListener(ChangeListener listener)
{
    mChangeListeners.push_back(listener);
}

void GabtAboutTool::RemoveChangeListener(ChangeListener listener)
{
    const auto found = std::find(mChangeListeners.begin(), mChangeListeners.end(), listener);
    if (found != mChangeListeners.end())
        mChangeListeners.erase(found);
}

void GabtAboutTool::GenerateSupportInfo(GabtAboutTool* tool)
{
    try
    {
        GString report;
        // Without a provider the untouched string is stored, which still replaces the previous
        // report. SetChanged is not called here, so a support report alone does not run the
        // listeners.
        if (GflSupportInfo* provider = GflSupportInfo::GetInstance())
            provider->GetSupportInfo(report, false);
        tool->SetSupportInfo(GStringToQString(report));
    }
    catch (const std::exception& error)
    {
        tool->SetSupportInfo(QString::fromUtf8(error.what()));
    }
    catch (const GException& error)
    {
        // Else the previous report would be shown as the new one.
        tool->SetSupportInfo(GStringToQString(error.GetMessageText()));
    }
}

void GabtAboutTool::HandleActionDone()
{
    // The thread is shared, so a connection left in place would report another tool's action as
    // this one's, and this tool's next run twice.
    disconnect(GabtActionThread::GetInstance(), SIGNAL(finished()), this, SLOT(HandleActionDone()));
    if (mChanged)
    {
        // A copy: a listener may remove itself.
        const std::vector<ChangeListener> listeners = mChangeListeners;
        for (ChangeListener listener : listeners)
            listener();
    }
    // Sent after the listeners have run, and also when nothing was changed.
    emit ActionDone();
}

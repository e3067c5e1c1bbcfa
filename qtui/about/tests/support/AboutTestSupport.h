#pragma once

// Helpers of the About box tests: a support report held at a gate on the
// action thread (a slow server), a user-message handler that records
// what it was asked, and the application record of the product.

#include "foundation/core/GBuffer.h"
#include "foundation/core/GUserMessage.h"
#include "foundation/files/GPathName.h"
#include "foundation/system/GflApplicationInfo.h"
#include "foundation/system/GflSupportInfo.h"
#include "foundation/text/GString.h"
#include "server/tests/support/Gate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <functional>
#include <string>
#include <vector>

namespace abouttest
{

inline constexpr int kWaitMilliseconds = 30000;

// Runs events until the condition holds; false when the bound passed.
inline bool WaitUntil(const std::function<bool()>& condition, int boundMilliseconds = kWaitMilliseconds)
{
    const QDeadlineTimer deadline(boundMilliseconds);
    while (!condition())
    {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A support report that is counted, then held at the gate (a slow server).
class GatedProvider : public GflSupportInfo
{
public:
    GatedProvider(Gate& gate, Counter& builds, std::string report)
        : mGate(gate), mBuilds(builds), mReport(std::move(report))
    {
    }
    void GetSupportInfo(GString& out, bool) override
    {
        mBuilds.Add();
        mGate.Wait();
        out = GString(mReport.c_str());
    }

private:
    Gate& mGate;
    Counter& mBuilds;
    std::string mReport;
};

// Records the save chooser and the error boxes; chooses the given path.
class RecordingUserMessage : public GUserMessage
{
public:
    bool ChooseSaveFile(const GString& title, const GString& proposedName, const GFileType& kind,
                        const GPathName& startFolder, GPathName& chosen) override;
    void Error(const GString& title, const GString& text) override { mErrors.push_back({title, text}); }

    struct Asked
    {
        GString mTitle;
        GString mProposedName;
        GString mExtension;
        int mTypeID = 0;
    };
    std::vector<Asked> mAsked;
    std::vector<std::pair<GString, GString>> mErrors;
    GPathName mChoice; // empty: cancelled
};

inline void InstallApplicationRecord()
{
    GflApplicationInfo::SetInstance(new GflApplicationInfo(
        GBuffer("Velmora Quarlex Corvane"), GBuffer("Quarlex Corvane"), GBuffer("QuarlexCorvane"),
        GBuffer("com.velmora.quarlexcorvane"), GBuffer("QCV"), 26, 1100, 4, 0, 26110222, 1, GString()));
}

} // namespace abouttest

#include "foundation/files/GFileType.h"

inline bool abouttest::RecordingUserMessage::ChooseSaveFile(const GString& title, const GString& proposedName,
                                                            const GFileType& kind, const GPathName&,
                                                            GPathName& chosen)
{
    mAsked.push_back({title, proposedName, kind.GetExtensionRef(), kind.GetID()});
    if (mChoice.IsEmpty())
        return false;
    chosen = mChoice;
    return true;
}

#include "foundation/startup/GBasicFramework.h"

#include "foundation/core/GAllocator.h"
#include "foundation/core/GAllocatorIdler.h"
#include "foundation/core/GDateTime.h"
#include "foundation/core/GDefaultProgressCenter.h"
#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GFoundationSignals.h"
#include "foundation/core/GIdleTimeManager.h"
#include "foundation/core/GSignal.h"
#include "foundation/core/GUnits.h"
#include "foundation/system/GUserMessageHandler.h"
#include "foundation/errors/GException.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GFileType.h"
#include "foundation/prefs/GLanguageList.h"
#include "foundation/prefs/GPreferences.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/prefs/GTrace.h"
#include "foundation/system/GDumpStream.h"
#include "foundation/text/GBuiltInEncodings.h"
#include "foundation/text/GUnicodeEncoding.h"
#include "foundation/platform/linux/PLinuxPlatform.h"
#include "foundation/platform/linux/PLinuxPlatformEncodingFactory.h"

#include <cstdint>
#include <mutex>

void (*gBasicFrameworkStartStepHookForTesting)(const char* stepName) = nullptr;
void (*gBasicFrameworkStartStepEndHookForTesting)(const char* stepName) = nullptr;
void (*gBasicFrameworkStopStepHookForTesting)(const char* stepName) = nullptr;

namespace
{

// Not recursive: no start or stop step calls Initialize or Terminate.
std::mutex gStartMutex;
int32_t gStartCount = 0;

// The path and extension separator characters.
void StartPlatform()
{
    PLinuxPlatform::Initialize();
}

// The factory counts its starts, so only a start that took place is undone.
bool gPlatformEncodingStarted = false;

void StartPlatformEncoding()
{
    PLinuxPlatformEncodingFactory::StartPlatform();
    gPlatformEncodingStarted = true;
}

void StopPlatformEncoding()
{
    if (!gPlatformEncodingStarted)
        return;
    gPlatformEncodingStarted = false;
    PLinuxPlatformEncodingFactory::StopPlatform();
}

void StartAllocatorIdler()
{
    GAllocatorIdler::SetInstance(new GAllocatorIdler);
}

void StopAllocatorIdler()
{
    GAllocatorIdler::SetInstance(nullptr);
}

// The string manager, the language list and the foundation's built-in
// English tables.
void StartStringManager()
{
    GStringManager::Initialize();
    GLanguageList::SetInstance(new GLanguageList);
    GDateTime::AddBuiltInStrings();
    GUnits::AddBuiltInStrings();
    RegisterFoundationMessages();
    static const GStringTableEntry kLanguageNames[] = {{921032, "English"}, {921033, "English"}};
    GStringManager::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", kLanguageNames, 2, false);
}

void StopStringManager()
{
    GStringManager::Terminate();
}

// The modules' files are written here; a file that cannot be written must
// not keep the rest of the foundation from stopping.
void StopPreferences()
{
    try
    {
        GPreferences::Terminate();
    }
    catch (const GException&)
    {
    }
}

// Its destructor writes the list's cache file.
void StopLanguageList()
{
    GLanguageList::SetInstance(nullptr);
}

void UndoStringManager()
{
    StopLanguageList();
    StopStringManager();
}

void StartProgressCenter()
{
    delete GProgressCenter::SetInstance(new GDefaultProgressCenter);
}

void StopProgressCenter()
{
    delete GProgressCenter::SetInstance(nullptr);
}

// Reads the program's trace settings file when there is one.
void StartTrace()
{
    GTrace::SetInstance(new GTrace);
}

void StopTrace()
{
    GTrace::SetInstance(nullptr);
}

// Commands still queued at stop are deleted without being run.
void StartUserMessageQueue()
{
    GUserMessageHandler::CreateInstance();
}

void StopUserMessageQueue()
{
    GUserMessageHandler::DeleteInstance();
}

void StartIdleTimeManager()
{
    GIdleTimeManager::CreateInstance();
}

void StopIdleTimeManager()
{
    GIdleTimeManager::DeleteInstance();
}

void StartGlyphTables()
{
    GUnicodeEncoding::InitGlyphTables();
}

void StopGlyphTables()
{
    GUnicodeEncoding::FreeGlyphTables();
}

void EmptySignalRegistry()
{
    GSignalBase::DeleteAll();
}

// A step that fails part-way is undone like the steps before it, so every
// undo also takes back a start that did only part of its work (or none).
struct StartStep
{
    const char* mName;
    void (*mStart)();
    void (*mUndo)(); // undoes mStart, also a partial one; may be null
};

// The start sequence, in order. The string manager step also installs the
// language list and registers the built-in English tables.
const StartStep kStartSequence[] = {
    {"platform", &StartPlatform, nullptr},
    {"platform encoding", &StartPlatformEncoding, &StopPlatformEncoding},
    {"glyph-name tables", &StartGlyphTables, &StopGlyphTables},
    {"allocator idler", &StartAllocatorIdler, &StopAllocatorIdler},
    {"built-in encodings", &GBuiltInEncodings::Install, &GBuiltInEncodings::Remove},
    {"progress centre", &StartProgressCenter, &StopProgressCenter},
    {"trace settings", &StartTrace, &StopTrace},
    {"string manager", &StartStringManager, &UndoStringManager},
    {"preference layer", &GPreferences::Initialize, &StopPreferences},
    {"file kinds", &GFileType::RegisterBuiltInTypes, &GFileType::UnregisterAll},
    {"idle-time manager", &StartIdleTimeManager, &StopIdleTimeManager},
    {"user-message queue", &StartUserMessageQueue, &StopUserMessageQueue},
};

// The stop sequence, in order; it is not the mirror image of the start. The
// special folders are forgotten here although no start step fills them.
struct StopStep
{
    const char* mName;
    void (*mStop)();
};

const StopStep kStopSequence[] = {
    {"user-message queue", &StopUserMessageQueue},
    {"preference layer", &StopPreferences},
    {"idle-time manager", &StopIdleTimeManager},
    {"file kinds", &GFileType::UnregisterAll},
    {"special folders", &GFileSystem::ClearSpecialFolders},
    {"allocator idler", &StopAllocatorIdler},
    {"string folder", &GStringManager::ClearStringFolder},
    {"signal registry", &EmptySignalRegistry},
    {"language list", &StopLanguageList},
    {"string manager", &StopStringManager},
    {"trace settings", &StopTrace},
    {"progress centre", &StopProgressCenter},
    {"glyph-name tables", &StopGlyphTables},
    {"built-in encodings", &GBuiltInEncodings::Remove},
    {"platform encoding", &StopPlatformEncoding},
};

void RunStartSequence()
{
    constexpr int stepCount = sizeof(kStartSequence) / sizeof(kStartSequence[0]);
    // The steps that ran, fully or in part.
    int begun = 0;
    try
    {
        for (; begun < stepCount; ++begun)
        {
            const StartStep& step = kStartSequence[begun];
            if (gBasicFrameworkStartStepHookForTesting != nullptr)
                gBasicFrameworkStartStepHookForTesting(step.mName);
            try
            {
                step.mStart();
                if (gBasicFrameworkStartStepEndHookForTesting != nullptr)
                    gBasicFrameworkStartStepEndHookForTesting(step.mName);
            }
            catch (...)
            {
                ++begun;
                throw;
            }
        }
    }
    catch (...)
    {
        // Leave nothing half started: undo what ran, newest first, the failed
        // step too, or the next start would find its part installed and skip
        // it. The original failure is what the caller needs to see.
        while (begun-- > 0)
        {
            try
            {
                if (kStartSequence[begun].mUndo != nullptr)
                    kStartSequence[begun].mUndo();
            }
            catch (...)
            {
            }
        }
        throw;
    }
}

void RunStopSequence()
{
    for (const StopStep& step : kStopSequence)
    {
        if (gBasicFrameworkStopStepHookForTesting != nullptr)
            gBasicFrameworkStopStepHookForTesting(step.mName);
        step.mStop();
    }
}
} // namespace

GBasicFramework::GBasicFramework()
{
    Initialize();
}

GBasicFramework::~GBasicFramework()
{
    Terminate();
}

bool GBasicFramework::Initialize()
{
    std::lock_guard<std::mutex> lock(gStartMutex);
    if (gStartCount++ == 0)
    {
        try
        {
            RunStartSequence();
        }
        catch (...)
        {
            gStartCount = 0;
            throw;
        }
    }
    return true;
}

void GBasicFramework::Terminate()
{
    {
        std::lock_guard<std::mutex> lock(gStartMutex);
        const int32_t before = gStartCount--;
        if (before == 1)
            RunStopSequence();
        if (gStartCount < 0)
            gStartCount = 0;
    }
    GAllocator::GetInstance().ReleaseCached(-1);
}

int GBasicFramework::GetStartCount()
{
    std::lock_guard<std::mutex> lock(gStartMutex);
    return gStartCount;
}

// The idle signals are fired from the run loop's or a Qt timer's callback:
// an exception of a receiver ends here, logged, and the next tick fires
// again.
void GBasicFramework::SendIdleSignal()
{
    try
    {
        GSignal<GEmptyMessage>::GetSignal(GFoundationSignals::kSlowIdle).Send(GEmptyMessage());
    }
    catch (...)
    {
        GDump::LogCurrentException("signal 100");
    }
}

void GBasicFramework::SendFastIdleSignal()
{
    try
    {
        GSignal<GEmptyMessage>::GetSignal(GFoundationSignals::kIdleTick).Send(GEmptyMessage());
    }
    catch (...)
    {
        GDump::LogCurrentException("signal 101");
    }
}

void GBasicFramework::SendUnitsChangedSignal()
{
    GSignal<GEmptyMessage>::GetSignal(GFoundationSignals::kUnitsChanged).Send(GEmptyMessage());
}

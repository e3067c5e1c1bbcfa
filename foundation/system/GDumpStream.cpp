/*
 * Runs the log stream by attaching and detaching its buffer. SetFlag attaches mBuffer when the
 * first output flag goes on and detaches it when the last goes off; without a buffer the stream is
 * in a failed state and insertions do nothing. The settings live in mBuffer and are reached under
 * the stream's mutex, which is recursive because locked methods call one another. LevelScope,
 * TimeStamp and LogCurrentException build on this for single messages.
 */
#include "foundation/system/GDumpStream.h"

#include "foundation/core/GBuffer.h"
#include "foundation/core/GDateTime.h"
#include "foundation/errors/GException.h"
#include "foundation/files/GPathName.h"
#include "foundation/system/GDumpInserters.h"
#include "foundation/text/GString.h"

#include <exception>

namespace GDump
{
GDumpStream gDump;

// The std::ostream base is built before mBuffer exists, so it starts without a buffer.
GDumpStream::GDumpStream() : std::ostream(nullptr), mBuffer(mMutex) {}

GDumpStream::~GDumpStream()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Members are destroyed before the base, so the buffer is detached while it still exists.
    rdbuf(nullptr);
}

void GDumpStream::SetFlag(int32_t flag, bool on)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const int32_t flags = mBuffer.GetOutputFlags();
    if (on)
    {
        // Switching on 4 and then 1 gives 5 with the buffer attached once; switching off 4 leaves
        // 1 and keeps it, and switching off 1 gives 0 and detaches it.
        mBuffer.SetOutputFlags(flags | flag);
        if (rdbuf() == nullptr)
        {
            mBuffer.Discard();
            rdbuf(&mBuffer);
            clear();
        }
    }
    else
    {
        mBuffer.SetOutputFlags(flags & ~flag);
        if (mBuffer.GetOutputFlags() == 0 && rdbuf() != nullptr)
        {
            // Text not yet flushed when the last flag goes off is dropped, not written.
            mBuffer.Discard();
            rdbuf(nullptr);
            clear(); // without a buffer the stream stays failed
        }
    }
}

void GDumpStream::SetStdoutOutput(bool on)
{
    SetFlag(kStdoutOutput, on);
}

void GDumpStream::SetSyslogOutput(bool on)
{
    SetFlag(kSyslogOutput, on);
}

void GDumpStream::SetFileOutput(bool on)
{
    SetFlag(kFileOutput, on);
}

void GDumpStream::SetConsoleOutput(bool on)
{
    SetFlag(kConsoleOutput, on);
}

void GDumpStream::SetClogOutput(bool on)
{
    SetFlag(kClogOutput, on);
}

void GDumpStream::SetDeFlag(bool on)
{
    SetFlag(kDeFlag, on);
}

void GDumpStream::SetSoapFlag(bool on)
{
    SetFlag(kSoapFlag, on);
}

void GDumpStream::SetFilePath(const GPathName& path)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mBuffer.SetFilePath(path);
}

GPathName GDumpStream::GetFilePath()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // The copy for the caller is made while the lock is held.
    return mBuffer.GetFilePath();
}

int32_t GDumpStream::GetOutputFlags()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mBuffer.GetOutputFlags();
}

void GDumpStream::SetDumpLevel(int32_t level)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mBuffer.SetDumpLevel(level);
}

int32_t GDumpStream::GetDumpLevel()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mBuffer.GetDumpLevel();
}

void GDumpStream::SetMessageLevel(int32_t level)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mBuffer.SetMessageLevel(level);
}

int32_t GDumpStream::GetMessageLevel()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mBuffer.GetMessageLevel();
}

bool GDumpStream::IsWriting()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return rdbuf() != nullptr && mBuffer.IsWriting();
}

LevelScope::LevelScope(int32_t level)
{
    // Held across both calls so that no other thread changes the level between reading and setting
    // it. It is released when the constructor ends, so messages of other threads also get this
    // level meanwhile.
    std::lock_guard<std::recursive_mutex> lock(gDump.GetMutex());
    mPrevious = gDump.GetMessageLevel();
    gDump.SetMessageLevel(level);
}

LevelScope::~LevelScope()
{
    // Puts back the value saved at the start, so overlapping scopes must end in reverse order.
    gDump.SetMessageLevel(mPrevious);
}

std::ostream& TimeStamp(std::ostream& stream)
{
    // A manipulator receives the stream as std::ostream, so the cast finds out whether it is a
    // dump stream that can be asked first.
    if (GDumpStream* dump = dynamic_cast<GDumpStream*>(&stream))
    {
        std::lock_guard<std::recursive_mutex> lock(dump->GetMutex());
        if (!dump->IsWriting())
            return stream;
    }
    GBuffer text;
    GDateTime(true).GetPDFDate(text);
    stream.write(text.GetData(), text.GetLength());
    return stream;
}

// Only inside a catch block.
void LogCurrentException(const char* where)
{
    // Level 1 gets through at dump levels of 1 and above; a dump level of 0 suppresses it.
    LevelScope level(1);
    try
    {
        // Rethrows the exception being handled to sort it by type; with none in flight this ends
        // in std::terminate.
        throw;
    }
    catch (const GException& exception)
    {
        gDump << TimeStamp << " " << where << ": exception " << exception.GetMessageID() << ": " << exception
              << std::endl;
    }
    catch (const std::exception& exception)
    {
        gDump << TimeStamp << " " << where << ": " << exception.what() << std::endl;
    }
    catch (...)
    {
        gDump << TimeStamp << " " << where << ": unknown exception" << std::endl;
    }
}
} // namespace GDump

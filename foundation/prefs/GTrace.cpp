/*
 * Decides by category whether a trace message is logged and writes the enabled ones to a log
 * opened on first use. Construction sets defaults, then lets the settings file change them, first
 * the general flags and then the flags of single categories. A message goes from Log through the
 * nesting guard and IsLogEnabled to WriteLine, which gets its stream from GetLogStream. Log also
 * remembers whether its last message was enabled, and LogStreamData relies on that.
 */
#include "foundation/prefs/GTrace.h"

#include "foundation/core/GDateTime.h"
#include "foundation/errors/GException.h"
#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GFileInStream.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GSpecialFolder.h"
#include "foundation/io/GInStream.h"
#include "foundation/io/GMemoryInStream.h"
#include "foundation/io/GOutStream.h"
#include "foundation/platform/linux/PLinuxPlatform.h"
#include "foundation/platform/unix/PUNIXPrivateFile.h"
#include "foundation/platform/unix/PUNIXSystemException.h"
#include "foundation/prefs/GDictBufferReader.h"
#include "foundation/core/GCallbackAssert.h"
#include "foundation/text/GPlatformEncoding.h"

namespace
{
// Owned: SetInstance deletes the instance it replaces.
GTrace* gInstance = nullptr;

// Once the number in GetLogStream has reached this, a failed open is passed to the caller. The
// search past files in use does not stop here.
constexpr int kLastNameNumber = 11;

using Dictionary = GHashTable<GString, GString>;
using SectionList = GHashTable<GBuffer, Dictionary>;

// The whole settings file; false when there is none.
bool ReadWholeFile(const GPathName& path, GBuffer& content)
{
    GExceptionContextScope context(path);
    return PUNIXPrivateFile::ReadAll(path.GetNativeBytes(), content, GFileInStream::kMaxWholeFileSize);
}

// Changes the field only for a recognised value, in either letter case, so the caller must fill in
// the default first. "true" and "1" set it; a missing key, an empty value or "yes" leaves it as it
// was.
void ReadFlag(const Dictionary& section, const char* key, bool& field)
{
    const GString* value = section.FindValue(GString(key));
    if (value == nullptr || value->IsEmpty())
        return;
    GString upper(*value);
    upper.ToUpper();
    if (upper == GString("TRUE") || upper == GString("1"))
        field = true;
    else if (upper == GString("FALSE") || upper == GString("0"))
        field = false;
}

// An empty value keeps the default, so the settings file cannot turn the indent or prefix into
// nothing. The text becomes bytes in the system encoding because the log is written as bytes.
void ReadText(const Dictionary& section, const char* key, GBuffer& field)
{
    const GString* value = section.FindValue(GString(key));
    if (value == nullptr || value->IsEmpty())
        return;
    field = value->GetBytes(GPlatformEncoding::GetSystemEncoding());
}

// "<debug folder>/<executable name without extension><extension>"
GPathName ProgramFile(const char* extension)
{
    const GPathName executable = GFileSystem::GetSpecialFolder(GSpecialFolder::kExecutable);
    GPathName path = GFileSystem::GetDebugFolder();
    path.Append(GPathName(executable.GetNameWithoutExtension() + GString(extension)));
    return path;
}

bool ExistsNoThrow(const GPathName& path)
{
    return PUNIXPrivateFile::Exists(path.GetNativeBytes());
}

// A file that cannot be asked counts as in use: the next name is tried.
bool LockedOrInUseNoThrow(const GPathName& path)
{
    try
    {
        return GFileSystem::IsLockedOrInUse(path);
    }
    catch (const GException&)
    {
        return true;
    }
}

// The trace log: a file kept open and locked for writing until the trace
// settings go, so that another process picks the next numbered name.
class GTraceFileOutStream : public GOutStream
{
public:
    // When this throws, no stream exists, and GetLogStream can go on to another name.
    explicit GTraceFileOutStream(const GPathName& path)
    {
        GExceptionContextScope context(path);
        const GPathName folder = path.GetParent();
        if (!GFileSystem::FolderExistsNoThrow(folder))
            GFileSystem::CreateFolder(folder);
        mFile.OpenLocked(path.GetNativeBytes());
    }

    // A non-zero result of the file's Write is an error number and is thrown; otherwise the full
    // length is reported, never a part.
    int Write(const GBuffer& data) override
    {
        if (const int error = mFile.Write(data.GetData(), static_cast<size_t>(data.GetLength())))
            throw PUNIXSystemException(error);
        return data.GetLength();
    }

private:
    PUNIXPrivateFile mFile;
};

// Raises a nesting counter for its lifetime.
class NestingScope
{
public:
    explicit NestingScope(GTrace& trace) : mTrace(trace), mOutermost(trace.TryEnter()) {}
    // Leaves even when TryEnter returned false, because that call raised the counter too. The
    // GTrace is held by reference and must outlive the scope.
    ~NestingScope() { mTrace.Leave(); }
    bool IsOutermost() const { return mOutermost; }

private:
    GTrace& mTrace;
    bool mOutermost;
};
} // namespace

GTrace::GTrace()
{
    // Must come before ReadSettings, which touches only the fields the file names.
    SetDefaults();
    // The settings are a developer's aid: a program starts without them when
    // they cannot be read.
    try
    {
        ReadSettings(GetDefaultSettingsFile());
    }
    catch (const GException&)
    {
    }
}

GTrace::GTrace(std::unique_ptr<GOutStream> logStream)
{
    SetDefaults();
    // With a stream in place GetLogStream never opens a file, so mLogFile stays empty.
    mLogStream = std::move(logStream);
    try
    {
        ReadSettings(GetDefaultSettingsFile());
    }
    catch (const GException&)
    {
    }
}

GTrace::~GTrace()
{
    delete mAssertHandler;
}

void GTrace::SetDefaults()
{
    mLog = false;
    mLogAssert = false;
    mLogDetail = false;
    mAssertOnLog = false;
    mAssertOnAssert = false;
    mAssertOnDetail = false;
    mAlwaysUseNewFile = false;
    mIndent = GBuffer(" ");
    mPrefix = GBuffer(" *** ");
    mLogLocation = true;
    mLogTime = true;
    mIndentLevel = 0;
    mNesting = 0;
    mLastMessageEnabled = false;
    mAssertHandler = nullptr;
}

GPathName GTrace::GetDefaultSettingsFile()
{
    return ProgramFile(".tpr");
}

GPathName GTrace::GetDefaultLogFile()
{
    return ProgramFile(".tra");
}

void GTrace::ReadSettings(const GPathName& path)
{
    GBuffer content;
    if (!ReadWholeFile(path, content))
        return;
    // Read from the bytes taken through the no-follow open; a damaged file
    // gives the sections read before the damage.
    GMemoryInStream memory(content);
    SectionList sections;
    GDictBufferReader<GString, GString> reader(sections);
    reader.SetBeginMarker(GString("#BEGINPREFS"));
    reader.SetEndMarker(GString("#ENDPREFS"));
    {
        GExceptionContextScope context(path);
        reader.Read(memory, nullptr);
    }

    const GBuffer defaultsName("Defaults");
    // The general flags are read before any category, because they are the starting values for the
    // sections below. The hash table's order therefore does not matter.
    if (const Dictionary* defaults = sections.FindValue(defaultsName))
    {
        ReadFlag(*defaults, "Log", mLog);
        ReadFlag(*defaults, "LogAssert", mLogAssert);
        ReadFlag(*defaults, "LogDetail", mLogDetail);
        ReadFlag(*defaults, "AssertOnLog", mAssertOnLog);
        ReadFlag(*defaults, "AssertOnAssert", mAssertOnAssert);
        ReadFlag(*defaults, "AssertOnDetail", mAssertOnDetail);
        ReadText(*defaults, "Indent", mIndent);
        ReadText(*defaults, "Prefix", mPrefix);
        ReadFlag(*defaults, "LogLocation", mLogLocation);
        ReadFlag(*defaults, "LogTime", mLogTime);
        ReadFlag(*defaults, "AlwaysUseNewFile", mAlwaysUseNewFile);
        // Taken out so that the loop below does not store it as a category; the defaults pointer
        // is not used after this.
        sections.Remove(defaultsName);
    }
    for (const auto& section : sections)
    {
        bool assert;
        // A category's section need name only what differs. With the built-in defaults, "LoadAS"
        // with just Assert=TRUE starts as false and false, and is stored as 0 + 2 = 2.
        bool log = GetDefaultFlags(GetCategoryKind(section.GetKey()), assert);
        ReadFlag(section.GetValue(), "Log", log);
        ReadFlag(section.GetValue(), "Assert", assert);
        mCategories.Set(section.GetKey(), (log ? 1 : 0) + (assert ? 2 : 0));
    }
}

GTrace* GTrace::GetInstance()
{
    return gInstance;
}

void GTrace::SetInstance(GTrace* trace)
{
    // Installing the current instance again must not delete it.
    if (trace == gInstance)
        return;
    GTrace* previous = gInstance;
    // The new pointer is set before the old object is deleted, so code reached from the destructor
    // does not find the dying instance through GetInstance.
    gInstance = trace;
    delete previous;
}

// Looks at the last two bytes only, and case counts: "AssertAS" and "AS" are assert categories,
// "Loadas" is plain, and a name under two bytes is plain.
int GTrace::GetCategoryKind(const GBuffer& name)
{
    const int length = name.GetLength();
    if (length < 2)
        return kPlainCategory;
    const char* last = name.GetData() + length - 2;
    if (last[0] == 'A' && last[1] == 'S')
        return kAssertCategory;
    if (last[0] == 'D' && last[1] == 'E')
        return kDetailCategory;
    return kPlainCategory;
}

// Returns the log flag and gives the assert flag through the reference. Each branch sets it, as
// callers pass an uninitialised variable.
bool GTrace::GetDefaultFlags(int kind, bool& assert) const
{
    switch (kind)
    {
    case kAssertCategory:
        assert = mAssertOnAssert;
        return mLogAssert;
    case kDetailCategory:
        assert = mAssertOnDetail;
        return mLogDetail;
    default:
        assert = mAssertOnLog;
        return mLog;
    }
}

bool GTrace::IsLogEnabled(const GBuffer& category) const
{
    // Stored flags already contain the defaults that applied when the file was read, so they
    // decide alone.
    if (const int32_t* flags = mCategories.FindValue(category))
        return (*flags & 1) != 0;
    bool assert;
    return GetDefaultFlags(GetCategoryKind(category), assert);
}

bool GTrace::IsAssertEnabled(const GBuffer& category) const
{
    if (const int32_t* flags = mCategories.FindValue(category))
        return (*flags & 2) != 0;
    bool assert;
    GetDefaultFlags(GetCategoryKind(category), assert);
    return assert;
}

// Compares the value before the increment. Each call needs its own Leave, also one that returned
// false; otherwise later messages would be dropped.
bool GTrace::TryEnter()
{
    return mNesting++ == 0;
}

void GTrace::Leave()
{
    --mNesting;
}

void GTrace::LeaveInstance()
{
    if (gInstance != nullptr)
        gInstance->Leave();
}

void GTrace::SetAssertHandler(GCallbackAssert* handler)
{
    // Setting the same handler again would otherwise delete it and keep a dangling pointer.
    if (handler == mAssertHandler)
        return;
    delete mAssertHandler;
    mAssertHandler = handler;
}

// The re-entry guard is the installed instance's, so a message that the
// writing of a message causes is dropped. The guard is lowered again on
// every way out, also when the message was dropped or opening the log
// failed, so that later messages are not lost.
void GTrace::Log(const GBuffer& category, const GTraceLocation& location, const GBuffer& message)
{
    NestingScope nesting(gInstance != nullptr ? *gInstance : *this);
    if (!nesting.IsOutermost())
        return;
    // Reached only by an outermost message, so a dropped nested one does not change what
    // LogStreamData sees.
    mLastMessageEnabled = IsLogEnabled(category);
    if (mLastMessageEnabled)
        WriteLine(category, location, message);
}

void GTrace::Log(const GBuffer& category, const GTraceLocation& location, const char* message)
{
    Log(category, location, GBuffer(message));
}

void GTrace::LogAssertion(const char* text, const GTraceLocation& location)
{
    // Without an installed instance the text is dropped. The category ends in "AS", so LogAssert
    // governs it unless it has a section of its own.
    if (gInstance != nullptr)
        gInstance->Log(GBuffer("AssertAS"), location, text);
}

void GTrace::WriteLine(const GBuffer& category, const GTraceLocation& location, const GBuffer& message)
{
    // Fetched first: if the log cannot be opened, nothing of the line is written.
    GOutStream& out = GetLogStream();
    // The line break comes before the line, not after it, so data from LogStreamData follows
    // directly on the message. An indent level of zero or below writes no indent.
    out.Write(GBuffer("\n"));
    for (int32_t level = 0; level < mIndentLevel; ++level)
        out.Write(mIndent);
    out.Write(mPrefix);
    out.Write(category);
    out.Write(GBuffer(" "));
    if (mLogLocation)
    {
        GBuffer where(location.mFile != nullptr ? location.mFile : "");
        const int separator =
            where.FindLastChar(static_cast<char>(PLinuxPlatform::GetPathSeparator()), where.GetLength());
        if (separator >= 0)
            where = where.Mid(separator + 1);
        where += ":";
        where += GBuffer(static_cast<int>(location.mLine));
        if (location.mDetail != nullptr)
        {
            where += "@";
            where += location.mDetail;
        }
        where += " ";
        out.Write(where);
    }
    if (mLogTime)
    {
        GString time;
        GDateTime(true).GetTimeText(time, false, GString());
        GBuffer bytes = time.GetBytes(GPlatformEncoding::GetSystemEncoding());
        bytes += " ";
        out.Write(bytes);
    }
    out.Write(message);
    out.Flush();
}

void GTrace::LogStreamData(const GInStream& stream, int32_t count)
{
    GTrace& guard = gInstance != nullptr ? *gInstance : *this;
    // Must follow Log on the same object: the enabled state is this object's own, while the
    // counter is that of the installed instance, if there is one.
    if (guard.mNesting != 0 || !mLastMessageEnabled)
        return;
    std::unique_ptr<GInStream> clone(stream.Clone());
    if (clone == nullptr)
        return;
    GOutStream& out = GetLogStream();
    GBuffer data;
    while (count > 0)
    {
        // A read may return less than asked, so each pass asks for the rest: for 100 bytes, 60 and
        // then 40. The end of the stream stops the loop early.
        const int got = clone->Read(data, count);
        if (got <= 0)
            break;
        out.Write(data);
        count -= got;
    }
    out.Flush();
}

// An existing log that nobody holds is reused; one that another process
// holds, or any existing one when a new file is asked for, gives way to
// "<name> (n).tra", the first n whose file is free.
GOutStream& GTrace::GetLogStream()
{
    if (mLogStream != nullptr)
        return *mLogStream;
    const GPathName plain = GetDefaultLogFile();
    const GString name = plain.GetNameWithoutExtension();
    // Both values outlive a failed attempt, so a numbered name that could not be opened is not
    // tried again.
    int n = 0;
    bool retry = false;
    for (;;)
    {
        GPathName path = plain;
        // A plain name that does not exist is tried each time, even after a failure. If opening it
        // keeps failing, n runs from 0 to 11 and the twelfth failure is thrown.
        if (ExistsNoThrow(path) && (mAlwaysUseNewFile || retry || LockedOrInUseNoThrow(path)))
        {
            for (;;)
            {
                // Built from the original name each time, so the numbers do not pile up: "demo
                // (0).tra", then "demo (1).tra". A numbered file that exists but is not in use is
                // taken.
                path.SetNameKeepExtension(name + GString(" (") + GString(n) + GString(")"));
                if (!(ExistsNoThrow(path) && LockedOrInUseNoThrow(path)))
                    break;
                ++n;
            }
        }
        try
        {
            // Another process can take the file between the check above and this open; the failure
            // then leads to the next try. mLogStream stays null until an open succeeds.
            mLogStream = std::make_unique<GTraceFileOutStream>(path);
            mLogFile = path;
            return *mLogStream;
        }
        catch (const GException&)
        {
            if (n >= kLastNameNumber)
                throw;
            retry = true;
            ++n;
        }
    }
}

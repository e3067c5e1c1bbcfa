#pragma once

#include "foundation/core/GBuffer.h"
#include "foundation/core/GHashTable.h"
#include "foundation/files/GPathName.h"
#include "foundation/prefs/GTraceLocation.h"
#include "foundation/text/GString.h"

#include <cstdint>
#include <memory>

class GCallbackAssert;
class GInStream;
class GOutStream;

// The developer trace facility: per message category, whether a trace
// message is logged and whether an assertion is wanted, and the trace log
// file the enabled messages go to. The settings come from the program's
// settings file "<executable name>.tpr" in the debug folder, read once when
// the object is made; the log goes to "<executable name>.tra" beside it.
//
// Not synchronised: callers that trace from several threads serialise
// themselves. The nesting counter only keeps a message that is logged while
// a message is being written (on the same thread) from being written.
class GTrace
{
public:
    enum CategoryKind
    {
        kPlainCategory = 0,
        kAssertCategory = 1, // name ends in "AS"
        kDetailCategory = 2, // name ends in "DE"
    };

    // Defaults, then the settings file of the running program when it exists.
    GTrace();
    // The same, writing to the given stream instead of a log file.
    explicit GTrace(std::unique_ptr<GOutStream> logStream);
    ~GTrace();
    GTrace(const GTrace&) = delete;
    GTrace& operator=(const GTrace&) = delete;

    static GTrace* GetInstance();
    // Deletes the installed instance and installs the given one (null
    // removes it).
    static void SetInstance(GTrace* trace);

    bool IsLogEnabled(const GBuffer& category) const;
    bool IsAssertEnabled(const GBuffer& category) const;
    static int GetCategoryKind(const GBuffer& name);

    // Writes one line to the log when the category is enabled. Opening the
    // log file can throw GException.
    void Log(const GBuffer& category, const GTraceLocation& location, const GBuffer& message);
    void Log(const GBuffer& category, const GTraceLocation& location, const char* message);
    // Logs the text in the category "AssertAS" of the installed instance.
    static void LogAssertion(const char* text, const GTraceLocation& location);
    // After an enabled message: up to count bytes of the stream, read from a
    // clone so that the caller's stream keeps its position.
    void LogStreamData(const GInStream& stream, int32_t count);

    // True when the nesting counter was 0; raises it in any case.
    bool TryEnter();
    void Leave();
    // Leave on the installed instance.
    static void LeaveInstance();

    // Owned; the one installed before is deleted.
    void SetAssertHandler(GCallbackAssert* handler);
    GCallbackAssert* GetAssertHandler() const { return mAssertHandler; }

    int32_t GetIndentLevel() const { return mIndentLevel; }
    void SetIndentLevel(int32_t level) { mIndentLevel = level; }
    // The log file, empty when a stream was given.
    const GPathName& GetLogFile() const { return mLogFile; }
    bool IsLogOpen() const { return mLogStream != nullptr; }

    // The settings file and the log file of the running program.
    static GPathName GetDefaultSettingsFile();
    static GPathName GetDefaultLogFile();

private:
    void SetDefaults();
    void ReadSettings(const GPathName& path);
    bool GetDefaultFlags(int kind, bool& assert) const;
    void WriteLine(const GBuffer& category, const GTraceLocation& location, const GBuffer& message);
    GOutStream& GetLogStream();

    std::unique_ptr<GOutStream> mLogStream;
    GHashTable<GBuffer, int32_t> mCategories; // bit 0 log, bit 1 assert
    bool mLog;
    bool mLogAssert;
    bool mLogDetail;
    bool mAssertOnLog;
    bool mAssertOnAssert;
    bool mAssertOnDetail;
    bool mAlwaysUseNewFile;
    GBuffer mIndent;
    GBuffer mPrefix;
    bool mLogLocation;
    bool mLogTime;
    int32_t mIndentLevel;
    int32_t mNesting;
    bool mLastMessageEnabled;
    GCallbackAssert* mAssertHandler;
    GPathName mLogFile;
};

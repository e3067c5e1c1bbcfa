#pragma once

#include "foundation/system/GDump_StreamBuf.h"

#include <cstdint>
#include <mutex>
#include <ostream>

class GPathName;

namespace GDump
{
// The process-wide log stream. Nothing is written until a destination is
// switched on: until then the stream has no buffer, so every insertion fails
// at once, before any formatting. Each insertion into the stream, each flush
// and each switch holds the stream's recursive mutex; a line end (std::endl)
// flushes, and the text between two flushes is one message.
class GDumpStream : public std::ostream
{
public:
    GDumpStream();
    ~GDumpStream() override;

    void SetStdoutOutput(bool on);
    void SetSyslogOutput(bool on);
    void SetFileOutput(bool on);
    void SetConsoleOutput(bool on);
    void SetClogOutput(bool on);
    void SetDeFlag(bool on);
    void SetSoapFlag(bool on);

    // The log file; the file output is switched separately.
    void SetFilePath(const GPathName& path);
    GPathName GetFilePath();

    int32_t GetOutputFlags();
    void SetDumpLevel(int32_t level);
    int32_t GetDumpLevel();
    void SetMessageLevel(int32_t level);
    int32_t GetMessageLevel();
    // Whether a message written now reaches a destination.
    bool IsWriting();

    std::recursive_mutex& GetMutex() { return mMutex; }

private:
    void SetFlag(int32_t flag, bool on);

    std::recursive_mutex mMutex;
    GDump_StreamBuf mBuffer;
};

extern GDumpStream gDump;

// Writes the messages of its lifetime at the given level, then restores the
// level before. The message level is process-wide.
class LevelScope
{
public:
    explicit LevelScope(int32_t level);
    ~LevelScope();
    LevelScope(const LevelScope&) = delete;
    LevelScope& operator=(const LevelScope&) = delete;

private:
    int32_t mPrevious;
};

// Writes the current date and time as PDF date text with the zone offset,
// without a trailing blank, when the dump stream would write the message;
// otherwise nothing (the clock is not read). On another stream it always
// writes.
std::ostream& TimeStamp(std::ostream& stream);

// For catch blocks at the edges where the run loop or a timer calls in:
// logs the exception being handled, with where it was caught, at level 1.
void LogCurrentException(const char* where);

// Each insertion into the dump stream holds its mutex.
template <class T> GDumpStream& operator<<(GDumpStream& stream, const T& value)
{
    std::lock_guard<std::recursive_mutex> lock(stream.GetMutex());
    static_cast<std::ostream&>(stream) << value;
    return stream;
}

inline GDumpStream& operator<<(GDumpStream& stream, std::ostream& (*manipulator)(std::ostream&))
{
    std::lock_guard<std::recursive_mutex> lock(stream.GetMutex());
    manipulator(stream);
    return stream;
}

inline GDumpStream& operator<<(GDumpStream& stream, std::ios_base& (*manipulator)(std::ios_base&))
{
    std::lock_guard<std::recursive_mutex> lock(stream.GetMutex());
    manipulator(stream);
    return stream;
}
} // namespace GDump

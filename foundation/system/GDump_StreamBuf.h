#pragma once

#include "foundation/files/GPathName.h"

#include <cstdint>
#include <mutex>
#include <sstream>
#include <string>

class GEncoding;

namespace GDump
{
// Output flags of the dump stream.
enum : int32_t
{
    kStdoutOutput = 1,
    kSyslogOutput = 2,
    kFileOutput = 4,
    kConsoleOutput = 8, // written to standard output
    kClogOutput = 16,
    kDeFlag = 32,   // no destination
    kSoapFlag = 64, // SOAP communication; no destination
};

// The buffer of the dump stream: on every flush it hands the text gathered
// since the last one to the destinations that are switched on, when the
// dump level admits the current message level, and then forgets it.
class GDump_StreamBuf : public std::stringbuf
{
public:
    explicit GDump_StreamBuf(std::recursive_mutex& mutex);

    int32_t GetOutputFlags() const { return mOutputFlags; }
    void SetOutputFlags(int32_t flags) { mOutputFlags = flags; }
    const GPathName& GetFilePath() const { return mFilePath; }
    void SetFilePath(const GPathName& path);
    GEncoding* GetFileEncoding() const;
    int32_t GetDumpLevel() const { return mDumpLevel; }
    void SetDumpLevel(int32_t level) { mDumpLevel = level; }
    int32_t GetMessageLevel() const { return mMessageLevel; }
    void SetMessageLevel(int32_t level) { mMessageLevel = level; }

    // Whether a message written now reaches a destination.
    bool IsWriting() const { return mOutputFlags != 0 && mDumpLevel >= mMessageLevel; }
    // Drops text not flushed yet.
    void Discard();

protected:
    pos_type seekpos(pos_type position, std::ios_base::openmode mode) override;
    int sync() override;

private:
    void WriteToFile(const std::string& text);

    std::recursive_mutex& mMutex;
    int32_t mOutputFlags;
    GPathName mFilePath;
    GEncoding* mFileEncoding; // null: ASCII
    int32_t mDumpLevel;
    int32_t mMessageLevel;
};
} // namespace GDump

#include "foundation/system/GDump_StreamBuf.h"

#include "foundation/errors/GException.h"
#include "foundation/io/GMemoryOutStream.h"
#include "foundation/io/GText2BinStream.h"
#include "foundation/platform/unix/PUNIXPrivateFile.h"
#include "foundation/platform/unix/PUNIXSystemLog.h"
#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GString.h"

#include <cstdio>
#include <iostream>

namespace GDump
{
namespace
{
void WriteStdout(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace

GDump_StreamBuf::GDump_StreamBuf(std::recursive_mutex& mutex)
    : mMutex(mutex), mOutputFlags(0), mFileEncoding(nullptr), mDumpLevel(3), mMessageLevel(3)
{
}

void GDump_StreamBuf::SetFilePath(const GPathName& path)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mFilePath = path;
}

// Without a chosen encoding the file is written in ASCII. The instance is
// looked up for each message: a restart of the foundation replaces it.
GEncoding* GDump_StreamBuf::GetFileEncoding() const
{
    return mFileEncoding != nullptr ? mFileEncoding : GASCIIEncoding::GetInstance();
}

void GDump_StreamBuf::Discard()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    str(std::string());
}

GDump_StreamBuf::pos_type GDump_StreamBuf::seekpos(pos_type position, std::ios_base::openmode mode)
{
    return seekoff(off_type(position), std::ios_base::beg, mode);
}

int GDump_StreamBuf::sync()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (IsWriting())
    {
        const std::string text = str();
        if (!text.empty())
        {
            if (mOutputFlags & kStdoutOutput)
                WriteStdout(text);
            if (mOutputFlags & kClogOutput)
                std::clog.write(text.data(), static_cast<std::streamsize>(text.size())).flush();
            if (mOutputFlags & kSyslogOutput)
                PUNIXWriteSystemLog(text);
            if (mOutputFlags & kFileOutput)
                WriteToFile(text);
            if (mOutputFlags & kConsoleOutput)
                WriteStdout(text);
        }
    }
    str(std::string());
    return 0;
}

// The file is opened for every message, so another process may read, move
// or delete it at any time. It holds what the program logs, so it is
// created private, and a link in its place is not followed.
void GDump_StreamBuf::WriteToFile(const std::string& text)
{
    if (mFilePath.IsEmpty())
        return;
    GEncoding* encoding = GetFileEncoding();
    if (encoding == nullptr)
        return; // the foundation is not running
    GBuffer bytes;
    try
    {
        GMemoryOutStream memory(bytes);
        GText2BinStream writer(memory, encoding, false);
        writer.WriteString(GString::FromUTF8(text.data(), static_cast<int>(text.size())));
        writer.Flush();
    }
    catch (const GException&)
    {
        return;
    }
    PUNIXPrivateFile file;
    if (file.OpenAppend(mFilePath.GetNativeBytes()))
        file.Write(bytes.GetData(), static_cast<size_t>(bytes.GetLength()));
}
} // namespace GDump

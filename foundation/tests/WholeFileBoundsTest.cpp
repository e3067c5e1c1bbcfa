// Files read as a whole meet special files and endless input: a FIFO or a
// device is refused without waiting, a file larger than the bound (or one that
// grows past it while read) is an error naming it, and a token without an end
// stops the text reader at its own bound.

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/errors/GException.h"
#include "foundation/files/GFileInStream.h"
#include "foundation/io/GBin2TextStream.h"
#include "foundation/io/GBufferedInStreamDecorator.h"
#include "foundation/prefs/GPrefFileModule.h"
#include "foundation/prefs/GStringFileReader.h"
#include "foundation/text/GString.h"
#include "foundation/text/GUTF8Encoding.h"
#include "support/FilesTestSupport.h"

using namespace files_test;

namespace
{

constexpr int kAlarmSeconds = 30;

// The ID of what the action threw, and whether its text names the path.
struct Thrown
{
    int id = 0;
    bool namesPath = false;
};

template <class Action> Thrown Catch(const GPathName& path, Action action)
{
    Thrown result;
    try
    {
        action();
    }
    catch (const GException& e)
    {
        result.id = e.GetMessageID();
        result.namesPath = e.GetMessageWithContextText().Find(path.GetNativePath(), 0) >= 0;
    }
    return result;
}

// Runs the action in a child process that an alarm ends if it blocks; the
// child's code is 0 when the action threw id with the path in its text.
template <class Action> int RefusedInChild(const GPathName& path, int id, Action action)
{
    return RunInChild(
        [&]()
        {
            ::alarm(kAlarmSeconds);
            const Thrown thrown = Catch(path, action);
            if (thrown.id != id)
                return 1;
            return thrown.namesPath ? 0 : 2;
        });
}

// Serves a prefix, then one byte over and over up to a total count, and ends.
class RepeatingInStream : public GInStream
{
public:
    RepeatingInStream(std::string prefix, char byte, long long count)
        : mPrefix(std::move(prefix)), mByte(byte), mCount(count)
    {
    }
    GInStream* Clone() const override { return nullptr; }
    void Rewind() override { mServed = 0; }
    int Read(GBuffer& out, int count) override
    {
        const long long left = mCount - mServed;
        if (left <= 0)
            return -1;
        const int n = static_cast<int>(std::min<long long>(count, left));
        out.SetLength(n);
        char* bytes = out.GetWritableCString();
        for (int i = 0; i < n; ++i)
        {
            const long long at = mServed + i;
            bytes[i] = at < static_cast<long long>(mPrefix.size()) ? mPrefix[static_cast<size_t>(at)] : mByte;
        }
        mServed += n;
        return n;
    }

private:
    std::string mPrefix;
    char mByte;
    long long mCount;
    long long mServed = 0;
};

class WholeFileBoundsTest : public TempFolderTest
{
};

TEST_F(WholeFileBoundsTest, SpecialFilesAreRefusedWithoutWaiting)
{
    const GPathName fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(Native("fifo").c_str(), 0600), 0);
    EXPECT_EQ(RefusedInChild(fifo, 40074, [&] { GFileInStream in(fifo, GFileInStream::kWholeFile); }), 0);
    const GPathName zero = GPathName::FromNativeBytes("/dev/zero");
    EXPECT_EQ(RefusedInChild(zero, 40074, [&] { GFileInStream in(zero, GFileInStream::kWholeFile); }), 0);
    ASSERT_EQ(::mkdir(Native("folder").c_str(), 0700), 0);
    EXPECT_EQ(Catch(Path("folder"), [&] { GFileInStream in(Path("folder"), GFileInStream::kWholeFile); }).id,
              40074);

    // A plain file reads as before, and so does a link to one.
    WriteBytes(Native("plain"), "abc");
    ASSERT_EQ(::symlink(Native("plain").c_str(), Native("link").c_str()), 0);
    GFileInStream in(Path("link"), GFileInStream::kWholeFile);
    GBuffer out;
    EXPECT_EQ(in.Read(out, 10), 3);
}

TEST_F(WholeFileBoundsTest, PreferencesAndStringFilesAtAFIFOFailAtOnce)
{
    const GPathName prefs = Path("App.uprefs");
    ASSERT_EQ(::mkfifo(Native("App.uprefs").c_str(), 0600), 0);
    // The module starts empty at once; reading again names the refusal.
    EXPECT_EQ(RefusedInChild(prefs, 40074,
                             [&]
                             {
                                 GPrefFileModule module(prefs, GUTF8Encoding::GetInstance());
                                 module.Read();
                             }),
              0);
    const GPathName strings = Path("Strings.lng");
    ASSERT_EQ(::symlink("/dev/zero", Native("Strings.lng").c_str()), 0);
    EXPECT_EQ(RefusedInChild(strings, 40074,
                             [&]
                             {
                                 GStringFileReader reader(strings);
                                 reader.Parse();
                             }),
              0);
}

TEST_F(WholeFileBoundsTest, AFileLargerThanTheBoundIsRefused)
{
    const long long bound = GFileInStream::kMaxWholeFileSize;
    WriteBytes(Native("big"), "");
    ASSERT_EQ(::truncate(Native("big").c_str(), bound + 1), 0);
    const Thrown thrown =
        Catch(Path("big"), [&] { GFileInStream in(Path("big"), GFileInStream::kWholeFile); });
    EXPECT_EQ(thrown.id, 40037);
    EXPECT_TRUE(thrown.namesPath);
    // At the bound it opens; a plain stream has no bound.
    ASSERT_EQ(::truncate(Native("big").c_str(), bound), 0);
    EXPECT_NO_THROW(GFileInStream(Path("big"), GFileInStream::kWholeFile));
    ASSERT_EQ(::truncate(Native("big").c_str(), bound + 1), 0);
    EXPECT_NO_THROW(GFileInStream(Path("big")));
}

TEST_F(WholeFileBoundsTest, AFileThatGrowsWhileReadStopsAtTheBound)
{
    WriteBytes(Native("grows"), "start");
    GFileInStream in(Path("grows"), GFileInStream::kWholeFile);
    ASSERT_EQ(::truncate(Native("grows").c_str(), GFileInStream::kMaxWholeFileSize + 4096), 0);
    GBuffer out;
    long long total = 0;
    const Thrown thrown = Catch(Path("grows"),
                                [&]
                                {
                                    int got = 0;
                                    while ((got = in.Read(out, 1 << 20)) > 0)
                                        total += got;
                                });
    EXPECT_EQ(thrown.id, 40037);
    EXPECT_TRUE(thrown.namesPath);
    EXPECT_LE(total, GFileInStream::kMaxWholeFileSize);
}

TEST_F(WholeFileBoundsTest, ATokenWithoutAnEndStopsTheReaderAtItsBound)
{
    const long long endless = GBin2TextStream::kMaxTokenBytes + (1 << 20);
    GString text;
    for (const char byte : {'w', '"'})
    {
        RepeatingInStream source(byte == '"' ? "\"" : "", byte == '"' ? 'q' : byte, endless);
        GBufferedInStreamDecorator buffered(source, 4096);
        GBin2TextStream reader(buffered, GUTF8Encoding::GetInstance());
        int id = 0;
        try
        {
            if (byte == '"')
                reader.ReadQuotedString(text);
            else
                reader.ReadWord(text);
        }
        catch (const GException& e)
        {
            id = e.GetMessageID();
        }
        EXPECT_EQ(id, 40290) << byte;
    }
    {
        RepeatingInStream source("", 'l', endless);
        GBufferedInStreamDecorator buffered(source, 4096);
        GBin2TextStream reader(buffered, GUTF8Encoding::GetInstance());
        EXPECT_THROW(reader.ReadLine(text), GException);
    }
    // Up to the bound a token is read whole.
    RepeatingInStream source("", 'w', 1 << 20);
    GBufferedInStreamDecorator buffered(source, 4096);
    GBin2TextStream reader(buffered, GUTF8Encoding::GetInstance());
    ASSERT_TRUE(reader.ReadWord(text));
    EXPECT_EQ(text.GetBuffer().GetLength(), 1 << 20);
}

} // namespace

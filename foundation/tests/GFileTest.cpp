/*
 * Runs GFile and the file streams on real files in a temporary folder and compares what they
 * report with the bytes found on disk. A typical test writes a file with a raw helper, works on it
 * through the class under test, then reads it back by its native path. The lock tests need a
 * second process: OpenInChild tries a single open from there, while ChildHolder keeps another
 * process's lock in place until the test lets it go. Where a test reads the file back after an
 * inner block, the block is there to close the stream first.
 */
#include <cerrno>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/core/GBuffer.h"
#include "foundation/errors/GException.h"
#include "foundation/files/GFile.h"
#include "foundation/files/GFileInStream.h"
#include "foundation/files/GFileOutStream.h"
#include "foundation/platform/unix/PUNIXSystemException.h"
#include "support/FilesTestSupport.h"
#include "foundation/text/GStdStringBridge.h"

using namespace files_test;

namespace
{

std::string ToString(const GBuffer& inBuffer)
{
    return ToStdString(inBuffer);
}

// Tries to open the file in a child process; 0 when it opened, 1 when a lock
// of this process stood in the way, 2 for any other failure.
int OpenInChild(const GPathName& inPath, int inFlags)
{
    // The value the lambda returns comes back as the result of RunInChild, so an exception has to
    // become a number before it leaves the child.
    return RunInChild(
        [&]()
        {
            try
            {
                GFile file(inPath);
                file.Open(inFlags);
                return 0;
            }
            catch (const PUNIXSystemException& e)
            {
                // A refused record lock may be reported as EAGAIN or as EACCES, so both count as
                // blocked. The conditional applies to the whole "or" expression: ENOENT, for
                // example, gives 2.
                return e.GetErrorNumber() == EAGAIN || e.GetErrorNumber() == EACCES ? 1 : 2;
            }
        });
}

// The fixture gives two forms of the same place: Path for the classes under test and Native for
// the raw helpers and system calls.
class GFileTest : public TempFolderTest
{
};

TEST_F(GFileTest, OutputWithoutTruncationKeepsTheTail)
{
    WriteBytes(Native("ten.bin"), "0123456789");
    {
        // Without truncation the stream starts at byte 0 and overwrites in place: three new bytes
        // replace "012", and the digits 3 to 9 stay.
        GFileOutStream out(Path("ten.bin"), false);
        EXPECT_EQ(out.Write(GBuffer("abc")), 3);
    }
    EXPECT_EQ(ReadFile(Native("ten.bin")), "abc3456789");
    {
        GFileOutStream out(Path("ten.bin"), true);
        out.Write(GBuffer("xyz"));
        EXPECT_EQ(out.GetSize(), 3);
    }
    EXPECT_EQ(ReadFile(Native("ten.bin")), "xyz");
}

TEST_F(GFileTest, SkipToTheSizeAppends)
{
    WriteBytes(Native("log.txt"), "first\n");
    GFileOutStream out(Path("log.txt"), false);
    // Skipping the whole size from position 0 puts the stream at the end, so the next write
    // appends. The sizes add up as 6 + 7 + 6 = 19.
    EXPECT_EQ(out.Skip(out.GetSize()), 6);
    out.Write(GBuffer("second\n"));
    out.Write(GBuffer("third\n"));
    EXPECT_EQ(out.GetSize(), 19);
    // The stream is still open here, so written bytes must reach the file without waiting for a
    // close.
    EXPECT_EQ(ReadFile(Native("log.txt")), "first\nsecond\nthird\n");
    // After Rewind the single byte replaces the "f" at position 0 and the rest stays as it was.
    out.Rewind();
    out.Write(GBuffer("F"));
    EXPECT_EQ(ReadFile(Native("log.txt")), "First\nsecond\nthird\n");
}

TEST_F(GFileTest, CreatingAFileInAMissingFolderCreatesTheFolder)
{
    {
        GFileOutStream out(Path("a/b/c/new.txt"), true);
        out.Write(GBuffer("hello"));
    }
    EXPECT_EQ(ReadFile(Native("a/b/c/new.txt")), "hello");
    // The mask 077 picks the permission bits of group and others. Zero means that only the owner
    // has access, which must hold for the created folders as well as for the file.
    EXPECT_EQ(ModeOf(Native("a/b/c/new.txt")) & 077, 0u);
    EXPECT_EQ(ModeOf(Native("a/b")) & 077, 0u);

    GFile file(Path("d/e/raw.bin"));
    file.Open(GFile::kWrite | GFile::kCreate);
    file.Write(GBuffer("x"));
    file.Close();
    EXPECT_EQ(ReadFile(Native("d/e/raw.bin")), "x");
    EXPECT_EQ(ModeOf(Native("d/e/raw.bin")), 0600u);
}

TEST_F(GFileTest, AMissingFileThrows40074WithThePath)
{
    const GPathName missing = Path("nothing/here.txt");
    try
    {
        GFileInStream in(missing);
        FAIL() << "opened a missing file";
    }
    catch (const PUNIXSystemException& e)
    {
        EXPECT_EQ(e.GetMessageID(), 40074);
        EXPECT_EQ(e.GetErrorNumber(), ENOENT);
        const GString text = e.GetMessageWithContextText();
        // Find gives a non-negative index when the text occurs, so the message must contain the
        // native path.
        EXPECT_GE(text.Find(missing.GetNativePath(), 0), 0);
    }
    GFile closed(missing);
    // Asking a file that was never opened for its size gives -1 and does not throw.
    EXPECT_EQ(closed.GetSize(), -1);
}

TEST_F(GFileTest, AnOutputStreamNeedsAnAbsolutePath)
{
    for (const char* bad : {"", "relative/out.txt"})
    {
        try
        {
            GFileOutStream out{GPathName(bad), true};
            FAIL() << "opened " << bad;
        }
        catch (const GException& e)
        {
            EXPECT_EQ(e.GetMessageID(), 40068) << bad;
        }
    }
    // The relative path would resolve against the working directory, not the temporary folder. Its
    // folder must not appear there, so the path has to be refused before any folder is created.
    EXPECT_FALSE(Exists("relative"));
}

TEST_F(GFileTest, EmptyFileReadsAsEnd)
{
    WriteBytes(Native("empty"), "");
    GFileInStream in(Path("empty"));
    GBuffer out;
    // A stream reports the end as -1, even on the first read of an empty file, whereas GFile::Read
    // reports it as 0.
    EXPECT_EQ(in.Read(out, 10), -1);
    EXPECT_EQ(out.GetLength(), 0);
    EXPECT_EQ(in.GetSize(), 0);
}

TEST_F(GFileTest, ClonesReadIndependently)
{
    WriteBytes(Native("data"), "abcdefghij");
    GFileInStream in(Path("data"));
    GBuffer out;
    ASSERT_EQ(in.Read(out, 3), 3);
    std::unique_ptr<GInStream> clone(in.Clone());
    // The clone starts at the position the original had reached, here 3, and reads bytes 3 to 6.
    // Each read replaces the buffer's content instead of adding to it.
    ASSERT_EQ(clone->Read(out, 4), 4);
    EXPECT_EQ(ToString(out), "defg");
    // The clone's read did not move the original: it goes on from 3 to 5, which leaves 5 of the 10
    // bytes for the long skip.
    ASSERT_EQ(in.Read(out, 2), 2);
    EXPECT_EQ(ToString(out), "de");
    EXPECT_EQ(in.Skip(100), 5);
    EXPECT_EQ(in.Read(out, 1), -1);
    in.Rewind();
    ASSERT_EQ(in.Read(out, 100), 10);
    EXPECT_EQ(ToString(out), "abcdefghij");
}

TEST_F(GFileTest, SkipInAFileCutWhileReadCountsOnlyWhatIsThere)
{
    WriteBytes(Native("cut"), std::string(100, 'x'));
    GFileInStream in(Path("cut"));
    EXPECT_EQ(in.GetSize(), 100);
    GBuffer out;
    ASSERT_EQ(in.Read(out, 20), 20);
    ASSERT_EQ(::truncate(Native("cut").c_str(), 30), 0);
    // The position is 20 and the file now ends at 30, so only 10 bytes can be skipped. Relying on
    // the size of 100 reported earlier would give 50.
    EXPECT_EQ(in.Skip(50), 10);
    EXPECT_EQ(in.GetPosition(), 30);
    EXPECT_EQ(in.Read(out, 10), -1);
    // Cut below the position: nothing is left to skip.
    ASSERT_EQ(::truncate(Native("cut").c_str(), 5), 0);
    // The end is now at 5, behind the position of 30. The difference must not become a negative
    // count or move the position back.
    EXPECT_EQ(in.Skip(50), 0);
    EXPECT_EQ(in.GetPosition(), 30);
}

TEST_F(GFileTest, ClonesReadFromTwoThreadsAtOnce)
{
    std::string content;
    for (int i = 0; i < 20000; ++i)
        content += static_cast<char>('a' + i % 26);
    WriteBytes(Native("big"), content);
    GFileInStream first(Path("big"));
    std::unique_ptr<GInStream> second(first.Clone());
    std::string read1;
    std::string read2;
    // Each thread has its own chunk and its own text, so only the state behind the two streams
    // could be shared. The loop ends on the -1 at the end of the file; 20000 bytes make 2857
    // chunks of 7 and one of 1.
    auto reader = [](GInStream& inStream, std::string& outText)
    {
        GBuffer chunk;
        while (inStream.Read(chunk, 7) > 0)
            outText += ToString(chunk);
    };
    // A thread copies its arguments, so std::ref is needed to pass the streams and texts
    // themselves. The texts may be compared only after both joins.
    std::thread t1(reader, std::ref(static_cast<GInStream&>(first)), std::ref(read1));
    std::thread t2(reader, std::ref(*second), std::ref(read2));
    t1.join();
    t2.join();
    EXPECT_EQ(read1, content);
    EXPECT_EQ(read2, content);
}

TEST_F(GFileTest, OpenRunsOnceAndIgnoresUnknownFlags)
{
    WriteBytes(Native("once"), "12345");
    GFile file(Path("once"));
    file.Open(GFile::kRead | 64);
    GBuffer out;
    EXPECT_EQ(file.Read(out, 2), 2);
    // The file is already open, so this call does nothing: its flags are ignored and the five
    // bytes are not truncated.
    file.Open(GFile::kWrite | GFile::kTruncate);
    EXPECT_EQ(ReadFile(Native("once")), "12345");
    file.Close();
    // Once closed, the object cannot be brought back by another Open on the same path.
    file.Open(GFile::kRead);
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(GFileTest, PositionsAndSizeFollowWrites)
{
    GFile file(Path("pos"));
    file.Open(GFile::kRead | GFile::kWrite | GFile::kCreate);
    EXPECT_EQ(file.GetSize(), 0);
    file.Write(GBuffer("hello world"));
    EXPECT_EQ(file.GetPosition(), 11);
    EXPECT_EQ(file.GetSize(), 11);
    file.SetPosition(6);
    GBuffer out;
    EXPECT_EQ(file.Read(out, 100), 5);
    EXPECT_EQ(ToString(out), "world");
    EXPECT_EQ(file.Read(out, 100), 0);
    // The position is still 11, past the new end, so it has to be set back before the remaining
    // five bytes can be read.
    file.SetSize(5);
    EXPECT_EQ(file.GetSize(), 5);
    file.SetPosition(0);
    EXPECT_EQ(file.Read(out, 100), 5);
    EXPECT_EQ(ToString(out), "hello");
}

TEST_F(GFileTest, DeleteOnCloseRemovesTheFile)
{
    {
        // The second argument asks for removal on close, and the end of the block closes the file.
        GFile file(Path("scratch.tmp"), true);
        file.Open(GFile::kWrite | GFile::kCreate);
        file.Write(GBuffer("x"));
    }
    EXPECT_FALSE(Exists(Native("scratch.tmp")));
}

TEST_F(GFileTest, SetPathReopensTheOtherFile)
{
    WriteBytes(Native("one"), "1111");
    WriteBytes(Native("two"), "2222");
    GFile file(Path("one"));
    file.Open(GFile::kRead);
    GBuffer out;
    file.Read(out, 2);
    file.SetPath(Path("two"));
    // SetPath keeps both the open state and the position. Reading goes on at byte 2 of the other
    // file, so 2 of its 4 bytes are left.
    EXPECT_EQ(file.Read(out, 10), 2);
    EXPECT_EQ(ToString(out), "22");
    EXPECT_EQ(ReadFile(Native("one")), "1111");
}

TEST_F(GFileTest, SharedReadBlocksAWriterOnlyAfterTheFirstWrite)
{
    WriteBytes(Native("shared"), "abc");
    const GPathName path = Path("shared");
    GFile file(path);
    file.Open(GFile::kRead | GFile::kWrite);
    // Deferred: held for reading with a shared lock.
    EXPECT_EQ(OpenInChild(path, 1), 0);
    // The shared lock already keeps writers out before anything is written; what the first write
    // changes is that readers are refused too.
    EXPECT_EQ(OpenInChild(path, 2), 1);
    GBuffer out;
    EXPECT_EQ(file.Read(out, 1), 1);
    // The first write trades the shared lock for an exclusive one. One byte was read before, so
    // "B" lands at position 1.
    file.Write(GBuffer("B"));
    EXPECT_EQ(OpenInChild(path, 1), 1);
    EXPECT_EQ(OpenInChild(path, 2), 1);
    EXPECT_EQ(ReadFile(Native("shared")), "aBc");
    // Back to reading only: readers are welcome again.
    EXPECT_TRUE(file.ReleaseWriteAccess());
    EXPECT_EQ(OpenInChild(path, 1), 0);
    EXPECT_EQ(OpenInChild(path, 2), 1);
    // The write takes write access again by itself and continues at position 2.
    file.Write(GBuffer("C"));
    EXPECT_EQ(ReadFile(Native("shared")), "aBC");
}

TEST_F(GFileTest, AWriteBlockedByAReaderKeepsTheFileReadable)
{
    WriteBytes(Native("busy"), "abcdef");
    const GPathName path = Path("busy");
    GFile file(path);
    file.Open(GFile::kRead | GFile::kWrite);
    ChildHolder child(
        [&](const ChildHolder::Report& report)
        {
            GFile reader(path);
            reader.Open(GFile::kRead);
            report('r');
        });
    // Waiting for the report makes sure that the child holds its shared lock before the parent
    // tries to write.
    ASSERT_EQ(child.Reported(), 'r');
    GBuffer out;
    ASSERT_EQ(file.Read(out, 2), 2);
    // The write needs an exclusive lock, which the child's shared lock refuses. The failure must
    // cost the file neither its position nor its own shared lock.
    EXPECT_THROW(file.Write(GBuffer("X")), PUNIXSystemException);
    // Still open for reading, at the same place, and still shielded from
    // other writers.
    ASSERT_EQ(file.Read(out, 2), 2);
    EXPECT_EQ(ToString(out), "cd");
    EXPECT_EQ(OpenInChild(path, 2), 1);
    child.Release();
    // Once the reader is gone the write goes through.
    file.Write(GBuffer("E"));
    EXPECT_EQ(ReadFile(Native("busy")), "abcdEf");
}

TEST_F(GFileTest, SharedFlagsTakeNoRecordLock)
{
    WriteBytes(Native("free"), "abc");
    const GPathName path = Path("free");
    GFile reader(path);
    reader.Open(GFile::kRead | GFile::kSharedRead);
    EXPECT_EQ(OpenInChild(path, 2), 0);
    GFile writer(Path("free"));
    writer.Open(GFile::kWrite | GFile::kSharedWrite);
    EXPECT_EQ(OpenInChild(path, 1), 0);
    writer.Close();
    reader.Close();

    GFile locked(path);
    locked.Open(GFile::kWrite);
    EXPECT_EQ(OpenInChild(path, 1), 1);
    // The exclusive lock stops only those who ask for a lock. With 16 or 32 added, the child asks
    // for none and gets in.
    EXPECT_EQ(OpenInChild(path, 1 + 16), 0);
    EXPECT_EQ(OpenInChild(path, 2 + 32), 0);
}

TEST_F(GFileTest, TruncationNeverEmptiesAFileLockedElsewhere)
{
    WriteBytes(Native("precious"), "keep me");
    const GPathName path = Path("precious");
    ChildHolder child(
        [&](const ChildHolder::Report& report)
        {
            GFile file(path);
            file.Open(GFile::kRead);
            report('r');
        });
    ASSERT_EQ(child.Reported(), 'r');
    // Truncation has to wait until the lock is granted. Emptying the file as part of opening it
    // would destroy the content even though the open then fails.
    EXPECT_THROW(GFileOutStream(path, true), PUNIXSystemException);
    EXPECT_EQ(ReadFile(Native("precious")), "keep me");
    child.Release();
    // The temporary stream is destroyed at the end of this statement, so the file is closed before
    // it is read back.
    GFileOutStream(path, true).Write(GBuffer("new"));
    EXPECT_EQ(ReadFile(Native("precious")), "new");
}

TEST_F(GFileTest, RangeLocksExcludeOtherProcesses)
{
    WriteBytes(Native("ranges"), "0123456789");
    const GPathName path = Path("ranges");
    GFile file(path);
    // An exclusive range lock needs write access; the shared flags keep the
    // whole-file locks out of the way.
    file.Open(GFile::kRead | GFile::kWrite | GFile::kSharedRead | GFile::kSharedWrite);
    // The range starts at 2 and is 3 long, so it covers bytes 2, 3 and 4. A child's range of bytes
    // 0 and 1 just misses it, while byte 4 is its last.
    file.Lock(2, 3, true);
    auto lockInChild = [&](long long inStart, long long inLength)
    {
        return RunInChild(
            [&]()
            {
                try
                {
                    GFile other(path);
                    other.Open(GFile::kRead | GFile::kWrite | GFile::kSharedRead | GFile::kSharedWrite);
                    other.Lock(inStart, inLength, true);
                    return 0;
                }
                catch (const PUNIXSystemException&)
                {
                    return 1;
                }
            });
    };
    EXPECT_EQ(lockInChild(0, 2), 0);
    EXPECT_EQ(lockInChild(4, 1), 1);
    // Passing false gives the range up altogether: a shared lock left in its place would still
    // refuse the child's exclusive one.
    file.Lock(2, 3, false);
    EXPECT_EQ(lockInChild(4, 1), 0);
}

} // namespace

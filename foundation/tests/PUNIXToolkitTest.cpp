/*
 * Exercises the small POSIX helpers on real pipes and files: retrying interrupted calls, owning a
 * descriptor, writing a whole block, and private log files. Results are checked from outside the
 * helpers, by asking the system whether a descriptor is open, reading files back or trying a lock
 * from a child process. Several steps depend on order, because closing a descriptor ends a
 * reader's loop or gives up a lock.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/core/GBuffer.h"
#include "foundation/platform/unix/PUNIXFileDescriptor.h"
#include "foundation/platform/unix/PUNIXPrivateFile.h"
#include "foundation/platform/unix/PUNIXRetry.h"
#include "foundation/platform/unix/PUNIXSystemException.h"
#include "foundation/platform/unix/PUNIXWriteAll.h"
#include "support/FilesTestSupport.h"

using namespace files_test;

namespace
{

bool IsOpenDescriptor(int descriptor)
{
    // F_GETFD only asks for flags, so the probe changes nothing, and it fails when the number is
    // not open.
    return ::fcntl(descriptor, F_GETFD) != -1;
}

TEST(PUNIXRetryTest, RepeatsOnlyWhileInterrupted)
{
    int calls = 0;
    const auto interruptedTwice = [&calls](int value)
    {
        // Calls 1 and 2 fail with EINTR and call 3 returns the argument, which has to be passed on
        // again at each try.
        if (++calls <= 2)
        {
            errno = EINTR;
            return -1;
        }
        return value;
    };
    EXPECT_EQ(PUNIXRetry(interruptedTwice, 7), 7);
    EXPECT_EQ(calls, 3);

    // Any other failure comes back at once, with its error number.
    calls = 0;
    const auto failing = [&calls]()
    {
        ++calls;
        errno = EBADF;
        return -1;
    };
    EXPECT_EQ(PUNIXRetry(failing), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(calls, 1);
}

TEST(PUNIXFileDescriptorTest, OwnsItsDescriptorUntilReleased)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int readEnd = ends[0];
    const int writeEnd = ends[1];
    {
        PUNIXFileDescriptor owner(readEnd);
        // The move must empty the source, or both destructors would close the same number.
        PUNIXFileDescriptor moved(std::move(owner));
        EXPECT_FALSE(owner.IsValid());
        EXPECT_EQ(moved.Get(), readEnd);
        EXPECT_TRUE(IsOpenDescriptor(readEnd));
    }
    EXPECT_FALSE(IsOpenDescriptor(readEnd));

    PUNIXFileDescriptor owner(writeEnd);
    // Release gives up the descriptor without closing it, so it stays open until Reset hands it
    // back to the owner below.
    EXPECT_EQ(owner.Release(), writeEnd);
    EXPECT_FALSE(owner.IsValid());
    EXPECT_EQ(owner.Close(), 0); // nothing held: nothing to do
    EXPECT_TRUE(IsOpenDescriptor(writeEnd));

    // Reset closes the old descriptor before it takes the new one.
    owner.Reset(writeEnd);
    // dup gives the same pipe end a second number, so the old number can be seen to close while
    // the new one stays open.
    const int copy = ::dup(writeEnd);
    ASSERT_NE(copy, -1);
    owner.Reset(copy);
    EXPECT_FALSE(IsOpenDescriptor(writeEnd));
    EXPECT_EQ(owner.Close(), 0);
    EXPECT_FALSE(IsOpenDescriptor(copy));
}

TEST(PUNIXWriteAllTest, DeliversMoreThanAPipeHoldsInOrder)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    PUNIXFileDescriptor readEnd(ends[0]);
    PUNIXFileDescriptor writeEnd(ends[1]);
    // Several times a pipe's capacity, so the writer blocks and resumes.
    std::string sent(1 << 20, '\0');
    // The pattern repeats every 251 bytes, which does not divide the 4096-byte chunks, so a lost
    // or misplaced chunk shows up in the comparison.
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<char>(i * 7 % 251);

    std::string received;
    // The reader has to run beside the writer: with nobody draining the pipe, PUNIXWriteAll would
    // block for good once it is full.
    std::thread reader(
        [&]()
        {
            char chunk[4096];
            ssize_t got;
            while ((got = ::read(readEnd.Get(), chunk, sizeof(chunk))) > 0)
                received.append(chunk, static_cast<size_t>(got));
        });
    const int error = PUNIXWriteAll(writeEnd.Get(), sent.data(), sent.size());
    // Closing comes before join, because the reader's loop ends only when read returns 0, and that
    // needs the write end closed.
    writeEnd.Close();
    reader.join();
    EXPECT_EQ(error, 0);
    // Compared inside EXPECT_TRUE so that a failure does not print a megabyte of data.
    EXPECT_TRUE(received == sent);

    // A descriptor that cannot be written reports its error number.
    EXPECT_EQ(PUNIXWriteAll(readEnd.Get(), "x", 1), EBADF);
}

class PUNIXPrivateFileTest : public TempFolderTest
{
};

TEST_F(PUNIXPrivateFileTest, UsesOnlyPlainFilesAndNeverFollowsALink)
{
    GBuffer content;
    // A missing file is an ordinary answer, false, while a link or a pipe makes ReadAll throw.
    EXPECT_FALSE(PUNIXPrivateFile::ReadAll(Native("missing.log"), content));
    EXPECT_FALSE(PUNIXPrivateFile::Exists(Native("missing.log")));

    PUNIXPrivateFile log;
    ASSERT_TRUE(log.OpenAppend(Native("dump.log")));
    EXPECT_EQ(log.Write("one\n", 4), 0);
    log.Close();
    // Opening again must keep the first line and add after it.
    ASSERT_TRUE(log.OpenAppend(Native("dump.log")));
    EXPECT_EQ(log.Write("two\n", 4), 0);
    log.Close();
    EXPECT_EQ(ReadFile(Native("dump.log")), "one\ntwo\n");
    EXPECT_EQ(ModeOf(Native("dump.log")), 0600u);
    ASSERT_TRUE(PUNIXPrivateFile::ReadAll(Native("dump.log"), content));
    EXPECT_EQ(std::string(content.GetData(), static_cast<size_t>(content.GetLength())), "one\ntwo\n");

    // A link put in the log's place: nothing is written through it.
    WriteBytes(Native("target.txt"), "keep");
    ASSERT_EQ(::symlink(Native("target.txt").c_str(), Native("link.log").c_str()), 0);
    EXPECT_TRUE(PUNIXPrivateFile::Exists(Native("link.log")));
    // OpenAppend reports refusal by returning false, OpenLocked and ReadAll by throwing.
    EXPECT_FALSE(log.OpenAppend(Native("link.log")));
    EXPECT_THROW(log.OpenLocked(Native("link.log")), PUNIXSystemException);
    EXPECT_THROW(PUNIXPrivateFile::ReadAll(Native("link.log"), content), PUNIXSystemException);
    EXPECT_EQ(ReadFile(Native("target.txt")), "keep");

    // Nor into anything that is not a plain file.
    ASSERT_EQ(::mkfifo(Native("pipe.log").c_str(), 0600), 0);
    EXPECT_FALSE(log.OpenAppend(Native("pipe.log")));
    // After the refused open the object holds no descriptor, so the write fails with EBADF.
    EXPECT_EQ(log.Write("x", 1), EBADF);
    try
    {
        PUNIXPrivateFile::ReadAll(Native("pipe.log"), content);
        FAIL() << "read a pipe as a file";
    }
    catch (const PUNIXSystemException& e)
    {
        EXPECT_EQ(e.GetErrorNumber(), EINVAL);
    }
}

TEST_F(PUNIXPrivateFileTest, ALockedLogIsEmptiedWhenOpened)
{
    WriteBytes(Native("trace.log"), "an earlier run");
    PUNIXPrivateFile log;
    log.OpenLocked(Native("trace.log"));
    EXPECT_EQ(log.Write("new", 3), 0);
    // Another process finds the log locked. Asked before this process opens
    // the file again: closing any descriptor of it drops our lock.
    const std::string path = Native("trace.log");
    // A child does not inherit fcntl locks, so it competes as a separate process. F_SETLK answers
    // at once instead of waiting: 1 means refused, 0 granted and 2 that the file could not be
    // opened. The zeroed start and length cover the whole file.
    EXPECT_EQ(RunInChild(
                  [&]()
                  {
                      const int descriptor = ::open(path.c_str(), O_RDWR);
                      if (descriptor == -1)
                          return 2;
                      struct flock lock = {};
                      lock.l_type = F_WRLCK;
                      lock.l_whence = SEEK_SET;
                      return ::fcntl(descriptor, F_SETLK, &lock) == -1 ? 1 : 0;
                  }),
              1);
    // Reading the file back opens and closes it in this process, so it has to follow the lock
    // check. Nothing of the longer old text is left after "new".
    EXPECT_EQ(ReadFile(Native("trace.log")), "new");
}

} // namespace

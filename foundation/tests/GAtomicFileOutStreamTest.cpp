#include <string>

#include <gtest/gtest.h>

#include "foundation/files/GAtomicFileOutStream.h"
#include "foundation/errors/GException.h"
#include "foundation/files/GFileSystemIterator.h"
#include "support/FilesTestSupport.h"

using namespace files_test;

namespace
{

int CountItems(const GPathName& inFolder)
{
    int count = 0;
    for (GFileSystemIterator it(inFolder, -1, 0); it != GFileSystemIterator::GetEnd(); ++it)
        ++count;
    return count;
}

class GAtomicFileOutStreamTest : public TempFolderTest
{
};

TEST_F(GAtomicFileOutStreamTest, CommitReplacesTheWholeFile)
{
    WriteBytes(Native("conf/settings.cfg"), "old content that is longer");
    {
        GAtomicFileOutStream out(Path("conf/settings.cfg"));
        out.Write(GBuffer("new "));
        // Until the commit the old file is untouched.
        EXPECT_EQ(ReadFile(Native("conf/settings.cfg")), "old content that is longer");
        out.Write(GBuffer("content"));
        out.Commit();
    }
    EXPECT_EQ(ReadFile(Native("conf/settings.cfg")), "new content");
    EXPECT_EQ(CountItems(Path("conf")), 1);
}

TEST_F(GAtomicFileOutStreamTest, WithoutCommitNothingChanges)
{
    WriteBytes(Native("keep.cfg"), "old");
    {
        GAtomicFileOutStream out(Path("keep.cfg"));
        out.Write(GBuffer("half written"));
    }
    EXPECT_EQ(ReadFile(Native("keep.cfg")), "old");
    EXPECT_EQ(CountItems(RootPath()), 1);
}

TEST_F(GAtomicFileOutStreamTest, ModesAreKeptOrPrivate)
{
    WriteBytes(Native("shared.cfg"), "old");
    ::chmod(Native("shared.cfg").c_str(), 0640);
    GAtomicFileOutStream::WriteFile(Path("shared.cfg"), GBuffer("new"));
    EXPECT_EQ(ReadFile(Native("shared.cfg")), "new");
    EXPECT_EQ(ModeOf(Native("shared.cfg")), 0640u);

    GAtomicFileOutStream::WriteFile(Path("fresh/new.cfg"), GBuffer("x"));
    EXPECT_EQ(ReadFile(Native("fresh/new.cfg")), "x");
    EXPECT_EQ(ModeOf(Native("fresh/new.cfg")), 0600u);
    EXPECT_EQ(ModeOf(Native("fresh")) & 077, 0u);
}

TEST_F(GAtomicFileOutStreamTest, WritingAfterCommitIsAnError)
{
    GAtomicFileOutStream out(Path("once.cfg"));
    out.Commit();
    EXPECT_EQ(ReadFile(Native("once.cfg")), "");
    EXPECT_THROW(out.Write(GBuffer("late")), GException);
}

} // namespace

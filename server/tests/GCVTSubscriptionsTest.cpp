/*
 * Checks the pieces beneath subscriptions that need no server layer: the fixed interval and
 * version, which kinds can be subscribed to, and the copying of a file into a stream, which
 * accepts regular files and nothing else.
 */
#include "server/clients/GCVTSubscriptions.h"

#include "foundation/core/GBuffer.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/files/GPathName.h"
#include "foundation/io/GMemoryOutStream.h"
#include "foundation/tests/support/ExceptionTestSupport.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "foundation/tests/support/StringTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

namespace
{
using string_test::FromUtf8;

GPathName Path(const std::string& text)
{
    return GPathName(FromUtf8(text));
}

class GCVTSubscriptionsTest : public FoundationTest
{
protected:
    ScratchFolder mScratch;
};

TEST_F(GCVTSubscriptionsTest, ServiceConstants)
{
    EXPECT_EQ(GetDefaultSyncInterval(), 60u);
    int32_t major = 0;
    int32_t minor = 0;
    GetSyncServiceVersion(major, minor);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 2);
}

TEST_F(GCVTSubscriptionsTest, OnlyPresetKindsAreSubscribable)
{
    for (int code : {2, 5, 29, 30, 31, 32, 33, 34, 35, 41, 42})
        EXPECT_TRUE(IsSupportedFileType(code)) << code;
    for (int code : {-1, 0, 1, 3, 14, 28, 36, 40, 43, 45, 63, 64, 1000})
        EXPECT_FALSE(IsSupportedFileType(code)) << code;
}

TEST_F(GCVTSubscriptionsTest, CopiesARegularFile)
{
    const std::string file = mScratch / "a.val";
    // The explicit length of 10 keeps the embedded zero byte: five characters, the zero, then four
    // more. Built from the bare literal, the string would end after "bytes" and the test would not
    // show that copying ignores zero bytes.
    std::ofstream(file, std::ios::binary) << std::string("bytes\0more", 10);
    GBuffer copied;
    GMemoryOutStream out(copied);
    CopyFileToStream(Path(file), out);
    EXPECT_EQ(std::string(copied.GetData(), copied.GetLength()), std::string("bytes\0more", 10));
}

TEST_F(GCVTSubscriptionsTest, AnythingButARegularFileIsNotFound)
{
    const std::string fifo = mScratch / "pipe.val";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    GBuffer copied;
    GMemoryOutStream out(copied);
    // Nobody ever writes to the FIFO: the copy must not wait for a writer.
    EXPECT_EQ(ThrownMessageID([&] { CopyFileToStream(Path(fifo), out); }), GMessageID::kNotFound);
    EXPECT_EQ(ThrownMessageID([&] { CopyFileToStream(Path(mScratch / "missing.val"), out); }),
              GMessageID::kNotFound);
    // A directory exists and can be opened, so it has to be turned away by its type and not by a
    // failed open.
    EXPECT_EQ(ThrownMessageID([&] { CopyFileToStream(Path(mScratch.Path()), out); }), GMessageID::kNotFound);
    // The three failures share one output stream, and none of them may leave partial data in it.
    EXPECT_EQ(copied.GetLength(), 0);
}
} // namespace

// The platform encoding start and stop as the foundation start runs them.

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "foundation/startup/GBasicFramework.h"
#include "foundation/core/GBuffer.h"
#include "foundation/platform/linux/PLinuxPlatformEncodingFactory.h"
#include "foundation/text/GBufferText.h"
#include "foundation/text/GEncoding.h"
#include "foundation/text/GPlatformEncoding.h"
#include "foundation/text/GPlatformEncodingFactory.h"

namespace
{
// Start and stop act on process-wide state, so the first assertions need a process in which
// nothing has left the foundation started. Each Initialize below is paired with a Terminate, which
// leaves the factory null again at the end.
TEST(PlatformEncodingStartTest, FoundationStartInstallsAndStopRemovesThePlatformObjects)
{
    ASSERT_EQ(GPlatformEncodingFactory::GetInstance(), nullptr);
    ASSERT_EQ(PLinuxPlatformEncodingFactory::GetStartCount(), 0);
    // Lower the soft open-file limit so that the start has something to raise.
    struct rlimit limits;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limits), 0);
    // An unlimited hard limit is skipped here and in the later check. The hard limit must exceed
    // 64 because setrlimit rejects a soft limit above the hard one. Only the soft value changes,
    // so the start can raise it again without privileges.
    if (limits.rlim_max != RLIM_INFINITY && limits.rlim_max > 64)
    {
        struct rlimit lowered = limits;
        lowered.rlim_cur = 64;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    }
    // These values are the reverse of what is expected after the start (CR 0, LF true), so the
    // later checks pass only if the start wrote both.
    SetPlatformLineEnds(1, false);

    GBasicFramework::Initialize();
    GPlatformEncodingFactory* factory = GPlatformEncodingFactory::GetInstance();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(PLinuxPlatformEncodingFactory::GetStartCount(), 1);
    EXPECT_EQ(GetPlatformLineEndCR(), 0);
    EXPECT_TRUE(GetPlatformLineEndLF());
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limits), 0);
    if (limits.rlim_max != RLIM_INFINITY)
    {
        EXPECT_EQ(limits.rlim_cur, limits.rlim_max);
    }
    // The look-up key and the encoding's own name differ: "ShiftJISEncoding" finds the object
    // whose GetName is "MacPlatformEncoding_TextEncoding1".
    GEncoding* sjis = GetEncodingByName(GBuffer("ShiftJISEncoding"));
    ASSERT_NE(sjis, nullptr);
    EXPECT_EQ(sjis, GPlatformEncoding::GetShiftJISEncoding());
    EXPECT_EQ(sjis->GetName(), GBuffer("MacPlatformEncoding_TextEncoding1"));
    EXPECT_EQ(GPlatformEncoding::GetSystemEncoding()->GetName(),
              GBuffer("MacPlatformEncoding_TextEncoding134217984"));

    // A nested start changes nothing.
    GBasicFramework::Initialize();
    EXPECT_EQ(GPlatformEncodingFactory::GetInstance(), factory);
    EXPECT_EQ(PLinuxPlatformEncodingFactory::GetStartCount(), 1);
    // This ends only the nested start, so the factory must survive it; the next Terminate is the
    // one that removes it.
    GBasicFramework::Terminate();
    EXPECT_EQ(GPlatformEncodingFactory::GetInstance(), factory);

    GBasicFramework::Terminate();
    EXPECT_EQ(GPlatformEncodingFactory::GetInstance(), nullptr);
    EXPECT_EQ(PLinuxPlatformEncodingFactory::GetStartCount(), 0);
    EXPECT_EQ(GetEncodingByName(GBuffer("UTF8Encoding")), nullptr);
    EXPECT_EQ(GetEncodingByName(GBuffer("ShiftJISEncoding")), nullptr);

    // A stop without a start leaves the count at 0; a new start builds anew.
    PLinuxPlatformEncodingFactory::StopPlatform();
    EXPECT_EQ(PLinuxPlatformEncodingFactory::GetStartCount(), 0);
    GBasicFramework::Initialize();
    EXPECT_NE(GPlatformEncodingFactory::GetInstance(), nullptr);
    EXPECT_NE(GetEncodingByName(GBuffer("ShiftJISEncoding")), nullptr);
    GBasicFramework::Terminate();
    EXPECT_EQ(GPlatformEncodingFactory::GetInstance(), nullptr);
}
} // namespace

// Foundation start builds the glyph tables and installs the built-in
// encodings; stop removes them; a failed start leaves none behind.

#include <cstring>

#include <gtest/gtest.h>

#include "foundation/startup/GBasicFramework.h"
#include "foundation/core/GBuffer.h"
#include "foundation/core/GCharCode.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GEncoding.h"
#include "foundation/text/GMacExpertEncoding.h"
#include "foundation/text/GMacRomanEncoding.h"
#include "foundation/text/GPDFDocEncoding.h"
#include "foundation/text/GStandardEncoding.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GUnicodeEncoding.h"
#include "foundation/text/GWinAnsiEncoding.h"
#include "support/FrameworkStartTestSupport.h"

namespace
{
// Each comparison adds 0 or 1, so 8 means that the full set is installed and 0 that none is left.
int InstalledCount()
{
    return (GASCIIEncoding::GetInstance() != nullptr) + (GMacRomanEncoding::GetInstance() != nullptr) +
           (GPDFDocEncoding::GetInstance() != nullptr) + (GUnicodeEncoding::GetInstance() != nullptr) +
           (GMacExpertEncoding::GetInstance() != nullptr) + (GStandardEncoding::GetInstance() != nullptr) +
           (GUTF8Encoding::GetInstance() != nullptr) + (GWinAnsiEncoding::GetInstance() != nullptr);
}

using framework_test::FailNamedStep;
using framework_test::gFailingStep;

class BuiltInEncodingsStartTest : public framework_test::StartStopTest
{
};

// Two rounds show that a stop leaves a state from which the next start works. The assertions at
// the top of the second round check what the first one left behind.
TEST_F(BuiltInEncodingsStartTest, StartInstallsAndStopRemovesThem)
{
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_EQ(InstalledCount(), 0);
        ASSERT_EQ(GUnicodeEncoding::GetNameTable(), nullptr);

        GBasicFramework::Initialize();
        EXPECT_EQ(InstalledCount(), 8);
        ASSERT_NE(GUnicodeEncoding::GetNameTable(), nullptr);

        // StandardEncoding took its characters from the glyph tables.
        GBuffer utf16;
        EXPECT_EQ(GStandardEncoding::GetInstance()->ToUnicode(GBuffer("'"), nullptr, utf16), 1);
        ASSERT_EQ(utf16.GetLength(), 2);
        // In StandardEncoding the code 0x27 is the right single quotation mark, U+2019, and not
        // the ASCII apostrophe U+0027. The low byte comes first, hence 0x19 and then 0x20.
        EXPECT_EQ(static_cast<unsigned char>(utf16.GetData()[0]), 0x19);
        EXPECT_EQ(static_cast<unsigned char>(utf16.GetData()[1]), 0x20);

        GEncoding* kept = GWinAnsiEncoding::GetInstance();
        // The extra reference has to be taken before Terminate, which gives up the installed one
        // and makes GetInstance return null.
        kept->AddRef();
        GBasicFramework::Terminate();
        EXPECT_EQ(InstalledCount(), 0);
        EXPECT_EQ(GUnicodeEncoding::GetNameTable(), nullptr);
        // A holder of a reference keeps its encoding beyond the stop.
        EXPECT_EQ(kept->ToUnicode(GBuffer("A\x80"), nullptr, utf16), 1);
        // Two input bytes become two 16-bit units: "A" and, for 0x80 in this code page, the euro
        // sign.
        EXPECT_EQ(utf16.GetLength(), 4);
        // Balances the AddRef above, so no encoding is carried over into the next round.
        kept->Release();
    }
}

// A start that throws has to undo its finished steps itself. It is not counted as a start either,
// so the loop calls no Terminate.
TEST_F(BuiltInEncodingsStartTest, FailedStartLeavesNoEncodingsOrTables)
{
    gBasicFrameworkStartStepHookForTesting = &FailNamedStep;
    for (const char* step : {"allocator idler", "built-in encodings", "idle-time manager"})
    {
        SCOPED_TRACE(step);
        // The name must be set before Initialize, because the hook compares against it while the
        // steps run.
        gFailingStep = step;
        EXPECT_THROW(GBasicFramework::Initialize(), GSimpleException);
        EXPECT_EQ(GBasicFramework::GetStartCount(), 0);
        EXPECT_EQ(InstalledCount(), 0);
        EXPECT_EQ(GUnicodeEncoding::GetNameTable(), nullptr);
    }
    // With no step named, the hook lets each one pass, and the start must succeed despite the
    // three failures before it.
    gFailingStep = nullptr;
    GBasicFramework::Initialize();
    EXPECT_EQ(InstalledCount(), 8);
    GBasicFramework::Terminate();
}
} // namespace

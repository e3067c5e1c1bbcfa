#pragma once

// Fixture of the text reader and writer tests: a running foundation (the
// encodings) with the Linux line end, LF.

#include "foundation/startup/GBasicFramework.h"
#include "foundation/text/GBufferText.h"

#include <gtest/gtest.h>

// Sets the platform line end for a scope and restores the previous one.
class LineEndScope
{
public:
    LineEndScope(int cr, bool lf) : mCR(GetPlatformLineEndCR()), mLF(GetPlatformLineEndLF())
    {
        SetPlatformLineEnds(cr, lf);
    }
    ~LineEndScope() { SetPlatformLineEnds(mCR, mLF); }
    LineEndScope(const LineEndScope&) = delete;
    LineEndScope& operator=(const LineEndScope&) = delete;

private:
    int mCR;
    bool mLF;
};

class TextStreamFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { GBasicFramework::Initialize(); }
    static void TearDownTestSuite() { GBasicFramework::Terminate(); }

    LineEndScope mLineEnds{0, true};
};

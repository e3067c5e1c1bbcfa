#pragma once

// What the tool tests share: a user-message handler that records what it
// was told and answers questions as scripted, the dump stream in memory at
// level 5, and the tool layer up with its client on a given server port.

#include "StandInManager.h"

#include "admin/connection/GCVATClient.h"
#include "admin/tools/GCVATMainTool.h"

#include "foundation/core/GRangeList.h"
#include "foundation/core/GUserMessage.h"
#include "foundation/system/GDumpStream.h"

#include "e2e/support/RunningServer.h"
#include "support/DumpTestSupport.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

class RecordingUserMessage : public GUserMessage
{
public:
    struct Entry
    {
        std::string mKind;
        std::string mTitle;
        std::string mText;
    };

    void Error(const GString& title, const GString& text) override { Add("Error", title, text); }
    bool Ask(const GString& title, const GString& text) override
    {
        Add("Ask", title, text);
        return mAnswerNo;
    }

    std::vector<Entry> GetEntries()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEntries;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mEntries.clear();
    }

    // Questions are answered No (true) when set, else Yes (false).
    bool mAnswerNo = false;

private:
    void Add(const char* kind, const GString& title, const GString& text);

    std::mutex mMutex;
    std::vector<Entry> mEntries;
};

// The dump stream's clog output, caught in memory at dump level 5.
class DumpCapture
{
public:
    DumpCapture();
    ~DumpCapture();
    DumpCapture(const DumpCapture&) = delete;
    DumpCapture& operator=(const DumpCapture&) = delete;

    std::string GetText();
    void Clear();

private:
    std::stringbuf mBuffer;
    std::streambuf* mPrevious = nullptr;
};

// The tool layer up on the private home of the test program, the handler
// and the dump caught. ConnectTo points the client at a server port.
class AdminToolTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Detects the server on that one port (no UDP step).
    bool ConnectTo(int port);

    GCVATMainTool* Tools() { return GCVATMainTool::Get(); }

    RecordingUserMessage* mMessages = nullptr;
    std::unique_ptr<DumpCapture> mDump;
};

// A stand-in to connect to, the fixture's usual server.
class StandInToolTest : public AdminToolTest
{
protected:
    void SetUp() override
    {
        AdminToolTest::SetUp();
        ASSERT_NE(0, mServer.GetPort());
        ASSERT_TRUE(ConnectTo(mServer.GetPort()));
        mServer.ClearCalls();
        mMessages->Clear();
    }

    StandInManager mServer;
};

// The real server as a child on free loopback ports, with a new database.
class RealServerToolTest : public AdminToolTest
{
protected:
    void SetUp() override
    {
        AdminToolTest::SetUp();
        ASSERT_TRUE(mServer.Start()) << mServer.GetOutput();
        ASSERT_TRUE(ConnectTo(mServer.GetManagementPort()));
        mMessages->Clear();
    }

    ScratchFolder mPreferences;
    e2e::RunningServer mServer{{mPreferences.Path(), -1, {}}};
};

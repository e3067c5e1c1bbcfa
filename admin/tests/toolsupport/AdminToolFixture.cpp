/*
 * Brings the tool layer up for a test and takes it down again. The message handler and the dump
 * capture are in place before GCVATMainTool starts and go after it has shut down, so what both
 * steps report is recorded too. The captured text is read and cleared under the dump stream's own
 * mutex, which keeps that apart from writes made under it.
 */
#include "AdminToolFixture.h"

#include "qtui/text/QtTextConversions.h"

void RecordingUserMessage::Add(const char* kind, const GString& title, const GString& text)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mEntries.push_back({kind, GStringToQString(title).toStdString(), GStringToQString(text).toStdString()});
}

DumpCapture::DumpCapture()
{
    dumptest::ResetDump();
    std::lock_guard<std::recursive_mutex> lock(GDump::gDump.GetMutex());
    mPrevious = std::clog.rdbuf(&mBuffer);
    GDump::gDump.SetClogOutput(true);
    GDump::gDump.SetDumpLevel(5);
}

DumpCapture::~DumpCapture()
{
    std::lock_guard<std::recursive_mutex> lock(GDump::gDump.GetMutex());
    dumptest::ResetDump();
    // clog must get its old buffer back before mBuffer is destroyed, or later output would go into
    // freed memory.
    std::clog.rdbuf(mPrevious);
}

std::string DumpCapture::GetText()
{
    std::lock_guard<std::recursive_mutex> lock(GDump::gDump.GetMutex());
    return mBuffer.str();
}

void DumpCapture::Clear()
{
    std::lock_guard<std::recursive_mutex> lock(GDump::gDump.GetMutex());
    mBuffer.str(std::string());
}

void AdminToolTest::SetUp()
{
    InstallAdminApplicationInfo();
    mMessages = new RecordingUserMessage();
    GUserMessage::SetInstance(mMessages);
    mDump = std::make_unique<DumpCapture>();
    GCVATMainTool::Startup(GPathName());
}

void AdminToolTest::TearDown()
{
    GCVATMainTool::Shutdown();
    mDump.reset();
    GUserMessage::SetInstance(nullptr);
    mMessages = nullptr;
}

bool AdminToolTest::ConnectTo(int port)
{
    GCVATClient* client = Tools()->GetClient();
    client->SetDetectionSeconds(0);
    // The range holds this one port, so a server on another port is not picked up.
    client->SetPortRange(GRangeList(std::to_string(port).c_str()));
    return client->DetectServer();
}

/*
 * Checks two sources of text: the branding, with its picture paths and licence text, and the
 * support report, which joins a local part to one fetched from a server. The branding tests point
 * the process-wide resources folder at a scratch folder and write a licence file there. The report
 * tests pass in a callable that makes a real SOAP call to a loopback server or to a closed port,
 * then compare the result with the base class's own report. Both fixtures install global state in
 * their constructors and take it back in their destructors.
 */
#include "admin/branding/GCVABranding.h"
#include "admin/branding/GCVASupportInfo.h"

#include "foundation/files/GFileSystem.h"
#include "foundation/files/GSpecialFolder.h"
#include "foundation/text/GStdStringBridge.h"
#include "foundation/text/GUTF8Encoding.h"
#include "protocol/management/proxy/QCManagerProxy.h"
#include "protocol/testsupport/LoopbackHttp.h"
#include "qtui/about/GabDefaultCopyrightsText.h"
#include "qtui/about/tests/support/AboutTestSupport.h"
#include "qtui/text/QtPathConversions.h"

#include "support/QtTestMain.h"

#include <QDir>
#include <QFile>

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace
{

std::string Text(const GString& text)
{
    return ToStdString(text, GUTF8Encoding::GetInstance());
}

// ---------------------------------------------------------------- branding

class BrandingTest : public ::testing::Test
{
protected:
    BrandingTest()
    {
        mResources = QString::fromStdString(QtTestHomeFolder()) + QStringLiteral("/branding-resources");
        // Clears what an earlier test or run left behind, so each test starts without a licence
        // file.
        QDir(mResources).removeRecursively();
        QDir().mkpath(mResources + QStringLiteral("/Licenses"));
        GFileSystem::SetSpecialFolder(GSpecialFolder::kResources, QStringToGPathName(mResources));
    }
    ~BrandingTest() override { GFileSystem::RemoveSpecialFolder(GSpecialFolder::kResources); }

    // The ASSERT macros only leave this helper; the calling test carries on after a failure here.
    void WriteLicence(const QByteArray& bytes)
    {
        // WriteOnly truncates, so a second call replaces the first text. The file is closed when
        // this object goes out of scope, which puts the bytes on disk before the caller reads
        // them.
        QFile file(mResources + QStringLiteral("/Licenses/license.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QString mResources;
};

TEST_F(BrandingTest, ThePicturesAreCompiledIn)
{
    GCVABranding branding;
    EXPECT_EQ(branding.AboutPicturePath(), ":/QCVAResources/About.png");
    EXPECT_EQ(branding.SplashPicturePath(), ":/QCVAResources/Splash.png");
    EXPECT_EQ(branding.ResolveSplashPicturePath(), ":/QCVAResources/Splash.png");
}

TEST_F(BrandingTest, TheAcknowledgementsAreTheLicenceFileOrTheBuiltInText)
{
    // One object serves all three checks, so the text has to follow the file as it changes between
    // calls.
    GCVABranding branding;
    EXPECT_EQ(branding.CopyrightsText(), GabDefaultCopyrightsText());

    WriteLicence("Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x93\x84 licence\n");
    EXPECT_EQ(branding.CopyrightsText(), "Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x93\x84 licence\n");

    // The explicit length keeps the embedded NUL and what follows it: 6 + 1 + 5 = 12 bytes. The
    // expected text ends at the NUL.
    WriteLicence(QByteArray("before\0after", 12));
    EXPECT_EQ(branding.CopyrightsText(), "before");
}

// ------------------------------------------------------------ support info

// The server's part asked over the management binding, as the application
// does, of a stand-in on 127.0.0.1.
GCVAServerSupportInfo AskServer(const std::string& endpoint)
{
    GCVAServiceSoap::QCManagerProxy proxy;
    // The pointer stays valid only as long as the caller's string, which outlives this local
    // proxy.
    proxy.soap_endpoint = endpoint.c_str();
    proxy.recv_timeout = 30;
    proxy.send_timeout = 30;
    proxy.connect_timeout = 30;
    GCVAServiceSoap::StringRV answer;
    GCVAServerSupportInfo result;
    // Only the SOAP status decides whether the call went through; the answer's mError field is not
    // looked at here.
    if (proxy.GetSupportInfo(answer) == SOAP_OK)
    {
        result.mWentThrough = true;
        result.mText = GString(answer.mString.c_str(), GUTF8Encoding::GetInstance());
    }
    return result;
}

// The report is captured by value because callers pass temporaries, and the server is started only
// when the callable runs. The text goes into the XML as it is, so callers must escape it:
// "&amp;amp;" in the source would arrive as "&amp;", and "&amp;" arrives as "&".
GCVASupportInfo::ServerCall Answering(const std::string& report)
{
    return [report]
    {
        soaptest::CannedHttpServer server(soaptest::MakeSoapAnswer(
            "<StringRV xsi:type=\"StringRV\"><mError/><mString>" + report + "</mString></StringRV>"));
        return AskServer(server.GetURL());
    };
}

GCVASupportInfo::ServerCall Stopped()
{
    return []
    {
        std::string endpoint;
        {
            // The listener lives just long enough to yield a port number. Its scope ends before
            // the call, so nothing listens there any more and the connection fails.
            soaptest::LoopbackListener gone;
            endpoint = "http://127.0.0.1:" + std::to_string(gone.GetPort());
        }
        return AskServer(endpoint);
    };
}

class SupportInfoTest : public ::testing::Test
{
protected:
    SupportInfoTest() { abouttest::InstallApplicationRecord(); }
    // The application record is process-wide, so it is cleared for the tests that follow.
    ~SupportInfoTest() override { GflApplicationInfo::SetInstance(nullptr); }

    // Builds the expected opening from the base class under the same application record, so the
    // tests need not spell out its contents.
    static std::string BaseShortReport()
    {
        GflSupportInfo base;
        GString text;
        base.GflSupportInfo::GetSupportInfo(text, true);
        return Text(text);
    }
    static std::string Report(GCVASupportInfo::ServerCall call, bool shortReport)
    {
        GCVASupportInfo info(std::move(call));
        // Starts from a non-empty string to show that the report replaces the old contents and is
        // not appended to them.
        GString text("left over");
        info.GetSupportInfo(text, shortReport);
        return Text(text);
    }
};

TEST_F(SupportInfoTest, TheShortFormIsTheBaseReportAndTheServers)
{
    const std::string report = Report(Answering("server report &amp; more"), true);
    EXPECT_EQ(report, BaseShortReport() + "\n\nserver report & more");
}

TEST_F(SupportInfoTest, TheLongFormHasThePlatformLinesBetweenTheSystemSections)
{
    const std::string report = Report(Answering("server report"), false);
    const std::string base = BaseShortReport();
    ASSERT_EQ(report.compare(0, base.size(), base), 0);
    const auto platform = report.find("Platform identifier: ");
    const auto os = report.find("\nOS Version: ");
    const auto processes = report.find("Running Processes");
    const auto language = report.find("Language:");
    ASSERT_NE(platform, std::string::npos);
    ASSERT_NE(os, std::string::npos);
    EXPECT_GT(platform, base.size());
    EXPECT_LT(platform, os);
    // The search string for the OS line begins with its newline, so os is the position of that
    // newline. Equality means the platform line ends exactly there, with nothing between the two
    // lines.
    EXPECT_EQ(report.find('\n', platform) + 1, os + 1);
    // The first newline after the OS line is also the start of a double newline, so a blank line
    // follows it directly.
    EXPECT_EQ(report.find("\n\n", os + 1), report.find('\n', os + 1));
    // The process list may be absent; its position matters only when it is there.
    if (processes != std::string::npos)
    {
        EXPECT_GT(processes, os);
    }
    EXPECT_GT(language, os);
    // 15 is two newlines plus the 13 characters of "server report".
    EXPECT_EQ(report.substr(report.size() - 15), "\n\nserver report");
}

TEST_F(SupportInfoTest, AStoppedServerEndsTheReportWithTheFailedConnection)
{
    for (bool shortReport : {true, false})
    {
        const std::string report = Report(Stopped(), shortReport);
        const std::string end = "\n\nError while retrieving support info: connection failed.";
        // Guards the unsigned subtraction below, which would wrap around for a report shorter than
        // the ending.
        ASSERT_GT(report.size(), end.size());
        EXPECT_EQ(report.substr(report.size() - end.size()), end);
    }
    // An empty callable must give the same ending as a failed connection, not throw.
    EXPECT_EQ(Report(GCVASupportInfo::ServerCall(), true),
              BaseShortReport() + "\n\nError while retrieving support info: connection failed.");
}

TEST_F(SupportInfoTest, TheServersPartByOutcome)
{
    struct Row
    {
        GCVAServerSupportInfo answer;
        const char* text;
    };
    GCVAServerSupportInfo fine{true, GString("report"), GLngString()};
    // A call that went through with no text gets the fixed sentence, even when an error text is
    // set.
    GCVAServerSupportInfo empty{true, GString(), GLngString(GString("not looked at"))};
    // A failed call ignores any report text; without an error text the reason falls back to
    // "connection failed."
    GCVAServerSupportInfo failed{false, GString("not looked at"), GLngString()};
    GCVAServerSupportInfo refused{false, GString(), GLngString(GString("Access denied."))};
    const Row rows[] = {
        {fine, "report"},
        {empty, "Empty support info retrieved from the service"},
        {failed, "Error while retrieving support info: connection failed."},
        {refused, "Error while retrieving support info: Access denied."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Text(GCVASupportInfo::ServerPartText(row.answer)), row.text);
    EXPECT_EQ(Report(Answering(""), true),
              BaseShortReport() + "\n\nEmpty support info retrieved from the service");
}

} // namespace

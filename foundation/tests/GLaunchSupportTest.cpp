// Launch services through fake xdg-open and xdg-mime scripts placed first on
// PATH: no real desktop program is ever started. The scripts write their
// arguments to files that the tests wait for.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/startup/GBasicFramework.h"
#include "foundation/errors/GCustomException.h"
#include "foundation/errors/GException.h"
#include "foundation/files/GPathName.h"
#include "foundation/platform/linux/PLinuxFileTypeImp.h"
#include "foundation/platform/linux/PLinuxLaunchSupport.h"
#include "foundation/startup/GLaunchSupport.h"
#include "foundation/text/GString.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GStdStringBridge.h"
#include "support/EnvironmentScope.h"
#include "support/ExceptionTestSupport.h"
#include "support/ScratchFolder.h"
#include "support/NativeFiles.h"

namespace
{
// Records its name and arguments, one per line, in a file of its own under
// $QC_LAUNCH_LOG (written aside, then moved, so a file is complete once seen).
const char kRecordingScript[] = "#!/bin/sh\n"
                                "out=\"$QC_LAUNCH_LOG/call.$$\"\n"
                                "printf '%s\\n' \"$(basename \"$0\")\" > \"$out.tmp\"\n"
                                "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.tmp\"; done\n"
                                "mv \"$out.tmp\" \"$out\"\n";

// Answers the two queries the launch layer asks.
const char kMimeScript[] =
    "#!/bin/sh\n"
    "if [ \"$1 $2\" = \"query filetype\" ]; then\n"
    "  case \"$3\" in *.qct) echo application/x-qctest ;; *) echo application/x-unclaimed ;; esac\n"
    "elif [ \"$1 $2 $3\" = \"query default application/x-qctest\" ]; then\n"
    "  echo 'qctest-viewer.desktop;other.desktop'\n"
    "fi\n"
    "exit 0\n";

// Runs the launch layer in a closed environment: the fake programs come first on PATH,
// QC_LAUNCH_LOG names the folder where they record their calls, and XDG_DATA_HOME names an empty
// data folder. Tests start something, wait for the records and compare the arguments.
class LaunchTest : public ::testing::Test
{
protected:
    // The old PATH stays behind the fake folder because the recording script itself needs basename
    // and mv.
    LaunchTest()
        : mPath("PATH",
                mBin.Path() + ":" +
                    std::string(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin")),
          mLog("QC_LAUNCH_LOG", mCalls.Path()), mDataHome("XDG_DATA_HOME", mData.Path())
    {
        // The execute permission matters: without it these files would be passed over in the
        // search along PATH.
        WriteFile(mBin / "xdg-open", kRecordingScript, 0700);
        WriteFile(mBin / "xdg-mime", kMimeScript, 0700);
        EXPECT_TRUE(GLaunchSupport::Initialize());
    }
    // Runs before the members are destroyed, so the launch layer stops while the scripts and the
    // changed environment are still in place.
    ~LaunchTest() override { GLaunchSupport::Terminate(); }

    // Waits (bounded) until count programs have recorded their calls; each
    // call is its lines.
    std::vector<std::vector<std::string>> WaitForCalls(size_t count)
    {
        // Programs run on their own after a launch call returns, so their records appear later.
        // When time runs out the calls found so far are returned, which is why tests assert the
        // size before they index the result.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::vector<std::string> files;
        while (std::chrono::steady_clock::now() < deadline)
        {
            files = CallFiles();
            if (files.size() >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::vector<std::vector<std::string>> calls;
        for (const std::string& file : files)
        {
            std::ifstream in(mCalls / file);
            std::vector<std::string> lines;
            // Splitting at line ends means an argument that contained a line break would show up
            // as two lines.
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            calls.push_back(lines);
        }
        // The record files are named by process ID and listed in no fixed order, so calls are
        // sorted by content: first the program name, then the arguments. Expected positions in the
        // tests follow this order, not the order of starting.
        std::sort(calls.begin(), calls.end());
        return calls;
    }

    std::vector<std::string> CallFiles()
    {
        std::vector<std::string> files;
        // If the folder cannot be opened, the result is an empty list, which WaitForCalls treats
        // as no calls yet.
        if (DIR* dir = opendir(mCalls.Path().c_str()))
        {
            while (dirent* entry = readdir(dir))
            {
                // Copied because the next readdir may overwrite the entry.
                std::string name = entry->d_name;
                // Skips the folder's own dot entries and the ".tmp" files that a script is still
                // writing.
                if (name.rfind("call.", 0) == 0 && name.find(".tmp") == std::string::npos)
                    files.push_back(name);
            }
            closedir(dir);
        }
        return files;
    }

    static GPathName Path(const std::string& native) { return GPathName::FromNativeBytes(native); }

    // The folders are declared before the environment scopes because the scopes are initialised
    // with their paths. Destruction runs in reverse, so the scopes end before the folders they
    // point to.
    ScratchFolder mBin;
    ScratchFolder mCalls;
    ScratchFolder mData;
    ScratchFolder mFiles;
    EnvironmentScope mPath;
    EnvironmentScope mLog;
    EnvironmentScope mDataHome;
};

std::string Text(const GString& text)
{
    return ToStdString(text, GUTF8Encoding::GetInstance());
}
} // namespace

TEST_F(LaunchTest, OpenHandsTheResolvedFileToXdgOpen)
{
    WriteFile(mFiles / "report file.pdf", "x");
    // The link is opened, but the program must receive the target's path. The space in the
    // target's name also shows that a path stays one argument.
    symlink((mFiles / "report file.pdf").c_str(), (mFiles / "link.pdf").c_str());
    GLaunchSupport::Open(Path(mFiles / "link.pdf"));
    auto calls = WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"xdg-open", mFiles / "report file.pdf"}));
}

TEST_F(LaunchTest, OpenOfANonexistentPathStartsNothing)
{
    // With no xdg-open to be found, any attempt to start one would throw.
    EnvironmentScope emptyPath("PATH", mFiles.Path());
    EXPECT_NO_THROW(GLaunchSupport::Open(Path(mFiles / "missing.pdf")));
}

TEST_F(LaunchTest, RelativeOrEmptyPathsAreInvalid)
{
    EXPECT_EQ(ThrownMessageID([] { GLaunchSupport::Open(GPathName("relative/file.pdf")); }), 40068);
    // A default path is empty and is refused with the same message as a relative one.
    EXPECT_EQ(ThrownMessageID([] { GLaunchSupport::Launch(GPathName()); }), 40068);
    EXPECT_EQ(ThrownMessageID([] { GLaunchSupport::RevealInFinder(GPathName("x")); }), 40068);
    // The document's path is absolute here, so it is the relative application path that is
    // refused.
    EXPECT_EQ(ThrownMessageID([this]
                              { GLaunchSupport::OpenWithApplication(Path(mFiles / "a"), GPathName("app")); }),
              40068);
}

TEST_F(LaunchTest, AddressesPassAsOneArgumentWithoutAShell)
{
    // The space, semicolon, dollar sign and backquotes would split the text, expand it or run
    // commands if a shell saw it. The recorded argument must equal it character for character.
    const std::string url = "http://www.example.com/a b?x=1;touch $HOME/oops&y=`id`";
    GLaunchSupport::OpenURL(GString::FromUTF8(url.c_str()));
    auto calls = WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"xdg-open", url}));
}

TEST_F(LaunchTest, DiskImagesGiveAClearErrorOtherFilesOpen)
{
    // The two names differ only in case, and only the lower-case extension counts as a disk image:
    // x.dmg is refused, x.DMG goes to xdg-open.
    WriteFile(mFiles / "x.dmg", "x");
    WriteFile(mFiles / "x.DMG", "x");
    try
    {
        GLaunchSupport::Launch(Path(mFiles / "x.dmg"));
        ADD_FAILURE() << "a disk image was launched";
    }
    catch (const GCustomException& e)
    {
        EXPECT_NE(e.GetText().find("Disk images cannot be attached"), std::string::npos);
    }
    GLaunchSupport::Launch(Path(mFiles / "x.DMG"));
    auto calls = WaitForCalls(1);
    // Exactly one call: the refused image must not have reached xdg-open.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"xdg-open", mFiles / "x.DMG"}));
}

TEST_F(LaunchTest, RevealOpensTheFoldersThatHoldTheItems)
{
    mkdir((mFiles / "sub").c_str(), 0700);
    GTable<GPathName> items;
    // The three items lie in two folders, so two calls are expected, not three. The files
    // themselves are not created: only their folders are opened.
    items.Append(Path(mFiles / "a.txt"));
    items.Append(Path(mFiles / "sub/b.txt"));
    items.Append(Path(mFiles / "c.txt"));
    GLaunchSupport::RevealInFinder(items);
    auto calls = WaitForCalls(2);
    ASSERT_EQ(calls.size(), 2u);
    // The parent's path is a prefix of the path of "sub", so it sorts first.
    EXPECT_EQ(calls[0], (std::vector<std::string>{"xdg-open", mFiles.Path()}));
    EXPECT_EQ(calls[1], (std::vector<std::string>{"xdg-open", mFiles / "sub"}));
}

TEST_F(LaunchTest, RevealWithNothingToShowFails)
{
    GTable<GPathName> none;
    EXPECT_EQ(ThrownMessageID([&] { GLaunchSupport::RevealInFinder(none); }), 40052);
    // The variant that does not throw turns the same failure into false.
    EXPECT_FALSE(GLaunchSupport::RevealInFinderNoThrow(none));
    EXPECT_FALSE(GLaunchSupport::RevealInFinderNoThrow(GPathName("relative")));
    // No xdg-open at all: the foundation's error, not a crash.
    EnvironmentScope emptyPath("PATH", mFiles.Path());
    EXPECT_FALSE(GLaunchSupport::RevealInFinderNoThrow(Path(mFiles / "a.txt")));
}

TEST_F(LaunchTest, ApplicationsAreStartedDirectly)
{
    // A copy of the recording script under another name: it records the name it was started by,
    // which shows that xdg-open was not involved.
    WriteFile(mBin / "viewer", kRecordingScript, 0700);
    WriteFile(mFiles / "doc.txt", "x");
    GLaunchSupport::OpenWithApplication(Path(mFiles / "doc.txt"), Path(mBin / "viewer"));
    GLaunchSupport::LaunchApplication(Path(mBin / "viewer"), 7);
    auto calls = WaitForCalls(2);
    ASSERT_EQ(calls.size(), 2u);
    // The later start is listed first, because a shorter list sorts before a longer one that
    // begins with it. It also shows that the 7 is not handed to the program as an argument.
    EXPECT_EQ(calls[0], (std::vector<std::string>{"viewer"}));
    EXPECT_EQ(calls[1], (std::vector<std::string>{"viewer", mFiles / "doc.txt"}));
}

TEST_F(LaunchTest, ANonApplicationIsRefusedInTheOpeningContext)
{
    WriteFile(mFiles / "doc.txt", "x");
    // Without the execute permission the file does not count as an application.
    WriteFile(mFiles / "plain", "x", 0600);
    try
    {
        GLaunchSupport::OpenWithApplication(Path(mFiles / "doc.txt"), Path(mFiles / "plain"));
        ADD_FAILURE() << "no exception";
    }
    catch (const GException& e)
    {
        EXPECT_EQ(e.GetMessageID(), 40053);
        // The text with its context must name both the document and the application, so a user can
        // tell which pair failed.
        std::string text = Text(e.GetMessageWithContextText());
        EXPECT_NE(text.find("doc.txt"), std::string::npos) << text;
        EXPECT_NE(text.find("plain"), std::string::npos) << text;
    }
    EXPECT_EQ(ThrownMessageID([this] { GLaunchSupport::LaunchApplication(Path(mFiles / "plain")); }), 40053);
}

TEST_F(LaunchTest, DefaultApplicationFromXdgMime)
{
    mkdir((mData / "applications").c_str(), 0700);
    WriteFile(mData / "applications/qctest-viewer.desktop", "[Desktop Entry]\nName=Viewer\n");
    // The fake xdg-mime maps .qct to a type whose default is
    // "qctest-viewer.desktop;other.desktop". The first name of that list is taken and found under
    // "applications" in the data folder.
    WriteFile(mFiles / "doc.qct", "x");
    WriteFile(mFiles / "doc.unclaimed", "x");

    GPathName application;
    GLaunchSupport::GetDefaultApplication(Path(mFiles / "doc.qct"), application);
    EXPECT_EQ(application.GetNativeBytes(), mData / "applications/qctest-viewer.desktop");

    // For the unclaimed type the script prints no default but still exits with 0, so the empty
    // answer alone must lead to the error. The old path shows that the result is cleared before
    // the throw.
    application = Path(mFiles / "stale");
    EXPECT_EQ(ThrownMessageID(
                  [&]
                  { GLaunchSupport::GetDefaultApplication(Path(mFiles / "doc.unclaimed"), application); }),
              40055);
    EXPECT_TRUE(application.IsEmpty());
}

TEST_F(LaunchTest, DisplayNames)
{
    WriteFile(mFiles / "Name with space.txt", "x");
    EXPECT_EQ(Text(GLaunchSupport::GetDisplayName(Path(mFiles / "Name with space.txt"))),
              "Name with space.txt");
    // A missing file gives an empty name and no exception.
    EXPECT_TRUE(GLaunchSupport::GetDisplayName(Path(mFiles / "missing")).IsEmpty());
}

TEST(GLaunchSupportTest, LaunchStatusesMapToMessages)
{
    // These tests do not use the LaunchTest fixture, so this object takes the place of its start
    // of the foundation.
    GBasicFramework foundation;
    // Pairs of launch status and expected message. The last status is in no other row and falls
    // back to the general message 2450.
    const std::pair<int, int> cases[] = {
        {-10810, 40052}, {-10811, 40053}, {-10813, 40054}, {-10814, 40055}, {-10817, 40056}, {-10818, 40057},
        {-10822, 40058}, {-10823, 40059}, {-10829, 40104}, {-43, 40010},    {-99999, 2450},
    };
    for (const auto& [status, id] : cases)
        EXPECT_EQ(ThrownMessageID([status = status] { PLinuxLaunchSupport::ThrowLaunchError(status); }), id)
            << status;
    // Zero means success, so the same function can be called with any status without a check
    // first.
    EXPECT_NO_THROW(PLinuxLaunchSupport::ThrowLaunchError(0));
}

TEST(GLaunchSupportTest, StartsAreCounted)
{
    // Other tests may have left the foundation started, so its count is compared with this value.
    // The launch layer's own count is compared with fixed numbers and has to be 0 on entry.
    int before = GBasicFramework::GetStartCount();
    EXPECT_TRUE(GLaunchSupport::Initialize());
    EXPECT_TRUE(GLaunchSupport::Initialize());
    EXPECT_EQ(GLaunchSupport::GetStartCount(), 2);
    // Only the first of the two starts also starts the foundation, so its count rises by 1, not 2.
    EXPECT_EQ(GBasicFramework::GetStartCount(), before + 1);
    EXPECT_NE(PLinuxLaunchSupport::GetDelegate(), nullptr);
    GLaunchSupport::Terminate();
    // One start is still open, so the foundation keeps running until the second stop.
    EXPECT_EQ(GBasicFramework::GetStartCount(), before + 1);
    GLaunchSupport::Terminate();
    EXPECT_EQ(GBasicFramework::GetStartCount(), before);
    EXPECT_EQ(GLaunchSupport::GetStartCount(), 0);
    GLaunchSupport::TerminateNoThrow(); // an extra stop changes nothing
    EXPECT_EQ(GLaunchSupport::GetStartCount(), 0);
    // The delegate outlives the stop.
    EXPECT_NE(PLinuxLaunchSupport::GetDelegate(), nullptr);
}

TEST(GLaunchSupportTest, FileKindDescriptionsFromTheMimeDatabase)
{
    GBasicFramework foundation;
    ScratchFolder mime;
    mkdir((mime / "application").c_str(), 0700);
    // The fields are weight, type, pattern and an optional flag; "cs" makes a pattern
    // case-sensitive. The comment line must be skipped.
    WriteFile(mime / "globs2", "# comment\n"
                               "50:application/pdf:*.pdf\n"
                               "50:application/x-qc:*.QCX:cs\n"
                               "50:text/x-upper:*.UPP\n");
    // Of the two comments the one without a language is used, and its "&amp;" must come out as a
    // plain ampersand.
    WriteFile(mime / "application/pdf.xml", "<?xml version=\"1.0\"?>\n<mime-type type=\"application/pdf\">\n"
                                            "  <comment xml:lang=\"de\">PDF-Dokument</comment>\n"
                                            "  <comment>PDF document &amp; more</comment>\n</mime-type>\n");
    PLinuxFileTypeImp imp(mime.Path());
    EXPECT_EQ(imp.FindType("pdf"), "application/pdf");
    EXPECT_EQ(imp.FindType("PDF"), "application/pdf");
    EXPECT_EQ(imp.FindType("QCX"), "application/x-qc");
    EXPECT_EQ(imp.FindType("qcx"), ""); // case-sensitive glob
    // The pattern is written in upper case but has no "cs" flag, so a lower-case extension matches
    // it.
    EXPECT_EQ(imp.FindType("upp"), "text/x-upper");
    EXPECT_EQ(imp.FindType(""), "");

    GString description("stale");
    // Two steps: the extension gives application/pdf, and that type names the XML file below the
    // folder that holds the description.
    EXPECT_TRUE(imp.GetDescription(GString("pdf"), description));
    EXPECT_EQ(Text(description), "PDF document & more");
    // The type is found this time, but the missing XML file makes the call fail, and the text from
    // the call before is cleared.
    EXPECT_FALSE(imp.GetDescription(GString("upp"), description)); // no XML for the type
    EXPECT_TRUE(description.IsEmpty());
}

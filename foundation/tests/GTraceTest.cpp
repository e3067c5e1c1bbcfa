/*
 * Exercises a trace log driven by a settings file: which categories log or assert, how a line is
 * laid out, and which file receives it. The fixture points the private temporary folder at a
 * scratch folder, and the tests write their settings there before constructing a trace, because a
 * running trace does not notice settings written later. Output is read back either from memory,
 * through a stream handed to the trace, or from the log files on disk. Tests of the global
 * instance install their own or use the one the foundation creates, and teardown clears it before
 * stopping the foundation.
 */
#include "foundation/startup/GBasicFramework.h"
#include "foundation/io/GMemoryInStream.h"
#include "foundation/io/GMemoryOutStream.h"
#include "foundation/prefs/GTrace.h"
#include "foundation/prefs/GTraceScope.h"
#include "foundation/system/GDebugAssertHandler.h"
#include "foundation/system/GDebugOptions.h"
#include "foundation/text/GUTF8Encoding.h"
#include "support/BufferTestSupport.h"
#include "support/EnvironmentScope.h"
#include "support/ScratchFolder.h"
#include "support/NativeFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <regex>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using buffer_test::Text;

std::string ExecutableName()
{
    char buffer[4096];
    // readlink adds no terminating zero, so the returned length marks the end of the string. A
    // failure returns -1 and gives an empty path.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    std::string path(buffer, length > 0 ? static_cast<size_t>(length) : 0);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is kept.
    return path.substr(path.rfind('/') + 1);
}

// A settings file with a "Defaults" section and further sections.
std::string Settings(const std::string& sections)
{
    return "#BEGINPREFS\n" + sections + "#ENDPREFS\n";
}

// The entries must bring their own line ends, as none is added here. Empty entries give a section
// that exists but holds no keys.
std::string Section(const std::string& name, const std::string& entries)
{
    return "\"" + name + "\"\n#BEGINDICT\n" + entries + "#ENDDICT\n\n";
}

// The trace files of this program live in the debug folder of the private
// temporary folder, which the test points at a scratch folder.
class GTraceTest : public ::testing::Test
{
protected:
    // The members are constructed before SetUp runs, so the environment variable already names the
    // scratch folder when the foundation starts. The folder is first limited to its owner, as a
    // runtime folder is expected to be.
    void SetUp() override
    {
        ASSERT_EQ(::chmod(mFolder.Path().c_str(), 0700), 0);
        GBasicFramework::Initialize();
        mDebug = mFolder / "VelmoraDebug";
        mName = ExecutableName();
    }
    void TearDown() override
    {
        GTrace::SetInstance(nullptr);
        GBasicFramework::Terminate();
    }

    // The result of mkdir is not checked, so this also works when the folder exists already, as in
    // the test with links.
    void WriteSettings(const std::string& text)
    {
        ::mkdir(mDebug.c_str(), 0700);
        WriteFile(SettingsFile(), text);
    }
    std::string SettingsFile() const { return mDebug + "/" + mName + ".tpr"; }
    // The suffix goes between the program name and the extension, so " (0)" gives the program name
    // followed by " (0).tra".
    std::string LogFile(const std::string& suffix = "") const
    {
        return mDebug + "/" + mName + suffix + ".tra";
    }

    ScratchFolder mFolder;
    // Must stay below mFolder: its initialiser uses the folder's path, and members end in reverse
    // order, so this scope ends while the folder is still there.
    EnvironmentScope mRuntime{"XDG_RUNTIME_DIR", mFolder.Path()};
    std::string mDebug;
    std::string mName;
};

// A log line shows only what follows the last colon of the path, here "Loader.cpp:42". The null
// function name leaves out the "@" part.
const GTraceLocation kHere = {"Folder:Sub:Loader.cpp", nullptr, 42};
} // namespace

TEST_F(GTraceTest, WithoutSettingsNothingIsLoggedAndNoFileIsMade)
{
    GTrace trace;
    // One name of each category kind, and the empty name.
    for (const char* category : {"Main", "NetworkDE", "ConnectAS", ""})
    {
        EXPECT_FALSE(trace.IsLogEnabled(GBuffer(category))) << category;
        EXPECT_FALSE(trace.IsAssertEnabled(GBuffer(category))) << category;
        trace.Log(GBuffer(category), kHere, "message");
    }
    EXPECT_FALSE(trace.IsLogOpen());
    EXPECT_FALSE(Exists(LogFile()));
    EXPECT_EQ(trace.GetAssertHandler(), nullptr);
}

TEST_F(GTraceTest, CategoriesTakeTheirSectionOrTheDefaultsOfTheirKind)
{
    // "1" and "true" in either case of letters switch a flag on, "0" and "FALSE" switch it off.
    // Other text such as "maybe", "yes" or an empty value leaves the flag as it was. ConnectAS has
    // no section and therefore asserts through AssertOnAssert, while QuietAS turns that off for
    // itself.
    WriteSettings(
        Settings(Section("Defaults", "\"Log\" \"1\"\n\"LogDetail\" \"TRUE\"\n\"AssertOnAssert\" \"true\"\n"
                                     "\"AssertOnLog\" \"maybe\"\n\"LogAssert\" \"\"\n") +
                 Section("NetworkDE", "\"Log\" \"FALSE\"\n\"Assert\" \"yes\"\n") +
                 Section("QuietAS", "\"Log\" \"1\"\n\"Assert\" \"0\"\n") + Section("Empty", "")));
    GTrace trace;
    struct Case
    {
        const char* category;
        int kind;
        bool log;
        bool assert;
    };
    // The kind comes from the ending DE or AS of the name. "A" is shorter than such an ending and
    // counts as plain.
    const Case cases[] = {
        {"Main", GTrace::kPlainCategory, true, false},      // Log; "maybe" leaves AssertOnLog
        {"ParserDE", GTrace::kDetailCategory, true, false}, // LogDetail
        {"ConnectAS", GTrace::kAssertCategory, false, true},
        {"NetworkDE", GTrace::kDetailCategory, false, false}, // its own section; "yes" keeps the default
        {"QuietAS", GTrace::kAssertCategory, true, false},
        {"Empty", GTrace::kPlainCategory, true, false}, // a section without keys takes its kind's flags
        {"A", GTrace::kPlainCategory, true, false},
        {"De", GTrace::kPlainCategory, true, false}, // the kind is case-sensitive
        {"Defaults", GTrace::kPlainCategory, true, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GTrace::GetCategoryKind(GBuffer(c.category)), c.kind) << c.category;
        EXPECT_EQ(trace.IsLogEnabled(GBuffer(c.category)), c.log) << c.category;
        EXPECT_EQ(trace.IsAssertEnabled(GBuffer(c.category)), c.assert) << c.category;
    }
}

TEST_F(GTraceTest, ABrokenSectionEndsTheSettingsAndKeepsWhatCameBefore)
{
    // The value in "Broken" lacks its closing quote. If its 0 were used, the category would be
    // silent instead of following the default 1. If reading went on, LaterDE would log, which it
    // otherwise does not, since LogDetail is not set.
    WriteSettings(Settings(Section("Defaults", "\"Log\" \"1\"\n") + Section("FirstDE", "\"Log\" \"1\"\n") +
                           "\"Broken\"\n#BEGINDICT\n\"Log\" \"0\n#ENDDICT\n" +
                           Section("LaterDE", "\"Log\" \"1\"\n")));
    GTrace trace;
    EXPECT_TRUE(trace.IsLogEnabled(GBuffer("Main")));
    EXPECT_TRUE(trace.IsLogEnabled(GBuffer("FirstDE")));
    EXPECT_TRUE(trace.IsLogEnabled(GBuffer("Broken"))) << "the broken section is dropped";
    EXPECT_FALSE(trace.IsLogEnabled(GBuffer("LaterDE"))) << "nothing after the damage is read";
}

TEST_F(GTraceTest, SettingsInUTF16AreRead)
{
    const std::string text = Settings(Section("Defaults", "\"Log\" \"1\"\n"));
    // The bytes FF FE mark little-endian UTF-16. The settings are plain ASCII, so each character
    // becomes its own byte followed by a zero byte.
    std::string utf16 = "\xFF\xFE";
    for (char c : text)
    {
        utf16 += c;
        utf16 += '\0';
    }
    WriteSettings(utf16);
    GTrace trace;
    EXPECT_TRUE(trace.IsLogEnabled(GBuffer("Main")));
}

TEST_F(GTraceTest, LinesCarryIndentPrefixCategoryLocationAndTime)
{
    // The empty Prefix leaves the built-in " *** " in use, spaces included. Indent is repeated
    // once for each level, so level 2 gives "----".
    WriteSettings(Settings(Section("Defaults", "\"Log\" \"1\"\n\"Prefix\" \"\"\n\"Indent\" \"--\"\n")));
    GBuffer written;
    // The stream writes into the buffer, which is declared first so that it outlives the trace.
    GTrace trace(std::make_unique<GMemoryOutStream>(written));
    trace.Log(GBuffer("Main"), kHere, "first");
    trace.SetIndentLevel(2);
    const GTraceLocation detailed = {"/src/no/colon/File.cpp", "Open", 7};
    trace.Log(GBuffer("Main"), detailed, GBuffer("second"));

    const std::string time = R"(\d\d:\d\d:\d\d)";
    // A line begins with its line break instead of ending with one. regex_match has to cover the
    // whole text, so extra output fails the test too. A path without a colon is printed in full.
    const std::regex expected("\n \\*\\*\\* Main Loader\\.cpp:42 " + time + " first" +
                              "\n---- \\*\\*\\* Main " + "/src/no/colon/File\\.cpp:7@Open " + time +
                              " second");
    EXPECT_TRUE(std::regex_match(Text(written), expected)) << Text(written);
    EXPECT_FALSE(Exists(LogFile())) << "a given stream takes the place of the file";
}

TEST_F(GTraceTest, LocationAndTimeCanBeLeftOut)
{
    WriteSettings(Settings(Section("Defaults", "\"Log\" \"1\"\n\"LogLocation\" \"0\"\n\"LogTime\" \"false\"\n"
                                               "\"Prefix\" \"> \"\n")));
    GBuffer written;
    GTrace trace(std::make_unique<GMemoryOutStream>(written));
    trace.Log(GBuffer("Main"), kHere, "one");
    // A detail category, silent because LogDetail is not set; the lines around it must still join
    // without a gap.
    trace.Log(GBuffer("OtherDE"), kHere, "not logged");
    trace.Log(GBuffer("Main"), kHere, "two");
    EXPECT_EQ(Text(written), "\n> Main one\n> Main two");
}

TEST_F(GTraceTest, StreamDataFollowsOnlyAnEnabledMessage)
{
    WriteSettings(Settings(Section("Defaults", "\"Log\" \"1\"\n\"LogLocation\" \"0\"\n\"LogTime\" \"0\"\n")));
    GBuffer written;
    GTrace trace(std::make_unique<GMemoryOutStream>(written));
    const GBuffer bytes("0123456789");
    GMemoryInStream data(bytes);
    GBuffer skipped;
    // Moves the stream to position 2, so the five logged bytes are "23456" and not the first five.
    ASSERT_EQ(data.Read(skipped, 2), 2);

    trace.Log(GBuffer("Main"), kHere, "data:");
    trace.LogStreamData(data, 5);
    GBuffer next;
    ASSERT_EQ(data.Read(next, 1), 1);
    EXPECT_EQ(Text(next), "2") << "the caller's stream keeps its position";

    // LogStreamData is given no category and goes by the message before it. This message is not
    // logged, so the data after it must be dropped as well.
    trace.Log(GBuffer("HiddenDE"), kHere, "hidden");
    trace.LogStreamData(data, 5);
    EXPECT_EQ(Text(written), "\n *** Main data:23456");
}

TEST_F(GTraceTest, TheEndOfAScopeIsLoggedOneLevelOut)
{
    WriteSettings(Settings(Section("Defaults", "\"Log\" \"1\"\n\"LogLocation\" \"0\"\n\"LogTime\" \"0\"\n"
                                               "\"Indent\" \"+\"\n")));
    GBuffer written;
    // A scope takes no trace as an argument and reaches it through the global instance, so the
    // trace has to be installed there.
    GTrace::SetInstance(new GTrace(std::make_unique<GMemoryOutStream>(written)));
    GTrace::GetInstance()->SetIndentLevel(2);
    {
        GTraceScope scope(GBuffer("Main"), GBuffer("Load"), kHere);
    }
    // The level goes from 2 to 1 over the life of the scope. The single "+" in the closing line
    // shows that it is lowered before the line is written.
    EXPECT_EQ(GTrace::GetInstance()->GetIndentLevel(), 1);
    EXPECT_EQ(Text(written), "\n+ *** Main Ending:Load");

    GTrace::LogAssertion("count > 0", kHere);
    EXPECT_EQ(Text(written), "\n+ *** Main Ending:Load") << "AssertAS is off by default";

    // From here on both the scope and the static LogAssertion have to cope with a missing
    // instance.
    GTrace::SetInstance(nullptr);
    {
        GTraceScope scope(GBuffer("Main"), GBuffer("Load"), kHere); // no instance: nothing happens
    }
    GTrace::LogAssertion("count > 0", kHere);
}

namespace
{
// Logs again while the trace writes, as code reached from a log stream might.
class ReenteringOutStream : public GOutStream
{
public:
    explicit ReenteringOutStream(std::string& text) : mText(text) {}
    int Write(const GBuffer& data) override
    {
        // Stored before the nested call, so a nested message that got through would show up in the
        // text. Without a guard in the trace, each write would log again and the calls would never
        // end.
        mText.append(data.GetData(), static_cast<size_t>(data.GetLength()));
        if (GTrace* trace = GTrace::GetInstance())
            trace->Log(GBuffer("Main"), kHere, "from inside");
        return data.GetLength();
    }

private:
    std::string& mText;
};
} // namespace

TEST_F(GTraceTest, AMessageWhileWritingIsDroppedAndLaterMessagesStillArrive)
{
    WriteSettings(Settings(Section("Defaults", "\"Log\" \"1\"\n\"LogLocation\" \"0\"\n\"LogTime\" \"0\"\n")));
    std::string text;
    GTrace::SetInstance(new GTrace(std::make_unique<ReenteringOutStream>(text)));
    GTrace* trace = GTrace::GetInstance();
    trace->Log(GBuffer("Main"), kHere, "one");
    // The second message shows that the guard was released after the first write; a guard left up
    // would drop this one.
    trace->Log(GBuffer("Main"), kHere, "two");
    EXPECT_EQ(text, "\n *** Main one\n *** Main two");
    // A successful TryEnter takes the guard, so it must be paired with Leave before the trace can
    // log again.
    EXPECT_TRUE(trace->TryEnter()) << "the guard is down again";
    trace->Leave();
}

TEST_F(GTraceTest, LogFileIsMadePrivateOnTheFirstEnabledMessage)
{
    WriteSettings(Settings(Section("Defaults", "\"Log\" \"1\"\n\"LogTime\" \"0\"\n")));
    {
        // Confined to the block, so that the log file exists but is no longer held when the second
        // trace opens it.
        GTrace trace;
        EXPECT_FALSE(Exists(LogFile())) << "no file before a message";
        trace.Log(GBuffer("OffDE"), kHere, "off");
        EXPECT_FALSE(Exists(LogFile()));
        trace.Log(GBuffer("Main"), kHere, "on");
        EXPECT_EQ(ReadFile(LogFile()), "\n *** Main Loader.cpp:42 on") << "each write reaches the file";
        struct stat status;
        ASSERT_EQ(::stat(LogFile().c_str(), &status), 0);
        // The mask removes the file type from st_mode and leaves the permissions: reading and
        // writing for the owner, nothing for others.
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
    // An existing file that nobody holds is emptied and used again.
    GTrace trace;
    trace.Log(GBuffer("Main"), kHere, "again");
    EXPECT_EQ(ReadFile(LogFile()), "\n *** Main Loader.cpp:42 again");
    EXPECT_FALSE(Exists(LogFile(" (0)")));
}

TEST_F(GTraceTest, AlwaysUseNewFileTakesTheFirstNumberedName)
{
    WriteSettings(Settings(Section("Defaults", "\"Log\" \"1\"\n\"AlwaysUseNewFile\" \"1\"\n")));
    {
        GTrace trace;
        trace.Log(GBuffer("Main"), kHere, "first");
        EXPECT_EQ(trace.GetLogFile(), GPathName(LogFile().c_str())) << "no file yet: the plain name";
    }
    GTrace trace;
    trace.Log(GBuffer("Main"), kHere, "second");
    // The setting rules out using the existing file again, as the test before this one does. The
    // plain name is taken, so the numbering starts at 0.
    EXPECT_EQ(trace.GetLogFile(), GPathName(LogFile(" (0)").c_str()));
    EXPECT_NE(ReadFile(LogFile()).find("first"), std::string::npos) << "the old log is kept";
    EXPECT_NE(ReadFile(LogFile(" (0)")).find("second"), std::string::npos);
}

TEST_F(GTraceTest, ALogHeldByAnotherProcessIsLeftAlone)
{
    WriteSettings(Settings(Section("Defaults", "\"Log\" \"1\"\n")));
    WriteFile(LogFile(), "held");
    // Locks made with fcntl belong to a process and do not conflict inside it, so a second process
    // has to hold the file. The child reports over the first pipe that it has the lock, and the
    // second pipe keeps it alive until the checks are done.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const std::string held = LogFile();
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0)
    {
        ::close(release[1]);
        ::close(ready[0]);
        const int descriptor = ::open(held.c_str(), O_RDWR);
        // Start and length stay zero, and a length of zero extends the lock to the end of the
        // file, however long it grows.
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        // F_SETLK returns at once instead of waiting, so the child reports a failure and the
        // parent is not left hanging.
        const char status = descriptor >= 0 && ::fcntl(descriptor, F_SETLK, &lock) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &status, 1);
        // Waits until the parent closes its end, which makes read return without a byte. The child
        // closed its own copy of that end above; otherwise the read would never finish. Leaving
        // through _exit keeps the child from running the fixture's teardown.
        char done;
        (void)!::read(release[0], &done, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char status = 0;
    // The parent has closed its copy of the writing end, so a child that dies early gives 0 here
    // and not an endless wait.
    const ssize_t got = ::read(ready[0], &status, 1);
    if (got == 1 && status == 'y')
    {
        GTrace trace;
        trace.Log(GBuffer("Main"), kHere, "mine");
        EXPECT_EQ(trace.GetLogFile(), GPathName(LogFile(" (0)").c_str()));
        EXPECT_EQ(ReadFile(LogFile()), "held");
    }
    ::close(release[1]);
    ::close(ready[0]);
    int result = 0;
    ::waitpid(child, &result, 0);
    // Checked only after the child has been released and collected, so a failed check leaves no
    // process behind.
    EXPECT_EQ(got, 1);
    EXPECT_EQ(status, 'y') << "the child could not lock the file";
}

TEST_F(GTraceTest, LinksInPlaceOfTheTraceFilesAreNotFollowed)
{
    // The target holds valid settings that switch logging on, so following the link would show at
    // once.
    const std::string target = mFolder / "target";
    WriteFile(target, Settings(Section("Defaults", "\"Log\" \"1\"\n")));
    ASSERT_EQ(::mkdir(mDebug.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(target.c_str(), SettingsFile().c_str()), 0);
    {
        GTrace trace;
        EXPECT_FALSE(trace.IsLogEnabled(GBuffer("Main"))) << "the settings are not read through a link";
    }

    ::unlink(SettingsFile().c_str());
    WriteSettings(Settings(Section("Defaults", "\"Log\" \"1\"\n")));
    // An existing log file is emptied when it is used again, so opening the log through this link
    // would destroy the word "keep".
    const std::string victim = mFolder / "victim";
    WriteFile(victim, "keep");
    ASSERT_EQ(::symlink(victim.c_str(), LogFile().c_str()), 0);
    GTrace trace;
    trace.Log(GBuffer("Main"), kHere, "mine");
    EXPECT_EQ(ReadFile(victim), "keep");
    // The failed open counts as the first try.
    EXPECT_EQ(trace.GetLogFile(), GPathName(LogFile(" (1)").c_str()));
    EXPECT_NE(ReadFile(LogFile(" (1)")).find("mine"), std::string::npos);
}

TEST_F(GTraceTest, FoundationStartReadsTheSettingsAndStopRemovesThem)
{
    WriteSettings(Settings(Section("Defaults", "\"Log\" \"1\"\n")));
    // SetUp started the foundation before the settings were written, so this instance has logging
    // off. Only a restart picks them up.
    ASSERT_NE(GTrace::GetInstance(), nullptr);
    EXPECT_FALSE(GTrace::GetInstance()->IsLogEnabled(GBuffer("Main"))) << "read when the foundation started";

    GBasicFramework::Terminate();
    EXPECT_EQ(GTrace::GetInstance(), nullptr);
    // Also leaves the foundation running, as TearDown is going to terminate it once more.
    GBasicFramework::Initialize();
    ASSERT_NE(GTrace::GetInstance(), nullptr);
    EXPECT_TRUE(GTrace::GetInstance()->IsLogEnabled(GBuffer("Main")));
}

TEST_F(GTraceTest, DebugOptionTInstallsTheAssertReporter)
{
    // The option appears twice so that it can be handled once with no handler installed and once
    // with one in place.
    GTable<GString> arguments;
    arguments.Append(GString("-dt"));
    arguments.Append(GString("-dt"));
    GTrace* trace = GTrace::GetInstance();
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->GetAssertHandler(), nullptr);
    int32_t index = 0;
    bool flag = true;
    // Handles the argument at the index and moves the index past it: 0 becomes 1, and the next
    // call takes the second "-dt".
    ASSERT_TRUE(GDump::ProcessDebugOption(arguments, nullptr, index, flag));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(flag);
    EXPECT_NE(dynamic_cast<GDebugAssertHandler*>(trace->GetAssertHandler()), nullptr);
    ASSERT_TRUE(GDump::ProcessDebugOption(arguments, nullptr, index, flag));
    EXPECT_NE(dynamic_cast<GDebugAssertHandler*>(trace->GetAssertHandler()), nullptr) << "replaced";

    GTrace::SetInstance(nullptr);
    index = 0;
    // The option is still accepted when there is no trace to install a handler in.
    EXPECT_TRUE(GDump::ProcessDebugOption(arguments, nullptr, index, flag))
        << "without trace settings: nothing";
}

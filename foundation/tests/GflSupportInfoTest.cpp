// The support-information report: its helpers on real files in a scratch
// folder, its sections with stand-in system facts, and the full report of
// this test program itself.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/core/GDateTime.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GPathName.h"
#include "foundation/platform/linux/PLinuxPlatform.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/platform/linux/PLinuxProcessInfo.h"
#include "foundation/platform/linux/PLinuxSystemInfo.h"
#include "foundation/platform/GProcessInfo.h"
#include "foundation/platform/GSystemInfo.h"
#include "foundation/system/GflApplicationInfo.h"
#include "foundation/system/GflSupportInfo.h"
#include "foundation/text/GString.h"
#include "foundation/text/GUTF8Encoding.h"
#include "support/FoundationTest.h"
#include "support/ScratchFolder.h"
#include "support/StringTestSupport.h"

namespace
{
using string_test::Utf8;

// Names pass as raw bytes, so one std::string can go both to chmod or mkdir and to the code under
// test.
GPathName Path(const std::string& native)
{
    return GPathName::FromNativeBytes(native);
}

// The mode is applied by chmod once the content is written, so the umask cannot trim it and a mode
// without write permission does not stop the write. A failed ASSERT leaves just this helper; the
// calling test runs on, marked as failed.
void MakeFile(const std::string& path, size_t size, mode_t mode = 0600)
{
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

void MakeFolder(const std::string& path, mode_t mode = 0700)
{
    ASSERT_EQ(::mkdir(path.c_str(), mode), 0) << path;
    // mkdir masks its mode with the umask, so 0755 could come out smaller; chmod sets the exact
    // bits that the expected permission texts rely on.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// Splits at newlines without keeping them. A final newline adds no empty last entry, while an
// empty line in the middle is kept: "a\n\nb\n" gives "a", "" and "b". Line counts in the tests
// depend on this.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        // The last line may lack its newline; it then runs to the end of the text, and the next
        // start lies past the end, which stops the loop.
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Compares whole lines, so leading blanks, dashes and size padding have to match as well. The
// position does not matter, which lets tests check listings without assuming an order among
// siblings.
bool HasLine(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& each : lines)
    {
        if (each == line)
            return true;
    }
    return false;
}

// What a file line holds after the depth blanks and before the size.
std::string DateTimePermissions(const std::string& path)
{
    // The expected text is built from the file's real modification time, since a test cannot know
    // it beforehand. It goes through the same date and permission helpers as the report, so it
    // proves the layout of a line; the helpers themselves are checked against fixed texts in
    // PermissionTexts and ShortDateTexts.
    GDateTime modified;
    GFileSystem::GetModificationDate(Path(path), modified);
    GString time;
    modified.GetTimeText(time, true, GString(""));
    return Utf8(GflSupportInfo::GetShortDateText(modified)) + " " + Utf8(time) + " " +
           Utf8(GflSupportInfo::GetPermissionsText(Path(path)));
}

// A provider that leaves files of one extension out of its listings.
class SkippingSupportInfo : public GflSupportInfo
{
public:
    // The extension is given without its dot: "log" leaves out "c.log".
    explicit SkippingSupportInfo(const char* extension) { mSkippedExtensions.Append(GString(extension)); }
};

// A provider with product lines of its own.
class ProductSupportInfo : public GflSupportInfo
{
public:
    void AppendProductSection(GString& out) override
    {
        AppendLine(out, GString("Product:"), GString("extra"));
    }
};

// Stand-in facts: hardware lines that fail, and no processes at all.
class FailingSystemInfo : public PLinuxSystemInfo
{
public:
    void AppendHardwareInfo(GString& out) override
    {
        // Text is written before the throw on purpose: the caller must remove this unfinished
        // piece again, and the test looks for exactly that.
        out += GString("half a line");
        throw GSimpleException(2450);
    }
    void AppendExtraInfo(GString& out) override { out += GString("Extra:\tyes\n"); }
};

class EmptyProcessInfo : public PLinuxProcessInfo
{
public:
    // Emptying the table, rather than leaving it alone, makes the result independent of what the
    // caller had in it.
    void GetProcessList(GTable<GString>& names, bool) override { names.RemoveAll(); }
};

class SupportInfoTest : public FoundationTest
{
protected:
    // Installs known product data, so the report texts can be compared literally: 26 and 1100
    // appear as version "26.11", and 26110222 as the build number. A plain provider is installed
    // for each test, so a provider swapped in by one test does not reach the next.
    void SetUp() override
    {
        GflApplicationInfo::SetInstance(new GflApplicationInfo(
            GBuffer("Velmora Quarlex Corvane"), GBuffer("Quarlex Corvane"), GBuffer("QuarlexCorvane"),
            GBuffer("com.velmora.QuarlexCorvane"), GBuffer("QCV"), 26, 1100, 4, 0, 26110222, 1, GString("")));
        GflSupportInfo::SetInstance(new GflSupportInfo());
    }
    void TearDown() override
    {
        GflSupportInfo::SetInstance(nullptr);
        GflApplicationInfo::SetInstance(nullptr);
        // Takes back the entry that ModuleAndFileInformationLines sets. It runs after every test,
        // so removal must also work when nothing was set.
        GFileSystem::RemoveSpecialFolder(-6);
    }

    // Looks the instance up on each call, so it follows a later SetInstance. One must be
    // installed, because the pointer is dereferenced unchecked.
    GflSupportInfo& Provider() { return *GflSupportInfo::GetInstance(); }

    ScratchFolder mScratch;
};
} // namespace

TEST_F(SupportInfoTest, PermissionTexts)
{
    struct Case
    {
        mode_t mode;
        const char* text;
    };
    // Each digit of the mode covers one class, in the order owner, group, others, and an
    // underscore stands for a missing right. 0421 gives every class a different single right: 4 is
    // "r__", 2 is "_w_", 1 is "__x", together "r___w___x". Swapped classes or swapped bits would
    // show there.
    const Case cases[] = {
        {0750, "rwxr_x___"}, {0644, "rw_r__r__"}, {0000, "_________"},
        {0777, "rwxrwxrwx"}, {0421, "r___w___x"},
    };
    const std::string file = mScratch / "file";
    MakeFile(file, 1);
    for (const Case& c : cases)
    {
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        // std::oct prints a failing mode the way it is written in the table.
        EXPECT_EQ(Utf8(GflSupportInfo::GetPermissionsText(Path(file))), c.text) << std::oct << c.mode;
    }
    // A class that cannot be read shows question marks.
    EXPECT_EQ(Utf8(GflSupportInfo::GetPermissionsText(Path(mScratch / "missing"))), "?????????");
}

TEST_F(SupportInfoTest, ShortDateTexts)
{
    struct Case
    {
        int day, month, year;
        const char* text;
    };
    // Day comes first, and all three parts have two digits. 5 November 2026 gives "05/11/26",
    // which would read "11/05/26" if day and month were swapped; the year 2000 must keep both
    // zeros.
    const Case cases[] = {
        {5, 11, 2026, "05/11/26"},
        {31, 12, 1999, "31/12/99"},
        {1, 1, 2000, "01/01/00"},
        {10, 10, 2010, "10/10/10"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(GflSupportInfo::GetShortDateText(GDateTime(c.day, c.month, c.year, 12, 0, 0, true))),
                  c.text);
}

TEST_F(SupportInfoTest, FileLinesAlignTheSizeInTenCharacters)
{
    const std::string small = mScratch / "twelve.txt";
    MakeFile(small, 12, 0640);
    const std::string large = mScratch / "sparse.bin";
    {
        int fd = ::open(large.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // ftruncate extends the file without writing data, so a size beyond ten digits costs no
        // disk space.
        ASSERT_EQ(::ftruncate(fd, 12345678901LL), 0); // eleven digits, no blocks used
        ::close(fd);
    }
    // The text already present must survive: the line helpers append and do not replace.
    GString out("before\n");
    Provider().AppendFileLine(Path(small), 0, out);
    Provider().AppendFileLine(Path(large), 3, out);
    // One blank separates the permissions from a size that is right-aligned in ten characters: 12
    // is preceded by that blank and eight of padding, nine in all. The eleven digits of the large
    // file exceed the field and are printed in full, pushing the name right instead of being cut.
    // Depth 3 puts three blanks in front of the line.
    EXPECT_EQ(Utf8(out), "before\n" + DateTimePermissions(small) + "         12 twelve.txt\n" + "   " +
                             DateTimePermissions(large) + " 12345678901 sparse.bin\n");
    // Checks the expectation helper itself: its last nine characters are the permissions, and 0640
    // must read "rw_r_____".
    EXPECT_EQ(DateTimePermissions(small).substr(DateTimePermissions(small).size() - 9), "rw_r_____");
}

TEST_F(SupportInfoTest, FolderSummariesAtTheDepthLimit)
{
    const std::string empty = mScratch / "empty";
    MakeFolder(empty, 0750);
    // A subfolder is not a file, so the summary must still say that there are none.
    MakeFolder(empty + "/only a folder");
    MakeFile(empty + "/.hidden", 100); // hidden files are not counted
    GString out;
    // The two numbers are the current depth and the limit. With both at 0 the folder is already at
    // the limit, so it gets a one-line summary in place of a listing.
    Provider().AppendFolderListing(Path(empty), 0, 0, out);
    EXPECT_EQ(Utf8(out), empty + "\trwxr_x___ contains no files.\n");

    const std::string three = mScratch / "three";
    MakeFolder(three);
    MakeFile(three + "/a", 1);
    MakeFile(three + "/b", 2);
    MakeFile(three + "/c.log", 3);
    out = GString("");
    Provider().AppendFolderListing(Path(three), 0, 0, out);
    // The sizes add up as 1 + 2 + 3 = 6.
    EXPECT_EQ(Utf8(out), three + "\trwx______ contains 3 files, size = 6\n");

    // Skipped extensions give no line but still count in a summary.
    SkippingSupportInfo skipping("log");
    out = GString("");
    skipping.AppendFileLine(Path(three + "/c.log"), 1, out);
    EXPECT_TRUE(out.IsEmpty());
    skipping.AppendFolderListing(Path(three), 0, 0, out);
    EXPECT_EQ(Utf8(out), three + "\trwx______ contains 3 files, size = 6\n");
    out = GString("");
    // With limit 1 the folder itself is listed. Three lines remain: the heading, "a" and "b";
    // "c.log" is left out here although the summary above counted it.
    skipping.AppendFolderListing(Path(three), 0, 1, out);
    const std::vector<std::string> lines = Lines(Utf8(out));
    EXPECT_EQ(lines.size(), 3u) << Utf8(out);
    EXPECT_TRUE(HasLine(lines, " " + DateTimePermissions(three + "/a") + "          1 a"));
}

// Covers depth, hidden entries and collapsing in one tree. With limit 2, root is at depth 0 and
// sub at depth 1, so both are listed; deeper reaches the limit and is summed up.
TEST_F(SupportInfoTest, ListingsDescendToTheLimitAndCollapseResources)
{
    const std::string root = mScratch / "root";
    MakeFolder(root, 0750);
    MakeFile(root + "/a.txt", 12, 0640);
    MakeFile(root + "/.hidden", 5);
    MakeFolder(root + "/sub");
    MakeFile(root + "/sub/b.bin", 3);
    MakeFolder(root + "/sub/deeper");
    MakeFile(root + "/sub/deeper/c", 1);
    MakeFolder(root + "/sub/deeper/deepest");
    MakeFolder(root + "/sub/Resources", 0755);
    MakeFile(root + "/sub/Resources/r", 9);
    MakeFolder(root + "/.hidden folder");
    MakeFolder(root + "/debug");

    GflSupportInfo& provider = Provider();
    provider.AddCollapsedFolder(Path(root + "/debug"));
    GString out("kept\n");
    provider.AppendFolderListing(Path(root), 0, 2, out);
    const std::string text = Utf8(out);
    const std::vector<std::string> lines = Lines(text);
    // Files are indented by as many blanks as their depth, and subfolders by as many dashes.
    // "deeper" counts just its file "c", so "deepest" appears nowhere, and neither do the hidden
    // file and the hidden folder. "Resources" stands at the same depth as "deeper" but shows its
    // heading alone: collapsing goes before the summary.
    const std::vector<std::string> expected = {
        "kept",
        root + "\trwxr_x___",
        " " + DateTimePermissions(root + "/a.txt") + "         12 a.txt",
        "-sub\trwx______",
        "  " + DateTimePermissions(root + "/sub/b.bin") + "          3 b.bin",
        "--deeper\trwx______ contains 1 files, size = 1",
        "--Resources\trwxr_xr_x",
        "-debug\trwx______",
    };
    // The expected lines all differ, so an equal count together with each line being found means
    // that nothing extra was printed, whatever order the siblings came in.
    EXPECT_EQ(lines.size(), expected.size()) << text;
    for (const std::string& line : expected)
        EXPECT_TRUE(HasLine(lines, line)) << line << "\nin:\n" << text;
    // Files come before the subfolders of the same folder.
    EXPECT_LT(text.find("a.txt"), text.find("-sub"));
    EXPECT_LT(text.find("b.bin"), text.find("--deeper"));

    // A listing root that is itself named "Resources" is summed up.
    out = GString("");
    // The limit of 4 is far from reached, so the summary here comes from the folder's name. As the
    // starting folder it gets its file count, unlike the bare heading it had as a subfolder above.
    provider.AppendFolderListing(Path(root + "/sub/Resources"), 0, 4, out);
    EXPECT_EQ(Utf8(out), root + "/sub/Resources\trwxr_xr_x contains 1 files, size = 9\n");
}

// POSIX record locks belong to the process and the file, not to a descriptor: closing any
// descriptor of the file drops all locks the process has on it. The listing code must therefore
// get size, date and permissions without opening and closing the files, or a program that lists
// its own locked database would silently lose the lock.
TEST_F(SupportInfoTest, ListingsNeverDropTheProcesssRecordLocks)
{
    const std::string folder = mScratch / "locked";
    MakeFolder(folder);
    const std::string file = folder + "/database.config";
    MakeFile(file, 42);
    int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Zero start and length, counted from the beginning of the file, cover the whole file however
    // far it grows.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);

    GString out;
    // Three ways to reach the file's data are tried while the lock is held: the folder summary,
    // the listed file line and the single information line.
    Provider().AppendFolderListing(Path(folder), 0, 0, out); // summary
    Provider().AppendFolderListing(Path(folder), 0, 1, out); // file line
    GflSupportInfo::AppendFileInfoLine(out, Path(file));
    EXPECT_NE(Utf8(out).find("contains 1 files, size = 42"), std::string::npos);
    // The information line ends with a tab, the size, two tabs, the full path and a newline. The
    // date before it is left out of the comparison.
    EXPECT_NE(Utf8(out).find("\t42\t\t" + file + "\n"), std::string::npos);

    // Another process still sees this process's lock.
    const pid_t self = ::getpid();
    // The question has to come from another process, because F_GETLK never reports the caller's
    // own locks. A forked child does not inherit record locks, so it counts as a stranger to the
    // file.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        int other = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
        struct flock probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        // F_GETLK sets the type to F_UNLCK when the probed lock could be had; otherwise it
        // describes the lock in the way. Comparing the pid makes sure that it is the parent's lock
        // and not one from elsewhere.
        bool held = other >= 0 && ::fcntl(other, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK &&
                    probe.l_pid == self;
        // _exit leaves without running exit handlers or flushing the output buffers copied from
        // the parent, which might otherwise be printed twice.
        _exit(held ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the listing dropped the lock";
    ::close(fd);
}

TEST_F(SupportInfoTest, ListingsOfMissingFoldersKeepWhatWasWritten)
{
    GString out;
    Provider().AppendFolderListing(Path(mScratch / "missing"), 0, 3, out);
    // The slash binds tighter than the plus, so the path is joined first and the text is added to
    // it. A folder that cannot be read gives its heading with question marks and no exception,
    // even with depth left to descend.
    EXPECT_EQ(Utf8(out), mScratch / "missing" + "\t?????????\n");
    out = GString("");
    Provider().AppendFolderListing(Path(mScratch / "missing"), 0, 0, out);
    EXPECT_EQ(Utf8(out), mScratch / "missing" + "\t????????? contains no files.\n");
}

TEST_F(SupportInfoTest, ModuleAndFileInformationLines)
{
    const std::string program = mScratch / "program";
    MakeFile(program, 10, 0700);
    const std::string module = mScratch / "libthing.so";
    MakeFile(module, 5);
    // Entry -6 is pointed at the program file, and the module name is then resolved in that file's
    // folder: "libthing.so" must be found as the file beside "program". The real program's folder
    // plays no part.
    GFileSystem::SetSpecialFolder(-6, Path(program));

    GString out;
    GflSupportInfo::AppendModuleLine(out, "libnothing.so");
    EXPECT_EQ(Utf8(out), "\tDLL Not found:\tlibnothing.so\n");

    out = GString("");
    GflSupportInfo::AppendModuleLine(out, "libthing.so");
    GDateTime modified;
    GFileSystem::GetModificationDate(Path(module), modified);
    GString date;
    GString time;
    // This line uses GetDateText, not the two-digit short date of the folder listings, so
    // DateTimePermissions cannot serve as the expectation here.
    modified.GetDateText(date, true, GString(""), GString(""));
    modified.GetTimeText(time, true, GString(""));
    EXPECT_EQ(Utf8(out), "\t" + Utf8(date) + " " + Utf8(time) + "\t5\t\t" + module + "\n");
}

TEST_F(SupportInfoTest, ShortReportIsTheApplicationSectionAndTheHook)
{
    // The old content must disappear: the whole report replaces the text, whereas the section and
    // line helpers add to it.
    GString out("stale");
    Provider().GetSupportInfo(out, true);
    GString buildDate;
    GflApplicationInfo::GetInstance()->GetBuildDate(buildDate);
    const std::string section = "Application:\tVelmora Quarlex Corvane\nBuildDate:\t" + Utf8(buildDate) +
                                "\nVersion:\t26.11 Build 26110222\n\n";
    EXPECT_EQ(Utf8(out), section);

    // The hook is virtual, so a provider of another class adds its lines behind the unchanged
    // application section. The same string is passed again, so the first report must also be
    // cleared.
    GflSupportInfo::SetInstance(new ProductSupportInfo());
    GflSupportInfo::GetInstance()->GetSupportInfo(out, true);
    EXPECT_EQ(Utf8(out), section + "Product:\textra\n");
}

TEST_F(SupportInfoTest, FailingPartsAndEmptyProcessListsLeaveNothingBehind)
{
    GSystemInfo::SetInstance(new FailingSystemInfo());
    GProcessInfo::SetInstance(new EmptyProcessInfo());
    GString out("start\n");
    GflSupportInfo::AppendSystemSection(out, true, true, true, true);
    // The real facts go back in before the checks: these instances are shared by the process, and
    // the full report test needs the true processes and hardware.
    GSystemInfo::SetInstance(new PLinuxSystemInfo());
    GProcessInfo::SetInstance(new PLinuxProcessInfo());
    // "half a line" is gone, an empty process list leaves no heading either, and the parts around
    // them are still written. One failing part must not cost the rest of the report.
    EXPECT_EQ(Utf8(out),
              "start\nSystemVersion: \t" + PLinuxPlatform::GetOSVersionTextUTF8() + "\nExtra:\tyes\n");

    // Only the chosen parts.
    out = GString("");
    // With just the second switch on, the system version is the single line written.
    GflSupportInfo::AppendSystemSection(out, false, true, false, false);
    EXPECT_EQ(Utf8(out), "SystemVersion: \t" + PLinuxPlatform::GetOSVersionTextUTF8() + "\n");
}

TEST_F(SupportInfoTest, LineHelpers)
{
    // The text starts with an unfinished line, which AppendNewLine closes. The two others write
    // label, tab, value and newline; the blank in the path is neither quoted nor escaped.
    GString out("x");
    GflSupportInfo::AppendNewLine(out);
    GflSupportInfo::AppendLine(out, GString("Label:"), GString::FromUTF8("Wert ü"));
    GflSupportInfo::AppendPathLine(out, GString("Path:"), Path("/tmp/a b/c"));
    EXPECT_EQ(Utf8(out), "x\nLabel:\tWert ü\nPath:\t/tmp/a b/c\n");
}

// The whole report of this program, as a user would send it to support.
TEST_F(SupportInfoTest, FullReportOfItself)
{
    GString out;
    Provider().GetSupportInfo(out, false);
    const std::string report = Utf8(out);
    std::cout << report << std::flush;
    const std::vector<std::string> lines = Lines(report);

    // End of the last piece found. Searching onward from here checks the order of the sections,
    // not merely their presence.
    size_t position = 0;
    // Each piece is found after the one before.
    auto expectNext = [&](const std::string& piece)
    {
        size_t found = report.find(piece, position);
        EXPECT_NE(found, std::string::npos) << "missing after offset " << position << ": " << piece;
        // A missing piece leaves the position alone, so one gap gives one message and the pieces
        // after it are still looked for.
        if (found != std::string::npos)
            position = found + piece.size();
    };

    // 36 is the length of the compared text: 12 for "Application:", 1 for the tab and 23 for the
    // product name. The report must begin with it.
    ASSERT_EQ(report.compare(0, 36, "Application:\tVelmora Quarlex Corvane"), 0);
    expectNext("\nVersion:\t26.11 Build 26110222\n\n");

    // Machine facts under the report's labels, Linux values.
    struct utsname names;
    ASSERT_EQ(::uname(&names), 0);
    expectNext(std::string("Mach kernel version: \t") + names.sysname + " " + names.release);
    expectNext("\nProcessors physically available: \t");
    expectNext("\nProcessors logically available: \t");
    expectNext("\nProcessor type: \t");
    expectNext("\nMemory available: \t");
    expectNext(" MB\n\n");
    expectNext("SystemVersion: \t" + PLinuxPlatform::GetOSVersionTextUTF8() + "\n");

    // The running processes, this one among them.
    expectNext("*** Running Processes visible for this user: *** \n");
    // readlink writes no terminating zero. The array starts zeroed and its last byte is withheld
    // from the call, so the text is terminated at any length.
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string executable = self;
    const std::string executableName = executable.substr(executable.rfind('/') + 1);
    // Process names stand on lines of their own. This one is looked for in all lines, since its
    // place among the other processes is not known.
    EXPECT_TRUE(HasLine(lines, executableName));

    expectNext("\n\nLanguage:\tenUS\n");
    expectNext("Encoding:\t");
    const GTable<GString>& languages = GStringManager::GetLanguages();
    ASSERT_GT(languages.GetCount(), 0);
    // No blank stands between the colon and the count, and the names are parted by commas without
    // one at the end. Two languages "enUS" and "deDE" would give "Installed Languages:2 enUS,
    // deDE".
    std::string languageLine = "Installed Languages:" + std::to_string(languages.GetCount());
    for (int i = 0; i < languages.GetCount(); ++i)
        languageLine += " " + Utf8(languages[i]) + (i + 1 < languages.GetCount() ? "," : "");
    expectNext(languageLine);
    // The folders differ from machine to machine, so the labels and their order are checked here,
    // not the paths.
    const char* labels[] = {"GlobalSystemFolder:", "GlobalTempFolder:", "GlobalPreferences:",
                            "UserPreferences:",    "AppPath:",          "DllPath:",
                            "ResourcePath:"};
    for (const char* label : labels)
        expectNext(std::string("\n") + label + "\t");
    EXPECT_TRUE(HasLine(lines, "DllPath:\t" + executable));

    // The blocks, in order, the program's folder first.
    const std::string folder = executable.substr(0, executable.rfind('/'));
    expectNext("\n\n*** Start Installed Module Files\n" + folder + "\t");
    expectNext("*** End Installed Module Files\n");
    expectNext("\n*** Start System Prefs Files\n");
    // Matches the end of a folder heading: the path before it depends on the machine, and the tab
    // shows that the permissions follow.
    expectNext("Velmora Prefs Folder\t");
    expectNext("*** End System Prefs Files\n");
    expectNext("\n*** Start User Prefs Files\n");
    expectNext("Velmora Prefs Folder\t");
    expectNext("*** End User Prefs Files\n");
    expectNext("\n*** Start Frameworks\nNot on Linux: there are no framework folders (/Library/Frameworks).\n"
               "*** End Frameworks\n");
    expectNext("\n*** Start System Crashlog Files\nNot on Linux: there is no system crash-log folder "
               "(/Library/Logs/CrashReporter).\n*** End System Crashlog Files\n");
    // Whether this folder exists depends on the machine. Without it the start and end lines must
    // directly follow each other; with it the block begins with the folder's heading.
    if (::access("/var/lib/Velmora", F_OK) != 0)
        expectNext(
            "\n*** Start Velmora Application Support Files\n*** End Velmora Application Support Files\n");
    else
        expectNext("\n*** Start Velmora Application Support Files\n/var/lib/Velmora\t");
    expectNext("\n*** Start User Crashlogs Files\nNot on Linux: there is no user crash-log folder "
               "(~/Library/Logs/CrashReporter).\n*** End User Crashlog Files\n");
    // The last piece has to end exactly where the report ends, so text added behind the final
    // block fails here.
    EXPECT_EQ(position, report.size());
}

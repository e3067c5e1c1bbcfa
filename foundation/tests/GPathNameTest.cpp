/*
 * Checks path names as pure text: normalising, splitting, joining, comparing and converting
 * between path syntaxes. Ordinary construction normalises the text, while SetRawString stores it
 * untouched, and several tests depend on that difference. Most cases are tables of inputs and
 * expected results, and error cases compare the message ID of the exception. The last two tests
 * need a real current folder, so they run in a child process and report through its exit code.
 */
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GPathName.h"
#include "support/PathTestSupport.h"
#include "support/ScratchFolder.h"

using pathtest::P;
using pathtest::S;
using pathtest::Text;

namespace
{

// Returns 0 when nothing is thrown, so 0 cannot serve as an expected ID. The parameter is a plain
// function pointer, which means that the lambdas passed in cannot capture anything.
int ThrownID(void (*action)())
{
    try
    {
        action();
    }
    catch (const GException& e)
    {
        return e.GetMessageID();
    }
    return 0;
}

} // namespace

// A "." and one trailing separator are dropped, and ".." removes the name before it. A ".." with
// nothing left to remove stays: in "x/../../y" the first cancels x and the second remains, giving
// "../y". The same holds at the root, where "/../x" is unchanged. Doubled separators are not
// merged, so "a//b" keeps its empty name.
TEST(GPathName, Normalisation)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"/a/./b/", "/a/b"},
        {"a//b", "a//b"},
        {"a//", "a/"},
        {"//", "/"},
        {"/", "/"},
        {"a/b/../../c", "c"},
        {"../../x", "../../x"},
        {"/../x", "/../x"},
        {"a/..", ""},
        {"/a/..", "/"},
        {"/a/b/..", "/a"},
        {"./", ""},
        {".", ""},
        {"/.", "/"},
        {"/./", "/"},
        {"a/./../b", "b"},
        {"x/../../y", "../y"},
        {"/a/b/../../..", "/.."},
        {"/Users/x/", "/Users/x"},
        {"a/b/", "a/b"},
        {"/a/../b/./c/..", "/b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(GPathName(c.in)), c.out) << c.in;
    EXPECT_TRUE(GPathName("").IsEmpty());
    EXPECT_TRUE(GPathName().IsEmpty());
}

TEST(GPathName, ComparesExactlyWithoutCaseOrUnicodeFolding)
{
    EXPECT_FALSE(GPathName("/A/B") == GPathName("/a/b"));
    EXPECT_TRUE(GPathName("/a/b") == GPathName("/a/./b/"));
    // Both paths have the same normalised text, so they must also land in the same hash bucket.
    EXPECT_EQ(GPathName("/a/b").Hash(), GPathName("/a/./b/").Hash());

    // e + combining acute and the precomposed e-acute are different names.
    const GPathName decomposed = P("/x/e\xCC\x81");
    // Some file systems treat both spellings as one name. Here the bytes decide, so neither
    // spelling is converted into the other.
    const GPathName composed = P("/x/\xC3\xA9");
    EXPECT_FALSE(decomposed == composed);
    EXPECT_EQ(Text(decomposed), "/x/e\xCC\x81");
    EXPECT_EQ(Text(composed), "/x/\xC3\xA9");
}

// File names on this platform are arbitrary bytes. Those that are not valid UTF-8 must survive the
// way into a path and back, or the file could no longer be opened under its name.
TEST(GPathName, NativeBytesRoundTripEvenWhenNotUTF8)
{
    const std::string names[] = {
        "/plain/name.txt",
        "/latin1/caf\xE9",             // a Latin-1 byte, invalid UTF-8
        "/broken/\xC3",                // a truncated sequence
        "/over/\xC0\xAF",              // an overlong '/'
        "/emoji/\xF0\x9F\x98\x80.pdf", // outside the basic plane
        "/mixed/\xFF\xFE a \xE2\x82\xAC",
    };
    for (const std::string& name : names)
    {
        const GPathName path = GPathName::FromNativeBytes(name);
        EXPECT_EQ(path.GetNativeBytes(), name);
        // The bytes alone could match while the internal text differed, so the path built a second
        // time is compared as well.
        EXPECT_EQ(GPathName::FromNativeBytes(path.GetNativeBytes()), path);
    }
    // A stray byte never turns into a separator or a dot.
    EXPECT_EQ(GPathName::FromNativeBytes("/a/\xC0\xAF/..").GetNativeBytes(), "/a");
}

// The root is its own parent and has an empty name, yet HasParent is true for it. A single
// relative name such as "a" has no parent. For "a//b" the parent is "a", without the leftover
// separator.
TEST(GPathName, ParentAndName)
{
    const struct
    {
        const char* path;
        const char* parent;
        const char* name;
        bool hasParent;
    } cases[] = {
        {"/", "/", "", true},      {"/a", "/", "a", true},
        {"/a/b", "/a", "b", true}, {"a", "", "a", false},
        {"a/b", "a", "b", true},   {"", "", "", false},
        {"a//b", "a", "b", true},  {"/x/y.tar.gz", "/x", "y.tar.gz", true},
    };
    for (const auto& c : cases)
    {
        const GPathName path(c.path);
        EXPECT_EQ(Text(path.GetParent()), c.parent) << c.path;
        EXPECT_EQ(Text(path.GetName()), c.name) << c.path;
        EXPECT_EQ(path.HasParent(), c.hasParent) << c.path;
    }
    EXPECT_FALSE(GPathName("/").HasName());
    EXPECT_TRUE(GPathName("/a").HasName());
}

// The last dot divides the name, so "a.b.c" has the extension "c". A leading dot belongs to the
// name, so ".cfg" has no extension. "a." does have one, but it is empty, which is why HasExtension
// and an empty GetExtension can go together.
TEST(GPathName, Extensions)
{
    const struct
    {
        const char* path;
        const char* extension;
        const char* withoutExtension;
        bool hasExtension;
    } cases[] = {
        {"/x/a.txt", "txt", "a", true}, {"/x/.cfg", "", ".cfg", false}, {"/x/a.", "", "a", true},
        {"/x/a", "", "a", false},       {"/x/a.b.c", "c", "a.b", true}, {"/x/.a.b", "b", ".a", true},
        {"/", "", "", false},
    };
    for (const auto& c : cases)
    {
        const GPathName path(c.path);
        EXPECT_EQ(Text(path.GetExtension()), c.extension) << c.path;
        EXPECT_EQ(Text(path.GetNameWithoutExtension()), c.withoutExtension) << c.path;
        EXPECT_EQ(path.HasExtension(), c.hasExtension) << c.path;
    }
}

TEST(GPathName, SettingNamesAndExtensions)
{
    // An empty extension leaves the dot: "a.txt" becomes "a.", not "a". The root has no name to
    // extend and stays as it is.
    const struct
    {
        const char* path;
        const char* extension;
        const char* result;
    } extensionCases[] = {
        {"/x/a.txt", "pdf", "/x/a.pdf"}, {"/x/a", "pdf", "/x/a.pdf"}, {"/x/.cfg", "pdf", "/x/.cfg.pdf"},
        {"/x/a.", "pdf", "/x/a.pdf"},    {"/x/a.txt", "", "/x/a."},   {"/", "pdf", "/"},
    };
    for (const auto& c : extensionCases)
    {
        GPathName path(c.path);
        path.SetExtension(GString(c.extension));
        EXPECT_EQ(Text(path), c.result) << c.path;
    }

    // SetName replaces the whole last name including its extension, so "/x/a.txt" becomes "/x/b".
    // The root has no name to replace, so the new one is added below it.
    const struct
    {
        const char* path;
        const char* name;
        const char* result;
    } nameCases[] = {
        {"/x/a.txt", "b", "/x/b"}, {"/a", "b", "/b"}, {"a", "b", "b"}, {"/", "b", "/b"}, {"a/b", "c", "a/c"},
    };
    for (const auto& c : nameCases)
    {
        GPathName path(c.path);
        path.SetName(GString(c.name));
        EXPECT_EQ(Text(path), c.result) << c.path;
    }

    // The old extension is carried over if there is one; a name without an extension gains none.
    GPathName kept("/x/a.txt");
    kept.SetNameKeepExtension(GString("report"));
    EXPECT_EQ(Text(kept), "/x/report.txt");
    GPathName plain("/x/a");
    plain.SetNameKeepExtension(GString("report"));
    EXPECT_EQ(Text(plain), "/x/report");
}

// The joined path is normalised as a whole, so a ".." in the second part can remove names from the
// first: "/a/b" with "../c" gives "/a/c". An empty part on either side changes nothing. An
// absolute second part is refused with 40066, by the constructor and by Append alike.
TEST(GPathName, AppendAndFolderConstructor)
{
    EXPECT_EQ(Text(GPathName(GPathName("/a"), GPathName("b/c"))), "/a/b/c");
    EXPECT_EQ(Text(GPathName(GPathName("/"), GPathName("b"))), "/b");
    EXPECT_EQ(Text(GPathName(GPathName("/a/b"), GPathName("../c"))), "/a/c");
    EXPECT_EQ(Text(GPathName(GPathName("/a"), GPathName("../.."))), "/..");
    EXPECT_EQ(Text(GPathName(GPathName(""), GPathName("b"))), "b");
    EXPECT_EQ(Text(GPathName(GPathName("/a"), GPathName(""))), "/a");
    EXPECT_EQ(ThrownID([] { GPathName(GPathName("/a"), GPathName("/b")); }), 40066);
    EXPECT_EQ(ThrownID(
                  []
                  {
                      GPathName path("/a");
                      path.Append(GPathName("/b"));
                  }),
              40066);
}

// The common leading names are dropped, each name left in the base becomes "..", and the rest of
// the path follows. For "/a/b/c" from "/a/x", x gives ".." and the result is "../b/c". Names
// compare with case, so "/A/b" and "/a" share nothing but the root.
TEST(GPathName, RelativePaths)
{
    const struct
    {
        const char* path;
        const char* base;
        const char* result;
    } cases[] = {
        {"/a/b/c", "/a/x", "../b/c"},  {"/a/b", "/a", "b"},       {"/a", "/a", ""},
        {"/a/b", "/", "a/b"},          {"/a", "/a/b/c", "../.."}, {"/A/b", "/a", "../A/b"},
        {"/x/y", "/a/b", "../../x/y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(GPathName(c.path).GetRelativePath(GPathName(c.base))), c.result)
            << c.path << " " << c.base;
    // Both paths must be absolute, as a relative one gives no common starting point; either order
    // throws 40067.
    EXPECT_EQ(ThrownID([] { GPathName("a/b").GetRelativePath(GPathName("/a")); }), 40067);
    EXPECT_EQ(ThrownID([] { GPathName("/a/b").GetRelativePath(GPathName("a")); }), 40067);
}

// The match has to end at a separator, so "/a/bc" is not inside "/a/b" although the text begins
// the same. A path counts as inside itself. The empty folder contains the empty path but not "/a".
TEST(GPathName, IsInside)
{
    const struct
    {
        const char* path;
        const char* folder;
        bool inside;
    } cases[] = {
        {"/a/bc", "/a/b", false},  {"/a/b/c", "/a/b", true},
        {"/a/b/c", "/A/B", false}, {"/a/b", "/a/b", true},
        {"/a/b", "/a/b/c", false}, {"/x", "/", true},
        {"/", "/", true},          {"", "", true},
        {"/a", "", false},         {"a/b", "a", true},
        {"/a/b/c", "/a/b/", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GPathName(c.path).IsInside(GPathName(c.folder)), c.inside) << c.path << " in " << c.folder;
    // "/a/b/" is stored as "/a/b"; a raw trailing separator still works.
    GPathName rawFolder;
    rawFolder.SetRawString(GString("/a/b/"));
    EXPECT_TRUE(GPathName("/a/b/c").IsInside(rawFolder));
    EXPECT_FALSE(GPathName("/a/bc").IsInside(rawFolder));
}

TEST(GPathName, SyntaxConversions)
{
    // The prefix for long Windows paths is removed. In the UNC form the server becomes the first
    // name below the root, while a drive path starts with its letter and colon and has no leading
    // separator.
    GPathName windows;
    windows.SetWindowsPath(GString("\\\\?\\UNC\\srv\\share\\f"));
    EXPECT_EQ(Text(windows), "/srv/share/f");
    windows.SetWindowsPath(GString("\\\\?\\C:\\dir\\f"));
    EXPECT_EQ(Text(windows), "C:/dir/f");
    EXPECT_EQ(Text(GPathName("/a/b").GetWindowsPath()), "\\a\\b");

    // The result is escaped twice over: the space becomes %20 as in a URL, and the ampersand
    // becomes an XML entity.
    EXPECT_EQ(Text(GPathName("/a b/c&d").GetFileURL()), "file:///a%20b/c&amp;d");
    EXPECT_EQ(ThrownID([] { GPathName().SetVolumePath(GString("http://x/y")); }), 40090);
    EXPECT_EQ(ThrownID([] { GPathName().SetVolumePath(GString("ftp://x/y")); }), 40090);
    GPathName fileText;
    fileText.SetVolumePath(GString("file://x"));
    EXPECT_TRUE(fileText.IsRelative());

    EXPECT_EQ(Text(GPathName("/Volumes/Data/x").GetVolumePath()), "/Data/x");
    GPathName fromVolume;
    fromVolume.SetVolumePath(GString("/Data/x"));
    EXPECT_EQ(Text(fromVolume), "/Volumes/Data/x");
    // A volume whose name holds "/" (":" in its mount point) reads back as
    // the same volume, like a name with "/" further down the path.
    const GPathName slashVolume("/Volumes/A:B/c:d");
    EXPECT_EQ(Text(slashVolume.GetVolumePath()), "/A\\/B/c\\/d");
    fromVolume.SetVolumePath(slashVolume.GetVolumePath());
    EXPECT_EQ(fromVolume, slashVolume);
    // An empty name after "/Volumes/" is no volume: the path lies on the root.
    const GPathName noName = GPathName::FromNativeBytes("/Volumes//x");
    // The length 1 covers just the leading "/", so the root is the mount point and "Volumes"
    // counts as an ordinary folder name.
    EXPECT_EQ(noName.GetMountPointLength(noName.GetString()), 1);
    fromVolume.SetVolumePath(noName.GetVolumePath());
    EXPECT_EQ(fromVolume, noName);

    // In HFS syntax a colon separates names. An absolute path begins with the volume name, a
    // relative one with a colon, and "::" means the parent folder.
    GString hfs;
    PLinuxPathNameImpBase::ToHFSSyntax(GString("/Volumes/Data"), hfs);
    EXPECT_EQ(Text(hfs), "Data:");
    PLinuxPathNameImpBase::ToHFSSyntax(GString("a/b"), hfs);
    EXPECT_EQ(Text(hfs), ":a:b");
    PLinuxPathNameImpBase::ToHFSSyntax(GString(".."), hfs);
    EXPECT_EQ(Text(hfs), "::");
    GString posix;
    PLinuxPathNameImpBase::FromHFSSyntax(GString(":a:b"), posix);
    EXPECT_EQ(Text(posix), "a/b");
    PLinuxPathNameImpBase::FromHFSSyntax(GString("Data:x:y"), posix);
    EXPECT_EQ(Text(posix), "/Volumes/Data/x/y");

    // The number selects which characters are invalid: with 4 the colon, slash and asterisk are
    // replaced, with 0 the colon stays and the slash is replaced. The string is changed in place.
    GString name = S("a:b/c*d");
    PLinuxPathNameImpBase::ReplaceInvalidNameCharacters(name, 4, '_');
    EXPECT_EQ(Text(name), "a_b_c_d");
    name = S("a:b/c");
    PLinuxPathNameImpBase::ReplaceInvalidNameCharacters(name, 0, '-');
    EXPECT_EQ(Text(name), "a:b-c");
}

TEST(GPathName, RootsDepthAndMakeAbsolute)
{
    EXPECT_EQ(Text(GPathName("/a/b").GetRoot()), "/");
    EXPECT_TRUE(GPathName("a/b").GetRoot().IsEmpty());
    EXPECT_EQ(Text(GPathName("/a/b").GetPathBelowRoot()), "a/b");
    EXPECT_TRUE(GPathName("/").GetPathBelowRoot().IsEmpty());

    // The depth counts the names below the mount point: "/Volumes/Data/a/b" has two below the
    // volume Data. Paths elsewhere are counted from the root, but "/Volumes" itself gives 0.
    EXPECT_EQ(GPathName("/Volumes/Data").GetVolumeDepth(), 0);
    EXPECT_EQ(GPathName("/Volumes").GetVolumeDepth(), 0);
    EXPECT_EQ(GPathName("/Volumes/Data/a/b").GetVolumeDepth(), 2);
    EXPECT_EQ(GPathName("/a").GetVolumeDepth(), 1);
    EXPECT_EQ(GPathName("/Users/x").GetVolumeDepth(), 2);

    GPathName empty;
    empty.MakeAbsolute();
    EXPECT_EQ(Text(empty), "/");
    GPathName relative("a");
    relative.MakeAbsolute();
    EXPECT_EQ(Text(relative), "/a");
    EXPECT_EQ(ThrownID(
                  []
                  {
                      // The two leading dots are enough for the refusal with 40068, even though
                      // "..a" is an ordinary name and not a step to the parent.
                      GPathName path("..a");
                      path.MakeAbsolute();
                  }),
              40068);
}

// Copying and moving must take the raw text as it is. If they normalised it, "/a/./b/" would turn
// into "/a/b".
TEST(GPathName, CopiesKeepTextAndEmptyConstantIsEmpty)
{
    GPathName raw;
    raw.SetRawString(GString("/a/./b/"));
    const GPathName copy(raw);
    EXPECT_EQ(Text(copy), "/a/./b/");
    GPathName moved(std::move(raw));
    EXPECT_EQ(Text(moved), "/a/./b/");
    EXPECT_TRUE(GPathName::GetEmptyPath().IsEmpty());
}

namespace
{
// Runs fn in a child process (it changes the current folder) and returns its
// exit code.
int InChild(int (*fn)(const std::string&), const std::string& folder)
{
    const pid_t pid = ::fork();
    // _exit ends the child at once, without exit handlers or flushing output buffers inherited
    // from the parent, so test output is not printed twice.
    if (pid == 0)
        ::_exit(fn(folder));
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives 255, which no callback below returns, so a crash cannot pass
    // for a result.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}
} // namespace

TEST(GPathNameTest, FileURLOfARelativePathStartsAtTheCurrentFolder)
{
    ScratchFolder scratch;
    ASSERT_EQ(::mkdir((scratch / "here").c_str(), 0700), 0);
    // The change of folder stays in the child, so the other tests keep their current folder. The
    // exit code tells the failures apart: 2 for the set-up, 3 for a wrong URL, 4 for an exception.
    const int code = InChild(
        [](const std::string& folder)
        {
            if (::chdir((folder + "/here").c_str()) != 0)
                return 2;
            try
            {
                const std::string url = Text(GPathName("sub/f").GetFileURL());
                return url == "file://" + folder + "/here/sub/f" ? 0 : 3;
            }
            catch (...)
            {
                // An exception must not leave the callback: it would skip _exit, and the child
                // would go on running as a second copy of the test program.
                return 4;
            }
        },
        scratch.Path());
    EXPECT_EQ(code, 0);
}

TEST(GPathNameTest, FileURLOfARelativePathWithoutACurrentFolderThrows40010)
{
    ScratchFolder scratch;
    ASSERT_EQ(::mkdir((scratch / "gone").c_str(), 0700), 0);
    const int code = InChild(
        [](const std::string& folder)
        {
            // The child enters the folder and then removes it, so its current folder no longer has
            // a path. The order matters, since a removed folder cannot be entered.
            if (::chdir((folder + "/gone").c_str()) != 0 || ::rmdir((folder + "/gone").c_str()) != 0)
                return 2;
            try
            {
                // A relative path needs the current folder to become a URL. As that lookup fails
                // here, 40010 must be thrown; returning normally gives exit code 3.
                GPathName("f").GetFileURL();
                return 3;
            }
            catch (const GException& e)
            {
                return e.GetMessageID() == 40010 ? 0 : 4;
            }
        },
        scratch.Path());
    EXPECT_EQ(code, 0);
}

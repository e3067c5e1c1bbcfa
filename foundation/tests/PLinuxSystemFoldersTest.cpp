/*
 * Checks which paths the file system layer reports for system folders, the running program,
 * packages and volumes. The folder tests set environment variables and scratch folders first, then
 * compare native path bytes or the message ID of the exception thrown. Each variable's scope
 * object is declared after the scratch folder it names, so it is destroyed before that folder. The
 * mount table is checked on a fixed text, where every result is known, before the live system is
 * asked.
 */
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/core/GTable.h"
#include "foundation/errors/GException.h"
#include "foundation/files/GPathName.h"
#include "foundation/platform/linux/PLinuxFileSystemImp.h"
#include "foundation/platform/linux/PLinuxMountTable.h"
#include "support/ExceptionTestSupport.h"
#include "support/PathTestSupport.h"
#include "support/ScratchFolder.h"

using FS = PLinuxFileSystemImp;
using pathtest::EnvironmentScope;
using pathtest::P;
using pathtest::Text;

namespace
{

// Domain and kind pass through unchecked, so a test can also give numbers that do not exist, and
// the exception travels on to ThrownMessageID.
std::string Folder(int domain, int kind, bool create = false)
{
    GPathName folder;
    FS::GetSystemFolder(domain, kind, folder, create);
    return folder.GetNativeBytes();
}

} // namespace

TEST(PLinuxSystemFolders, XDGFolders)
{
    ScratchFolder home;
    EnvironmentScope homeVariable("HOME", home.Path().c_str());
    // The two XDG variables get no value, so the defaults below HOME apply and the settings of
    // whoever runs the test do not matter.
    EnvironmentScope config("XDG_CONFIG_HOME", nullptr);
    EnvironmentScope data("XDG_DATA_HOME", nullptr);

    // The scratch home is still empty here: the paths are worked out from the environment, and the
    // folders need not exist.
    EXPECT_EQ(Folder(1, 1), home.Path());
    EXPECT_EQ(Folder(2, 1), home.Path());
    EXPECT_EQ(Folder(1, 2), home / "Documents");
    EXPECT_EQ(Folder(1, 8), home / "Desktop");
    EXPECT_EQ(Folder(1, 4), home / ".config");
    // Domain 2 shares the home folder for kind 1, but kinds 4 and 5 lie outside it, in /var/lib.
    EXPECT_EQ(Folder(2, 4), "/var/lib");
    EXPECT_EQ(Folder(1, 5), home / ".local/share");
    EXPECT_EQ(Folder(2, 5), "/var/lib");
    EXPECT_EQ(Folder(1, 9), home / ".local/share/Trash");

    // The user-dirs file names the user's own folders.
    ASSERT_EQ(::mkdir((home / ".config").c_str(), 0700), 0);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the next lookup reads it.
    std::ofstream(home / ".config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                      "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                                      "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n";
    // $HOME in the file is replaced by the scratch home, while the absolute path on the next line
    // is taken as it stands.
    EXPECT_EQ(Folder(1, 8), home / "Schreibtisch");
    EXPECT_EQ(Folder(1, 2), "/srv/docs");

    ScratchFolder other;
    // Moving the configuration folder also moves the place where user-dirs.dirs is looked for. The
    // new folder has none, so kind 2 returns to Documents under the home even though the file in
    // .config still exists.
    EnvironmentScope config2("XDG_CONFIG_HOME", other.Path().c_str());
    EnvironmentScope data2("XDG_DATA_HOME", (other / "data").c_str());
    EXPECT_EQ(Folder(1, 4), other.Path());
    EXPECT_EQ(Folder(1, 2), home / "Documents");
    // Passing true makes the missing folder. The mode check below expects it to be open to its
    // owner alone.
    EXPECT_EQ(Folder(1, 5, true), other / "data");
    struct stat status;
    ASSERT_EQ(::stat((other / "data").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // An unknown domain and an unknown kind in a known domain have separate message IDs.
    EXPECT_EQ(ThrownMessageID([] { Folder(3, 1); }), 40276);
    EXPECT_EQ(ThrownMessageID([] { Folder(1, 42); }), 40277);
}

TEST(PLinuxSystemFolders, TemporaryFolderIsPrivate)
{
    ScratchFolder runtime;
    {
        EnvironmentScope variable("XDG_RUNTIME_DIR", runtime.Path().c_str());
        EXPECT_EQ(Folder(2, 7), runtime.Path());
        GPathName debug;
        FS::GetDebugFolder(debug);
        EXPECT_EQ(debug.GetNativeBytes(), runtime / "VelmoraDebug");
    }
    {
        // A link planted in place of the folder is refused.
        ASSERT_EQ(::symlink(runtime.Path().c_str(), (runtime / "planted").c_str()), 0);
        // The link leads to the very folder accepted above, so the refusal is due to the link and
        // not to its target.
        EnvironmentScope variable("XDG_RUNTIME_DIR", (runtime / "planted").c_str());
        EXPECT_EQ(ThrownMessageID([] { Folder(2, 7); }), 40064);
    }
    {
        EnvironmentScope variable("XDG_RUNTIME_DIR", nullptr);
        // Without a runtime folder the name carries the effective user ID, so users do not share
        // one: user 1000 gets /tmp/velmora-1000.
        const std::string expected = "/tmp/velmora-" + std::to_string(::geteuid());
        EXPECT_EQ(Folder(2, 7), expected);
        struct stat status;
        // lstat describes the name itself, so a link to a folder would fail the S_ISDIR check. The
        // owner is compared because any user can create names in /tmp.
        ASSERT_EQ(::lstat(expected.c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(status.st_uid, ::geteuid());
    }
}

TEST(PLinuxSystemFolders, ProgramPaths)
{
    char buffer[4096] = {};
    // The buffer starts zeroed and its last byte is left out of the read, so the text is
    // terminated.
    ASSERT_GT(::readlink("/proc/self/exe", buffer, sizeof buffer - 1), 0);
    const std::string executable(buffer);

    GPathName path;
    FS::GetProcessExecutablePath(path);
    EXPECT_EQ(path.GetNativeBytes(), executable);
    FS::GetMainProgramPath(path);
    EXPECT_EQ(path.GetNativeBytes(), executable);
    FS::GetApplicationPath(path);
    EXPECT_EQ(path.GetNativeBytes(), executable);
    FS::GetResourcesFolder(path);
    // Resources lies beside the executable: /a/b/program gives /a/b/Resources.
    EXPECT_EQ(path.GetNativeBytes(), executable.substr(0, executable.rfind('/')) + "/Resources");
    GPathName bundle;
    FS::GetBundleExecutable(P("/opt/x/program"), bundle);
    EXPECT_EQ(bundle.GetNativeBytes(), "/opt/x/program");

    ::getcwd(buffer, sizeof buffer);
    FS::GetCurrentFolder(path);
    EXPECT_EQ(path.GetNativeBytes(), std::string(buffer));
}

TEST(PLinuxSystemFolders, PackagesAndRoots)
{
    ScratchFolder scratch;
    ASSERT_EQ(::mkdir((scratch / "Tool.app").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((scratch / "Tool.app/Contents").c_str(), 0700), 0);
    std::ofstream(scratch / "Tool.app/Contents/file") << "x";
    std::ofstream(scratch / "file.app") << "x";
    // Upper.APP and Marked.APP share the upper-case extension, which is not enough by itself. Only
    // the second has Contents/PkgInfo, and that makes it a package.
    ASSERT_EQ(::mkdir((scratch / "Upper.APP").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((scratch / "Marked.APP").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((scratch / "Marked.APP/Contents").c_str(), 0700), 0);
    std::ofstream(scratch / "Marked.APP/Contents/PkgInfo") << "APPL????";

    EXPECT_TRUE(FS::IsPackage(P(scratch / "Tool.app")));
    EXPECT_FALSE(FS::IsPackage(P(scratch / "file.app")));
    EXPECT_FALSE(FS::IsPackage(P(scratch / "Upper.APP")));
    EXPECT_TRUE(FS::IsPackage(P(scratch / "Marked.APP")));
    // A missing item raises an exception instead of counting as "not a package".
    EXPECT_EQ(ThrownMessageID([&] { FS::IsPackage(P(scratch / "missing.app")); }), 40064);

    GPathName root;
    // The search climbs past Contents to the enclosing package, two levels above the file.
    FS::GetPackageRoot(P(scratch / "Tool.app/Contents/file"), root);
    EXPECT_EQ(root.GetNativeBytes(), scratch / "Tool.app");
    EXPECT_EQ(ThrownMessageID([&] { FS::GetPackageRoot(P(scratch / "file.app"), root); }), 40061);
    EXPECT_EQ(ThrownMessageID([&] { FS::GetFrameworkRoot(P(scratch / "file.app"), root); }), 40062);
}

TEST(PLinuxSystemFolders, MountTableAndVolumes)
{
    const std::string text =
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "28 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
        "40 28 0:45 / /mnt/nfs\\040share rw - nfs4 server.example:/export/home rw,vers=4.2\n"
        "41 28 0:46 / /mnt/win rw - cifs //nas/Public rw\n"
        "42 28 0:47 / /mnt/ssh rw - fuse.sshfs user@host:/data rw\n"
        "43 28 8:17 / /media/me/STICK rw,nosuid - vfat /dev/sdb1 rw\n"
        "broken line\n";
    const std::vector<PLinuxMountTable::Mount> mounts = PLinuxMountTable::Parse(text);
    // The broken line is dropped without failing the parse, and the others keep their order, so
    // indexes 0 to 5 below follow the text.
    ASSERT_EQ(mounts.size(), 6u);
    // The table writes a space as a backslash and the octal number 040, which is 32 in decimal.
    // Parsing has to undo this before paths are compared.
    EXPECT_EQ(mounts[2].mMountPoint, "/mnt/nfs share");
    EXPECT_EQ(mounts[2].mFileSystem, "nfs4");
    EXPECT_EQ(mounts[1].mMajor, 254u);

    const struct
    {
        size_t index;
        const char* url;
        const char* name;
    } cases[] = {
        {1, "", ""},
        {2, "nfs://server.example/export/home", "nfs share"},
        {3, "smb://nas/Public", "win"},
        {4, "sftp://user@host/data", "ssh"},
        {5, "", "STICK"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(PLinuxMountTable::GetRemountURL(mounts[c.index]), c.url) << c.index;
        EXPECT_EQ(PLinuxMountTable::GetVolumeName(mounts[c.index]), c.name) << c.index;
    }
    const PLinuxMountTable::Mount* found =
        PLinuxMountTable::FindForPath(mounts, "/mnt/nfs share/x", makedev(0, 45));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->mFileSystem, "nfs4");
    // "/mnt/nfs shared" begins with the text of the mount point "/mnt/nfs share" but does not lie
    // below it. Whole path components have to match, so the answer is the root mount, whose device
    // is 254:0.
    found = PLinuxMountTable::FindForPath(mounts, "/mnt/nfs shared", makedev(254, 0));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->mMountPoint, "/");

    // The live table: the temporary folder is local, on the same volume as
    // itself, and "/" has no volume name.
    ScratchFolder scratch;
    EXPECT_EQ(FS::GetVolumeKind(P(scratch.Path()), true), 1);
    EXPECT_TRUE(FS::IsSameVolume(P(scratch.Path()), P(scratch.Path())));
    GString name;
    EXPECT_FALSE(FS::GetVolumeName(GPathName("/"), name));
    EXPECT_FALSE(FS::IsVolumeMounted(GString("no-such-volume-name")));
    EXPECT_TRUE(FS::GetVolumeRemountURL(P(scratch.Path())).IsEmpty());
}

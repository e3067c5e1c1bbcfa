// Packages, program paths, system folders and volumes of
// PLinuxFileSystemImp.

#include "foundation/platform/linux/PLinuxFileSystemImp.h"

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/core/GTable.h"
#include "foundation/errors/GException.h"
#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/platform/linux/PLinuxMountTable.h"
#include "foundation/platform/linux/PLinuxTrash.h"

namespace
{

// Adds a slash only when folder does not already end in one, so "/" and "tmp" give "/tmp", not
// "//tmp". An empty folder yields "/name", an absolute path.
std::string Join(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// An unset, empty or relative variable comes back as an empty string, which callers take as the
// sign to use their own default.
std::string EnvironmentFolder(const char* name)
{
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] == '/')
        return value;
    return std::string();
}

std::string ConfigHome()
{
    std::string folder = EnvironmentFolder("XDG_CONFIG_HOME");
    return folder.empty() ? Join(PLinuxTrash::GetHome(), ".config") : folder;
}

// A folder of ~/.config/user-dirs.dirs, such as XDG_DOCUMENTS_DIR, or the
// fallback below the home folder. Values are "$HOME/..." or absolute.
std::string UserDirectory(const char* key, const char* fallback)
{
    const std::string home = PLinuxTrash::GetHome();
    std::ifstream file(Join(ConfigHome(), "user-dirs.dirs"));
    std::string line;
    // The "=" belongs to the prefix, so a longer key that merely begins with this one does not
    // match.
    const std::string prefix = std::string(key) + "=";
    while (file && std::getline(file, line))
    {
        // Leading blanks are skipped and the key must start right there, so a line beginning with
        // "#" fails the comparison.
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0)
            continue;
        std::string value = line.substr(start + prefix.size());
        if (value.size() < 2 || value.front() != '"')
            continue;
        const size_t close = value.rfind('"');
        // The last quote is also the first one, so the value was never closed and the line is
        // ignored.
        if (close == 0)
            continue;
        value = value.substr(1, close - 1);
        std::string unescaped;
        // A backslash is dropped and the character after it is kept as it stands, so an escaped
        // quote or backslash survives. A lone backslash at the end is kept.
        for (size_t i = 0; i < value.size(); ++i)
        {
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            unescaped += value[i];
        }
        // Five is the length of "$HOME". With the home folder /home/u, "$HOME/Docs" becomes
        // "/home/u" plus "/Docs".
        if (unescaped.compare(0, 5, "$HOME") == 0)
            unescaped = home + unescaped.substr(5);
        // A value that is empty or still relative does not end the search; a later line with the
        // same key may supply one, else the fallback applies.
        if (!unescaped.empty() && unescaped[0] == '/')
            return unescaped;
    }
    return Join(home, fallback);
}

// Creates path and its missing parents, parents first, by recursing on the part before the last
// slash: for /a/b/c it handles /a/b, then /a. Recursion ends at the first ancestor that exists, or
// at a path whose only slash is the leading one.
void MakeFolders(const std::string& path)
{
    struct stat status;
    if (::stat(path.c_str(), &status) == 0)
        return;
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        MakeFolders(path.substr(0, slash));
    // EEXIST is accepted because another process may create the folder between the stat above and
    // this call.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        PLinuxFileSystemImp::ThrowErrno(errno);
}

// The private temporary folder: $XDG_RUNTIME_DIR, else /tmp/velmora-<uid>,
// created owner-only. Anything that is not a real folder of this user is
// refused, so that nobody can plant a link or a shared folder there.
std::string TemporaryFolder()
{
    std::string folder = EnvironmentFolder("XDG_RUNTIME_DIR");
    if (folder.empty())
    {
        folder = "/tmp/velmora-" + std::to_string(::geteuid());
        // An existing entry is no error here, since a second run finds the folder of the first;
        // what it really is gets checked below.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            PLinuxFileSystemImp::ThrowErrno(errno);
    }
    struct stat status;
    // lstat looks at the entry itself. With stat, a symbolic link would be judged by its target
    // and pass the folder test.
    if (::lstat(folder.c_str(), &status) != 0)
        PLinuxFileSystemImp::ThrowErrno(errno);
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        PLinuxFileSystemImp::ThrowErrno(EACCES);
    return folder;
}

// Reads the link /proc/self/exe. readlink neither ends the text with a null nor reports
// truncation, so a completely filled buffer counts as too small and is doubled, from 512 to 1024
// and so on, until at least one byte stays free.
std::string ExecutablePath()
{
    std::vector<char> buffer(512);
    for (;;)
    {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            PLinuxFileSystemImp::ThrowErrno(errno);
        if (static_cast<size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

// Climbs from path towards the root and stores the nearest item that passes test, path itself
// included. For /opt/A.app/Contents/x it tries x, then Contents, then stops at A.app. When nothing
// passes, it throws failure and leaves root untouched.
void FindRoot(const GPathName& path, GPathName& root, bool (*test)(const GPathName&), int failure)
{
    GPathName current = path;
    for (;;)
    {
        if (!current.HasName() || current.GetName().IsEmpty())
            throw GSimpleException(failure);
        const GPathName parent = current.GetParent();
        // This check comes before the test, so an item directly below /Volumes ends the search
        // without being tested itself.
        if (parent.GetNativeBytes() == "/Volumes")
            throw GSimpleException(failure);
        if (test(current))
        {
            root = current;
            return;
        }
        current = parent;
    }
}

} // namespace

// ---------------------------------------------------------------- packages

bool PLinuxFileSystemImp::IsPackage(const GPathName& path)
{
    GExceptionContextScope scope(path);
    const GPathName resolved = ResolvePath(path);
    if (!FolderExists(resolved))
        return false;
    // The extension comes from the path as given, while the folder test uses the resolved one, so
    // a link named X.app to a plain folder counts as a package. The comparison is case-sensitive.
    const std::string extension = GPathName(path.GetExtension()).GetNativeBytes();
    if (extension == "app" || extension == "bundle" || extension == "pkg" || extension == "mpkg")
        return true;
    // No package flag on Linux; a package marker file still counts.
    return FileExists(GPathName(GPathName(path, GPathName("Contents")), GPathName("PkgInfo")));
}

bool PLinuxFileSystemImp::IsFramework(const GPathName& path)
{
    GExceptionContextScope scope(path);
    const GPathName resolved = ResolvePath(path);
    return FolderExists(resolved) && GPathName(path.GetExtension()).GetNativeBytes() == "framework";
}

void PLinuxFileSystemImp::GetPackageRoot(const GPathName& path, GPathName& root)
{
    GExceptionContextScope scope(path);
    FindRoot(path, root, &IsPackage, GMessageID::kPackageRootNotFound);
}

void PLinuxFileSystemImp::GetFrameworkRoot(const GPathName& path, GPathName& root)
{
    GExceptionContextScope scope(path);
    FindRoot(path, root, &IsFramework, GMessageID::kFrameworkRootNotFound);
}

// ---------------------------------------------------------------- program paths

void PLinuxFileSystemImp::GetApplicationPath(GPathName& path)
{
    // The file of the module that holds this code: the program, or the
    // shared library the foundation was linked into.
    Dl_info info;
    // dladdr returns 0 on failure, and the name it gives may be relative, depending on how the
    // program was started. Only an absolute name is used; otherwise the executable of the process
    // is taken below.
    if (::dladdr(reinterpret_cast<void*>(&PLinuxFileSystemImp::GetApplicationPath), &info) != 0 &&
        info.dli_fname != nullptr && info.dli_fname[0] == '/')
    {
        // Given a null buffer, realpath allocates the result itself, so it has to be copied and
        // then freed here.
        char* real = ::realpath(info.dli_fname, nullptr);
        if (real != nullptr)
        {
            const std::string file(real);
            ::free(real);
            if (file != "/")
                path = GPathName::FromNativeBytes(file);
            if (!path.IsEmpty())
                return;
        }
    }
    GetMainProgramPath(path);
}

void PLinuxFileSystemImp::GetMainProgramPath(GPathName& path)
{
    GetProcessExecutablePath(path);
}

void PLinuxFileSystemImp::GetBundleExecutable(const GPathName& bundle, GPathName& executable)
{
    // Linux programs are plain files: the "bundle" is the executable itself.
    executable = bundle;
}

// The folder is "Resources" beside the running executable: /opt/x/prog gives /opt/x/Resources.
// Whether it exists is not checked.
void PLinuxFileSystemImp::GetResourcesFolder(GPathName& folder)
{
    GPathName program;
    GetProcessExecutablePath(program);
    folder = GPathName(program.GetParent(), GPathName("Resources"));
}

void PLinuxFileSystemImp::GetProcessExecutablePath(GPathName& path)
{
    path = GPathName::FromNativeBytes(ExecutablePath());
}

void PLinuxFileSystemImp::GetCurrentFolder(GPathName& folder)
{
    std::string bytes;
    int error = 0;
    if (!PLinuxPathNameImpBase::GetCurrentFolderBytes(bytes, error))
        ThrowErrno(error);
    folder = GPathName::FromNativeBytes(bytes);
}

// ---------------------------------------------------------------- system folders

void PLinuxFileSystemImp::GetSystemFolder(int domain, int kind, GPathName& folder, bool create)
{
    // Checked before the kind, so a bad domain throws even for kinds that give the same folder in
    // both domains.
    if (domain != kUserDomain && domain != kLocalDomain)
        throw GException(GMessageID::kInvalidDomain);
    // Only the applications, library and application support kinds depend on this; the others
    // ignore the domain.
    const bool user = domain == kUserDomain;
    std::string path;
    switch (kind)
    {
    // This kind, the temporary folder and the administration folder return at once, so create has
    // no effect on them. The kinds that break out of the switch reach MakeFolders.
    case kHomeFolder:
        folder = GPathName::FromNativeBytes(PLinuxTrash::GetHome());
        return;
    case kTemporaryFolder:
        folder = GPathName::FromNativeBytes(TemporaryFolder());
        return;
    case kDocumentsFolder:
        path = UserDirectory("XDG_DOCUMENTS_DIR", "Documents");
        break;
    case kDesktopFolder:
        path = UserDirectory("XDG_DESKTOP_DIR", "Desktop");
        break;
    case kApplicationsFolder:
        path = user ? Join(PLinuxTrash::GetHome(), ".local/bin") : "/usr/local/bin";
        break;
    case kLibraryFolder:
        // The preference folders are the library folder plus "/Preferences/"
        // on the original platform; here they are the configuration folders
        // themselves.
        path = user ? ConfigHome() : "/var/lib";
        break;
    case kApplicationSupportFolder:
        path = user ? PLinuxTrash::GetDataHome() : "/var/lib";
        break;
    case kAdministrationFolder:
        folder = GPathName("/usr");
        return;
    case kTrashFolder:
        path = PLinuxTrash::GetHomeTrash();
        break;
    default:
        throw GException(GMessageID::kInvalidFolderKind);
    }
    // Runs before folder is assigned, so a failure to create leaves the caller's value as it was.
    if (create)
        MakeFolders(path);
    folder = GPathName::FromNativeBytes(path);
}

void PLinuxFileSystemImp::GetTemporaryFolder(GPathName& folder)
{
    // Either valid domain would do, since the temporary folder is chosen without looking at it.
    GetSystemFolder(kLocalDomain, kTemporaryFolder, folder, false);
}

void PLinuxFileSystemImp::GetDebugFolder(GPathName& folder)
{
    GetTemporaryFolder(folder);
    if (FileExists(folder))
        folder.SetName(GString("VelmoraDebug"));
    else
        folder.Append(GPathName("VelmoraDebug"));
}

// ---------------------------------------------------------------- volumes

int PLinuxFileSystemImp::GetVolumeKind(const GPathName& path, bool resolve)
{
    GExceptionContextScope scope(path);
    const std::string native = resolve ? NativeOf(ResolvePath(path)) : NativeOf(path);
    struct stat status;
    if (::stat(native.c_str(), &status) != 0)
        ThrowErrno(errno);
    // The list stays in a local variable because mount is a pointer that is still used after the
    // search.
    const std::vector<PLinuxMountTable::Mount> mounts = PLinuxMountTable::Read();
    const PLinuxMountTable::Mount* mount = PLinuxMountTable::FindForPath(mounts, native, status.st_dev);
    if (mount != nullptr && PLinuxMountTable::IsNetworkFileSystem(mount->mFileSystem))
        return 2;
    return 1;
}

bool PLinuxFileSystemImp::IsSameVolume(const GPathName& first, const GPathName& second)
{
    const std::string a = NativeOf(ResolvePath(first));
    const std::string b = NativeOf(ResolvePath(second));
    struct stat one;
    struct stat two;
    if (::stat(a.c_str(), &one) != 0)
        ThrowErrno(errno);
    if (::stat(b.c_str(), &two) != 0)
        ThrowErrno(errno);
    // Compares device numbers, not mount points, so two mounts of one file system that share a
    // device number count as the same volume.
    return one.st_dev == two.st_dev;
}

bool PLinuxFileSystemImp::FindVolumeByName(const GString& name, GString& mountPoint)
{
    // Cleared first, so a false return leaves an empty mount point and not an old value.
    mountPoint = GString();
    const std::string wanted = GPathName::EncodeNative(GPathName::ToUnits(name));
    // Without this, an empty name would match a mount whose own volume name is empty.
    if (wanted.empty())
        return false;
    for (const PLinuxMountTable::Mount& mount : PLinuxMountTable::Read())
    {
        // If several mounts share the name, the first in the order of the mount list wins.
        if (PLinuxMountTable::GetVolumeName(mount) == wanted)
        {
            mountPoint = GPathName::FromNativeBytes(mount.mMountPoint).GetNativePath();
            return true;
        }
    }
    return false;
}

bool PLinuxFileSystemImp::IsVolumeMounted(const GString& name)
{
    GExceptionContextScope scope(name);
    GString mountPoint;
    return FindVolumeByName(name, mountPoint);
}

// Unlike GetVolumeKind, an empty path or a failed stat gives false here instead of going through
// ThrowErrno. name is written only on success.
bool PLinuxFileSystemImp::GetVolumeName(const GPathName& path, GString& name)
{
    const std::string native = path.GetNativeBytes();
    struct stat status;
    if (native.empty() || ::stat(native.c_str(), &status) != 0)
        return false;
    const std::vector<PLinuxMountTable::Mount> mounts = PLinuxMountTable::Read();
    const PLinuxMountTable::Mount* mount = PLinuxMountTable::FindForPath(mounts, native, status.st_dev);
    if (mount == nullptr)
        return false;
    const std::string volume = PLinuxMountTable::GetVolumeName(*mount);
    if (volume.empty())
        return false;
    name = GPathName::FromUnits(GPathName::DecodeNative(volume.data(), volume.size()));
    return true;
}

// The path is used without resolving it first. A failed stat is raised as an error, while a path
// without a mount gives an empty string.
GString PLinuxFileSystemImp::GetVolumeRemountURL(const GPathName& path)
{
    GExceptionContextScope scope(path);
    const std::string native = NativeOf(path);
    struct stat status;
    if (::stat(native.c_str(), &status) != 0)
        ThrowErrno(errno);
    const std::vector<PLinuxMountTable::Mount> mounts = PLinuxMountTable::Read();
    const PLinuxMountTable::Mount* mount = PLinuxMountTable::FindForPath(mounts, native, status.st_dev);
    if (mount == nullptr)
        return GString();
    const std::string url = PLinuxMountTable::GetRemountURL(*mount);
    return GPathName::FromUnits(GPathName::DecodeNative(url.data(), url.size()));
}

GTable<GString> PLinuxFileSystemImp::GetMountedVolumeURLs()
{
    GTable<GString> urls;
    for (const PLinuxMountTable::Mount& mount : PLinuxMountTable::Read())
    {
        // Mounts without a remount URL are left out, so the table can be shorter than the mount
        // list.
        const std::string url = PLinuxMountTable::GetRemountURL(mount);
        if (!url.empty())
            urls.Append(GPathName::FromUnits(GPathName::DecodeNative(url.data(), url.size())));
    }
    return urls;
}

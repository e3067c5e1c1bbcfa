/*
 * Offers the file operations as static calls that check their paths and then hand over to the
 * platform class Imp. Checked and CheckedPair do this for one and two paths, while NoThrow turns a
 * bad path or a GException into false. Some calls add logic of their own: CreateUnique searches
 * for a free numbered name, and RenameFile and SetFileType fit the extension to a file type. The
 * well-known folders come through Filled or SystemFolder, which turn the platform's output
 * parameter into a return value. The only state kept here is the pair of counters for unique
 * names.
 */
#include "foundation/files/GFileSystem.h"

#include <random>
#include <utility>

#include "foundation/core/GDateTime.h"
#include "foundation/core/GTable.h"
#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GFileSystemIterator.h"
#include "foundation/files/GFileType.h"
#include "foundation/platform/linux/PLinuxFileSystemImp.h"

using Imp = PLinuxFileSystemImp;

namespace
{

// Unique-name counters; -1 until first seeded.
int sFileCounter = -1;
// Folders count separately from files. Each counter is kept between calls and shared by all
// templates of its sort.
int sFolderCounter = -1;

// An empty path counts as not absolute, whatever IsRelative says about it.
bool IsAbsolutePath(const GPathName& path)
{
    return !path.IsEmpty() && !path.IsRelative();
}

// Every operation checks its path first, then asks the platform.
template <typename Result, typename... Parameters, typename... Arguments>
Result Checked(Result (*operation)(const GPathName&, Parameters...), const GPathName& path,
               Arguments&&... arguments)
{
    // Parameters come from the function pointer and Arguments from the call, so the two may differ
    // as long as they convert, as nullptr does to a pointer. A function pointer carries no default
    // arguments, so callers must spell out each one.
    GFileSystem::CheckPath(path);
    return operation(path, std::forward<Arguments>(arguments)...);
}

// Both paths are checked before the operation starts, so a bad second path cannot leave the first
// one half processed.
template <typename Result, typename... Parameters, typename... Arguments>
Result CheckedPair(Result (*operation)(const GPathName&, const GPathName&, Parameters...),
                   const GPathName& first, const GPathName& second, Arguments&&... arguments)
{
    GFileSystem::CheckPath(first);
    GFileSystem::CheckPath(second);
    return operation(first, second, std::forward<Arguments>(arguments)...);
}

// The NoThrow twin of an operation: false for a path that is not absolute
// and for any failure.
template <typename Operation> bool NoThrow(const GPathName& path, Operation&& operation)
{
    // The path is tested here instead of through CheckPath, which can report a bad path only by
    // throwing.
    if (!IsAbsolutePath(path))
        return false;
    try
    {
        // Only GException is turned into false. That includes GMemoryException, but a plain
        // std::bad_alloc passes through to the caller.
        return operation();
    }
    catch (const GException&)
    {
        return false;
    }
}

// A folder the platform names.
GPathName Filled(void (*fill)(GPathName&))
{
    // The platform call fills a local path, so callers can return the result directly.
    GPathName path;
    fill(path);
    return path;
}

GPathName SystemFolder(int domain, int kind)
{
    GPathName path;
    Imp::GetSystemFolder(domain, kind, path, true);
    return path;
}

} // namespace

// Public so that code outside this class, such as GAtomicFileOutStream, can refuse a path before
// it starts work.
void GFileSystem::CheckPath(const GPathName& path)
{
    Imp::CheckAbsolute(path);
}

// ---- Existence and identity ----

bool GFileSystem::FolderExists(const GPathName& path)
{
    return Checked(Imp::FolderExists, path);
}

bool GFileSystem::FileExists(const GPathName& path)
{
    return Checked(Imp::FileExists, path);
}

bool GFileSystem::FolderExistsNoThrow(const GPathName& path)
{
    // Goes straight to the platform without CheckPath, because a throw would break the promise in
    // the name.
    return Imp::FolderExistsNoThrow(path);
}

bool GFileSystem::FileExistsNoThrow(const GPathName& path)
{
    return Imp::FileExistsNoThrow(path);
}

bool GFileSystem::IsSameFile(const GPathName& path1, const GPathName& path2)
{
    return CheckedPair(Imp::IsSameFile, path1, path2);
}

bool GFileSystem::IsSameVolume(const GPathName& path1, const GPathName& path2)
{
    return CheckedPair(Imp::IsSameVolume, path1, path2);
}

bool GFileSystem::IsVolumeMounted(const GString& volumeName)
{
    // This takes a volume's name, not a path, so there is nothing for CheckPath to test.
    return Imp::IsVolumeMounted(volumeName);
}

int GFileSystem::GetVolumeKind(const GPathName& path, bool resolve)
{
    return Checked(Imp::GetVolumeKind, path, resolve);
}

bool GFileSystem::IsBeingCopied(const GPathName& path)
{
    return Checked(Imp::IsBeingCopied, path);
}

// ---- Creation and deletion ----

bool GFileSystem::CreateFile(const GPathName& path)
{
    return Checked(Imp::CreateFile, path);
}

bool GFileSystem::CreateFile(GPathName& ioPath, const GFileType* type, bool apply)
{
    CheckPath(ioPath);
    // The extension is set on the caller's path before the file is made, so ioPath holds the name
    // that was tried even when creation fails. Without apply or a type the path is used as given.
    if (apply && type != nullptr)
        ioPath.SetExtension(type->GetExtensionRef());
    return Imp::CreateFile(ioPath);
}

bool GFileSystem::CreateFolder(const GPathName& path)
{
    return Checked(Imp::CreateFolder, path);
}

// Replaces a run of X in the template's name with a number and tries to create the item, moving to
// the next number until one succeeds. On return outPath names an item that this call has created,
// so the caller does not create it again.
void GFileSystem::CreateUnique(const GPathName& templatePath, GPathName& outPath, const GFileType* type,
                               bool apply, bool folder)
{
    CheckPath(templatePath);
    const GPathName parent = templatePath.GetParent();
    // A missing parent would make each attempt below fail, so it is made first.
    if (!FolderExists(parent))
        CreateFolder(parent);

    GString name = templatePath.GetName();
    // In this form a character unit takes two bytes, which is why the lengths below are halved to
    // get positions.
    name.ConvertToUnicode();
    // A run after an underscore wins over an earlier X: in "BoX_XX" the match is at 3 and start
    // becomes 4, so the X of "BoX" is kept.
    int start = name.Find(GString("_X"), 0);
    if (start >= 0)
        start += 1;
    else
        start = name.FindChar('X', 0);
    if (start < 0)
    {
        // Without any X, five are added: at the end of a folder's name, but before the extension
        // of a file's, so "log.txt" becomes "logXXXXX.txt".
        start = folder ? name.GetBuffer().GetLength() / 2
                       : GPathName(name).GetNameWithoutExtension().GetBuffer().GetLength() / 2;
        name.ConvertToUnicode();
        name.Insert(start, GString("XXXXX"));
    }
    // The number must fit a signed 32-bit integer, so at most nine X of a
    // longer run take part.
    const int units = name.GetBuffer().GetLength() / 2;
    // A negative result means that the run reaches the end of the name. For "a_XXXX", start is 2
    // and units is 6, which gives 4 digits.
    const int notX = name.FindFirstNotOf('X', start);
    int digits = (notX < 0 ? units : notX) - start;
    if (digits > 9)
        digits = 9;
    // The count of numbers that fit the run: 4 digits give 10000. There is always at least one X
    // at start, so space is at least 10, and nine digits still fit an int.
    int space = 1;
    for (int i = 0; i < digits; ++i)
        space *= 10;

    int& counter = folder ? sFolderCounter : sFileCounter;
    if (counter == -1)
    {
        // The first number is random within 0 to space - 1, so that separate runs of a program do
        // not all begin with the same names. Later calls carry on from the counter instead.
        std::random_device seed;
        counter = static_cast<int>(seed() % static_cast<unsigned int>(space));
    }
    // An earlier template may have had a longer run: a counter left at 4711 is too large for two
    // digits (space 100) and starts again at 0.
    if (counter >= space)
        counter = 0;

    // The loop tries each number of the range at most once. With two digits and a counter of 98
    // the order is 98, 99, 0, 1 and so on up to 97.
    for (int attempt = 0; attempt < space; ++attempt)
    {
        GString number;
        number.Assign(counter, digits);
        // Each attempt starts from the untouched name, so the run of X is there again to be
        // replaced.
        GString candidate(name);
        candidate.Erase(start, digits);
        candidate.Insert(start, number);
        outPath = GPathName(parent, GPathName(candidate));
        // The counter moves on before the attempt, so a number is used up whether or not the
        // creation succeeds, and the next call begins after it.
        counter = counter + 1 >= space ? 0 : counter + 1;
        bool created = false;
        try
        {
            // Creating the item is itself the test for a free name; a separate existence check
            // would leave a gap in which another process could take it. For a file, the type's
            // extension is also put into outPath here.
            created = folder ? CreateFolder(outPath) : CreateFile(outPath, type, apply);
        }
        catch (const GException&)
        {
            // A failure counts like a name already taken, and the search goes on.
            created = false;
        }
        if (created)
            return;
    }
    // The last candidate was not created, so it must not stay behind as if it were a result.
    outPath.Clear();
    throw GSimpleException(GMessageID::kCannotCreateUnique);
}

void GFileSystem::CreateUniqueFile(const GPathName& templatePath, GPathName& outPath, const GFileType* type,
                                   bool apply)
{
    CreateUnique(templatePath, outPath, type, apply, false);
}

void GFileSystem::CreateUniqueFolder(const GPathName& templatePath, GPathName& outPath)
{
    // A folder gets no type extension, hence the null type and the false apply; the last argument
    // selects the folder counter and CreateFolder.
    CreateUnique(templatePath, outPath, nullptr, false, true);
}

bool GFileSystem::DeleteFile(const GPathName& path)
{
    return Checked(Imp::DeleteFile, path);
}

bool GFileSystem::DeleteFileNoThrow(const GPathName& path)
{
    return NoThrow(path,
                   [&]
                   {
                       Imp::DeleteFile(path);
                       // True means that no GException was thrown; the result of Imp::DeleteFile
                       // itself is not passed on.
                       return true;
                   });
}

bool GFileSystem::DeleteFolder(const GPathName& path)
{
    return Checked(Imp::DeleteFolder, path);
}
bool GFileSystem::DeleteFolderContentsNoThrow(const GPathName& folder, int kinds, int options)
{
    return NoThrow(folder,
                   [&]
                   {
                       DeleteFolderContents(folder, kinds, options);
                       // As in DeleteFileNoThrow, true only says that the call ended without a
                       // GException.
                       return true;
                   });
}
bool GFileSystem::DeleteFolderSelectiveNoThrow(const GPathName& folder, int kinds, int options)
{
    return NoThrow(folder,
                   [&]
                   {
                       DeleteFolderSelective(folder, kinds, options);
                       return true;
                   });
}

void GFileSystem::MoveToTrash(const GPathName& path)
{
    // The nullptr is needed because the default argument is lost through the function pointer; the
    // direct call in MoveToTrashNoThrow can omit it.
    return Checked(Imp::MoveToTrash, path, nullptr);
}

bool GFileSystem::MoveToTrashNoThrow(const GPathName& path)
{
    return NoThrow(path,
                   [&]
                   {
                       Imp::MoveToTrash(path);
                       return true;
                   });
}

// ---- Moving, renaming, copying ----

void GFileSystem::MoveFile(const GPathName& file, const GPathName& folder, GPathName& outPath, bool overwrite)
{
    // MoveFile has two forms: name the one meant.
    void (*move)(const GPathName&, const GPathName&, GPathName&, bool) = Imp::MoveFile;
    return CheckedPair(move, file, folder, outPath, overwrite);
}

void GFileSystem::MoveFile(const GPathName& file, const GPathName& folder, bool overwrite)
{
    GPathName moved;
    // The other form does the checks; the new location is simply dropped.
    MoveFile(file, folder, moved, overwrite);
}

void GFileSystem::MoveFolder(const GPathName& source, const GPathName& folder, GPathName& outPath,
                             bool overwrite)
{
    return CheckedPair(Imp::MoveFolder, source, folder, outPath, overwrite);
}

void GFileSystem::RenameFile(GPathName& ioPath, const GString& newName, const GFileType* type, bool apply)
{
    CheckPath(ioPath);
    GString name(newName);
    if (apply && type != nullptr)
    {
        // The new name is joined to the parent folder only so that SetExtension can work on a
        // path. The bare name is then taken back out, since the platform call expects a name and
        // not a path.
        GPathName named(ioPath.GetParent(), GPathName(newName));
        named.SetExtension(type->GetExtensionRef());
        name = named.GetName();
    }
    Imp::RenameFile(ioPath, name);
}

void GFileSystem::RenameFolder(GPathName& ioPath, const GString& newName)
{
    CheckPath(ioPath);
    Imp::RenameFolder(ioPath, newName);
}

void GFileSystem::CopyFile(const GPathName& source, const GPathName& destination, bool overwrite,
                           bool followLinks)
{
    return CheckedPair(Imp::CopyFile, source, destination, overwrite, followLinks);
}

void GFileSystem::CopyFileToFolder(const GPathName& source, const GPathName& folder, GPathName& outPath,
                                   bool overwrite)
{
    return CheckedPair(Imp::CopyFileToFolder, source, folder, outPath, overwrite, true);
}

bool GFileSystem::ReplaceItem(const GPathName& item, const GPathName& replacement)
{
    return CheckedPair(Imp::ReplaceItem, item, replacement);
}

// ---- Dates, permissions, ownership, flags ----

void GFileSystem::GetCreationDate(const GPathName& path, GDateTime& outDate)
{
    // outDate is forwarded as a reference, so the platform fills the caller's object and not a
    // copy.
    return Checked(Imp::GetCreationDate, path, outDate);
}

void GFileSystem::SetCreationDate(const GPathName& path, const GDateTime& date)
{
    return Checked(Imp::SetCreationDate, path, date);
}

void GFileSystem::GetModificationDate(const GPathName& path, GDateTime& outDate)
{
    return Checked(Imp::GetModificationDate, path, outDate);
}

void GFileSystem::SetModificationDate(const GPathName& path, const GDateTime& date)
{
    return Checked(Imp::SetModificationDate, path, date);
}

void GFileSystem::CopyDates(const GPathName& from, const GPathName& to)
{
    // Both paths are checked before the first date is written. If a later step throws, the
    // creation date may already be copied while the modification date is not.
    CheckPath(from);
    CheckPath(to);
    GDateTime date;
    Imp::GetCreationDate(from, date);
    Imp::SetCreationDate(to, date);
    Imp::GetModificationDate(from, date);
    Imp::SetModificationDate(to, date);
}
void GFileSystem::GetPermissions(const GPathName& path, int who, bool* outRead, bool* outWrite,
                                 bool* outExecute)
{
    return Checked(Imp::GetPermissions, path, who, outRead, outWrite, outExecute);
}

void GFileSystem::SetPermissions(const GPathName& path, int who, bool read, bool write, bool execute)
{
    return Checked(Imp::SetPermissions, path, who, read, write, execute);
}

void GFileSystem::GetItemPermissions(const GPathName& path, int who, bool* outRead, bool* outWrite,
                                     bool* outExecute)
{
    return Checked(Imp::GetItemPermissions, path, who, outRead, outWrite, outExecute);
}

void GFileSystem::SetItemPermissions(const GPathName& path, int who, bool read, bool write, bool execute)
{
    return Checked(Imp::SetItemPermissions, path, who, read, write, execute);
}

void GFileSystem::CopyPermissions(const GPathName& from, const GPathName& to)
{
    return CheckedPair(Imp::CopyPermissions, from, to);
}

void GFileSystem::CopyItemPermissions(const GPathName& from, const GPathName& to)
{
    return CheckedPair(Imp::CopyItemPermissions, from, to);
}
void GFileSystem::GetOwner(const GPathName& path, int& outUserID, int& outGroupID)
{
    return Checked(Imp::GetOwner, path, outUserID, outGroupID);
}

void GFileSystem::SetOwner(const GPathName& path, int userID, int groupID)
{
    return Checked(Imp::SetOwner, path, userID, groupID);
}

bool GFileSystem::IsOwnedByCurrentUser(const GPathName& path)
{
    return Checked(Imp::IsOwnedByCurrentUser, path);
}

bool GFileSystem::IsOwnedByCurrentUserNoResolve(const GPathName& path)
{
    return Checked(Imp::IsOwnedByCurrentUserNoResolve, path);
}

bool GFileSystem::IsWritable(const GPathName& path)
{
    return Checked(Imp::IsWritable, path);
}

void GFileSystem::SetWritable(const GPathName& path, bool writable)
{
    return Checked(Imp::SetWritable, path, writable);
}

int GFileSystem::GetLockState(const GPathName& path)
{
    return Checked(Imp::GetLockState, path);
}

int GFileSystem::GetItemLockState(const GPathName& path)
{
    return Checked(Imp::GetItemLockState, path);
}

void GFileSystem::SetLocked(const GPathName& path, bool locked)
{
    return Checked(Imp::SetLocked, path, locked);
}

void GFileSystem::SetItemLocked(const GPathName& path, bool locked)
{
    return Checked(Imp::SetItemLocked, path, locked);
}

bool GFileSystem::IsLockedOrInUse(const GPathName& path)
{
    return Checked(Imp::IsLockedOrInUse, path);
}

bool GFileSystem::IsHidden(const GPathName& path)
{
    return Checked(Imp::IsHidden, path);
}

void GFileSystem::SetHidden(const GPathName& path, bool hidden)
{
    return Checked(Imp::SetHidden, path, hidden);
}

// ---- Aliases, packages, kinds ----

bool GFileSystem::IsAlias(const GPathName& path)
{
    return Checked(Imp::IsAlias, path);
}

GPathName GFileSystem::ResolvePath(const GPathName& path)
{
    return Checked(Imp::ResolvePath, path);
}

bool GFileSystem::ResolveAlias(const GPathName& path, GPathName& outPath)
{
    return Checked(Imp::ResolveAlias, path, outPath);
}

// The unnamed last parameter has no effect. The returned path is the alias as it was given, not
// its target.
GPathName GFileSystem::CreateAlias(const GPathName& alias, const GPathName& target, bool)
{
    CheckPath(alias);
    CheckPath(target);
    Imp::CreateAlias(alias, target);
    return alias;
}

bool GFileSystem::IsPackage(const GPathName& path)
{
    return Checked(Imp::IsPackage, path);
}

bool GFileSystem::IsFramework(const GPathName& path)
{
    return Checked(Imp::IsFramework, path);
}

void GFileSystem::GetPackageRoot(const GPathName& path, GPathName& outRoot)
{
    return Checked(Imp::GetPackageRoot, path, outRoot);
}

void GFileSystem::GetFrameworkRoot(const GPathName& path, GPathName& outRoot)
{
    return Checked(Imp::GetFrameworkRoot, path, outRoot);
}

void GFileSystem::GetBundleExecutable(const GPathName& bundle, GPathName& outPath)
{
    return Checked(Imp::GetBundleExecutable, bundle, outPath);
}

GFileType* GFileSystem::GetFileType(const GPathName& path)
{
    CheckPath(path);
    // The type follows from the extension alone; the file is neither opened nor required to exist.
    return GFileType::FindByExtension(path.GetExtension());
}

void GFileSystem::SetFileType(GPathName& ioPath, const GFileType* type, bool rename)
{
    CheckPath(ioPath);
    // An alias is replaced by what it leads to, so a rename changes the target and not the link.
    // The caller's ioPath then names that target.
    if (Imp::IsAlias(ioPath))
        ioPath = Imp::ResolvePath(ioPath);
    // A file that already has the type's extension is not renamed.
    if (rename && type != nullptr && !(ioPath.GetExtension() == type->GetExtensionRef()))
    {
        // The current name is passed back in, and RenameFile puts the type's extension on it
        // because apply is true.
        RenameFile(ioPath, ioPath.GetName(), type, true);
        return;
    }
    // Without a rename nothing on disk changes; the call only insists that FileExists accepts the
    // path.
    if (!Imp::FileExists(ioPath))
    {
        GExceptionContextScope scope(ioPath);
        throw GSimpleException(GMessageID::kIsDirectory);
    }
}

// ---- Well-known folders ----

GPathName GFileSystem::GetCurrentFolder()
{
    return Filled(Imp::GetCurrentFolder);
}

GPathName GFileSystem::GetHomeFolder()
{
    return SystemFolder(Imp::kUserDomain, Imp::kHomeFolder);
}

GPathName GFileSystem::GetDocumentsFolder()
{
    return SystemFolder(Imp::kUserDomain, Imp::kDocumentsFolder);
}

GPathName GFileSystem::GetDesktopFolder()
{
    return SystemFolder(Imp::kUserDomain, Imp::kDesktopFolder);
}

GPathName GFileSystem::GetTrashFolder()
{
    return SystemFolder(Imp::kUserDomain, Imp::kTrashFolder);
}

GPathName GFileSystem::GetApplicationsFolder()
{
    return SystemFolder(Imp::kLocalDomain, Imp::kApplicationsFolder);
}

GPathName GFileSystem::GetLocalApplicationSupportFolder()
{
    // Differs from GetUserApplicationSupportFolder only in the domain; the folder kind is the
    // same.
    return SystemFolder(Imp::kLocalDomain, Imp::kApplicationSupportFolder);
}

GPathName GFileSystem::GetUserApplicationSupportFolder()
{
    return SystemFolder(Imp::kUserDomain, Imp::kApplicationSupportFolder);
}

GPathName GFileSystem::GetOperatingSystemFolder()
{
    // A fixed path: the platform is not asked, and nothing checks that the folder exists.
    return GPathName("/System/");
}

GPathName GFileSystem::GetTemporaryFolder()
{
    return Filled(Imp::GetTemporaryFolder);
}

GPathName GFileSystem::GetUserPreferencesFolder()
{
    // Preferences are looked up under the library kind, here in the user domain and in
    // GetLocalPreferencesFolder in the local one.
    return SystemFolder(Imp::kUserDomain, Imp::kLibraryFolder);
}

GPathName GFileSystem::GetLocalPreferencesFolder()
{
    return SystemFolder(Imp::kLocalDomain, Imp::kLibraryFolder);
}

GPathName GFileSystem::GetDebugFolder()
{
    return Filled(Imp::GetDebugFolder);
}

GPathName GFileSystem::GetResourcesFolder()
{
    return Filled(Imp::GetResourcesFolder);
}

GPathName GFileSystem::GetApplicationPath()
{
    return Filled(Imp::GetApplicationPath);
}

GPathName GFileSystem::GetMainProgramPath()
{
    return Filled(Imp::GetMainProgramPath);
}

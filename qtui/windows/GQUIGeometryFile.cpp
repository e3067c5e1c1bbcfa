/*
 * Opens the geometry settings as a QSettings object that the caller owns. Writing first runs
 * Prepare, which creates the folders and an empty file with their modes, because QSettings would
 * otherwise create the file with a mode of its own choosing. Reading prepares nothing, and a file
 * that does not exist simply holds no keys.
 */
#include "qtui/windows/GQUIGeometryFile.h"

#include "qtui/core/GQUIFramework.h"
#include "qtui/text/QtPathConversions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace
{
constexpr QFile::Permissions kFolderMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kFileMode = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// Makes the missing folders of the path, each 0700.
bool MakeFolders(const QString& folder)
{
    // Collected from the innermost folder outwards but prepended, as mkdir makes one level at a
    // time: with /a present, /a/b/c gives /a/b, then /a/b/c.
    QStringList missing;
    QString current = QDir::cleanPath(folder);
    while (!QFileInfo::exists(current))
    {
        missing.prepend(current);
        const QString parent = QFileInfo(current).path();
        // A root is its own parent; without this test the climb would never end.
        if (parent == current)
            return false;
        current = parent;
    }
    for (const QString& path : missing)
    {
        // A failed mkdir is accepted when the folder is there anyway, for instance because another
        // process has just made it.
        if (!QDir().mkdir(path, kFolderMode) && !QFileInfo(path).isDir())
            return false;
    }
    // The climb also stops at a plain file of that name, which is no folder to write in.
    return QFileInfo(folder).isDir();
}
} // namespace

QString GQUIGeometryFile::GetPath()
{
    return PathToQString(GetUIGeometrySettingsPath());
}

std::unique_ptr<QSettings> GQUIGeometryFile::OpenForReading(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

std::unique_ptr<QSettings> GQUIGeometryFile::OpenForWriting(const QString& path)
{
    if (path.isEmpty() || !Prepare(path))
        return nullptr;
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

bool GQUIGeometryFile::Prepare(const QString& path)
{
    const QFileInfo info(path);
    if (!MakeFolders(info.absolutePath()))
        return false;
    QFile file(path);
    if (!info.exists())
    {
        // Created private, so that no other user ever reads a first version.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kFileMode))
            return true;
        // NewOnly also fails when the file appeared after the check above, and then it counts as
        // prepared.
        return QFileInfo::exists(path);
    }
    // Only the bits of group and others are taken away: 0644 becomes 0600.
    if ((file.permissions() & kOthers) != 0)
        file.setPermissions(file.permissions() & ~kOthers);
    return true;
}

QString GetUIGeometrySettingsFileName()
{
    return GQUIGeometryFile::GetPath();
}

#pragma once

#include <string>

#include "foundation/files/GPathNameCommonInterface.h"

class GString;

// Conversions that involve volume names: the volume-name form (a POSIX path
// whose first component names the volume) and the colon-separated HFS form.
// Linux has no volume names in paths, so both are answered from the path
// text alone: a volume "Data" stands for the folder /Volumes/Data.
class PLinuxPathNameImpBase : public virtual GPathNameCommonInterface
{
public:
    static void ToHFSSyntax(const GString& in, GString& out);
    static void FromHFSSyntax(const GString& in, GString& out);
    static void POSIXToVolumePath(const GString& in, GString& out);
    static void VolumePathToPOSIX(const GString& in, GString& out);
    static void VolumeNameToMountPoint(const GString& name, GString& out);
    static void MountPointToVolumeName(const GString& mountPoint, GString& out);
    static int GetMountPointLength(const GString& path);

    // Replaces every character of a set by the replacement: with flag 4 the
    // characters : / \ * ? " < > |, else with flag 1 ':' (and '/' with flag 2
    // or 8), else '/' alone.
    static void ReplaceInvalidNameCharacters(GString& name, int syntaxFlags, unsigned short replacement);

    // UTF-16 units of a text and back; the working form of the path code.
    static std::u16string ToUnits(const GString& text);
    static GString FromUnits(const std::u16string& units);

    // The process's current folder as native bytes; false with the errno
    // value when it cannot be had (it was deleted, or a parent is not
    // readable).
    static bool GetCurrentFolderBytes(std::string& folder, int& error);

protected:
    static std::u16string VolumeNameToMountPointUnits(const std::u16string& name);
    static std::u16string MountPointToVolumeNameUnits(const std::u16string& mountPoint);
    static int MountPointLength(const std::u16string& path);
};

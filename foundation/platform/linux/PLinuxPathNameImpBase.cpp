/*
 * Converts path texts between the POSIX form, the volume-name form and the colon-separated form by
 * editing text alone; only the current-folder query asks the system. The public functions turn a
 * GString into UTF-16 units, cut it into components, change these and join them again. Because
 * each form reserves its own separator, '/' and ':' inside names trade places on the way. The
 * functions keep no state, so calls may come in any order.
 */
#include "foundation/platform/linux/PLinuxPathNameImpBase.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "foundation/core/GBuffer.h"
#include "foundation/text/GString.h"
#include "foundation/text/GEncoding.h"

namespace
{

using Units = std::u16string;

// Keeps empty parts: n separators give n + 1 parts, so "/a/" gives "", "a", "". Even an empty text
// gives one empty part, which is why callers may read parts[0] and back() without a check.
std::vector<Units> Split(const Units& text, char16_t separator)
{
    std::vector<Units> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t at = text.find(separator, start);
        if (at == Units::npos)
        {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// Undoes Split when first is 0. Empty parts still get their separators, so a leading empty part
// produces a leading separator; no parts give an empty text.
Units Join(const std::vector<Units>& parts, const Units& separator, size_t first = 0)
{
    Units out;
    for (size_t i = first; i < parts.size(); ++i)
    {
        if (i > first)
            out += separator;
        out += parts[i];
    }
    return out;
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would be found at every position and
// the loop would not end.
void ReplaceAllUnits(Units& text, const Units& what, const Units& with)
{
    size_t at = 0;
    while ((at = text.find(what, at)) != Units::npos)
    {
        text.replace(at, what.size(), with);
        at += with.size();
    }
}

void ReplaceUnit(Units& text, char16_t from, char16_t to)
{
    for (char16_t& c : text)
        if (c == from)
            c = to;
}

} // namespace

std::u16string PLinuxPathNameImpBase::ToUnits(const GString& text)
{
    if (text.IsEmpty())
        return Units();
    GBuffer utf16;
    text.GetBytes(utf16, GEncoding::GetUnicode());
    // The byte count is halved into units, and the bytes are copied rather than cast, so the
    // buffer's alignment does not matter.
    Units units(static_cast<size_t>(utf16.GetLength()) / 2, u'\0');
    if (!units.empty())
        std::memcpy(units.data(), utf16.GetData(), units.size() * 2);
    return units;
}

GString PLinuxPathNameImpBase::FromUnits(const std::u16string& units)
{
    return GString(reinterpret_cast<const char*>(units.data()), static_cast<int>(units.size() * 2),
                   GEncoding::GetUnicode());
}

// Gives 0 for an empty or relative path, 1 for a path on the root volume, else the length up to
// the end of the volume's folder without a slash behind it: "/Volumes/Data/a" and "/Volumes/Data"
// both give 13.
int PLinuxPathNameImpBase::MountPointLength(const Units& path)
{
    if (path.empty() || path[0] != u'/')
        return 0;
    static const Units kVolumesSlash = u"/Volumes/";
    // "/Volumes//x" names no volume: the name part is empty.
    if (path.size() < 10 || path.compare(0, kVolumesSlash.size(), kVolumesSlash) != 0 || path[9] == u'/')
        return 1;
    const size_t next = path.find(u'/', 9);
    return static_cast<int>(next == Units::npos ? path.size() : next);
}

int PLinuxPathNameImpBase::GetMountPointLength(const GString& path)
{
    return MountPointLength(ToUnits(path));
}

// A folder name cannot hold '/', so the volume "A/B" becomes "/Volumes/A:B". An empty name stays
// empty and does not become "/".
Units PLinuxPathNameImpBase::VolumeNameToMountPointUnits(const Units& name)
{
    if (name.empty())
        return Units();
    Units folder = name;
    ReplaceUnit(folder, u'/', u':');
    return u"/Volumes/" + folder;
}

// Takes the last component and swaps ':' back to '/': "/Volumes/A:B" gives "A/B". The root "/" has
// nothing behind its slash and gives an empty name.
Units PLinuxPathNameImpBase::MountPointToVolumeNameUnits(const Units& mountPoint)
{
    if (mountPoint.empty())
        return Units();
    const size_t slash = mountPoint.rfind(u'/');
    Units name = slash == Units::npos ? mountPoint : mountPoint.substr(slash + 1);
    ReplaceUnit(name, u':', u'/');
    return name;
}

void PLinuxPathNameImpBase::VolumeNameToMountPoint(const GString& name, GString& out)
{
    out = FromUnits(VolumeNameToMountPointUnits(ToUnits(name)));
}

void PLinuxPathNameImpBase::MountPointToVolumeName(const GString& mountPoint, GString& out)
{
    out = FromUnits(MountPointToVolumeNameUnits(ToUnits(mountPoint)));
}

void PLinuxPathNameImpBase::POSIXToVolumePath(const GString& in, GString& out)
{
    const Units text = ToUnits(in);
    Units result;
    if (text.empty())
    {
        result = u"./";
    }
    else if (text == u"..")
    {
        result = u"../";
    }
    else if (text[0] != u'/')
    {
        result = text;
    }
    else
    {
        std::vector<Units> parts = Split(text, u'/');
        // Lengths 0 and 1 leave the mount point at "/", whose volume name is empty, so "/usr/a"
        // becomes "//usr/a". "/Volumes/Data/a" becomes "/Data/a".
        const int length = MountPointLength(text);
        Units mountPoint = u"/";
        if (length >= 2)
        {
            mountPoint = text.substr(0, static_cast<size_t>(length));
            // Drop the "Volumes" part and the volume's folder behind the root.
            parts.erase(parts.begin() + 1, parts.begin() + std::min<size_t>(3, parts.size()));
        }
        // A "/" in the volume name stands as ":" in its mount point; it is
        // escaped below like every other, so that the text reads back.
        Units volume = MountPointToVolumeNameUnits(mountPoint);
        ReplaceUnit(volume, u'/', u':');
        result = u"/" + volume + Join(parts, u"/");
    }
    // Runs last so that it covers the volume name and the components alike; the slashes that
    // separate components are already in place and stay bare.
    ReplaceAllUnits(result, u":", u"\\/");
    out = FromUnits(result);
}

void PLinuxPathNameImpBase::VolumePathToPOSIX(const GString& in, GString& out)
{
    Units text = ToUnits(in);
    // Must come before the search for the second slash, or an escaped slash inside the volume name
    // would end the name too early.
    ReplaceAllUnits(text, u"\\/", u":");
    if (text.empty() || text[0] != u'/')
    {
        out = FromUnits(text);
        return;
    }
    // The name lies between the first two slashes. In "//usr/a" it is empty, so nothing is put in
    // front and "/usr/a" remains.
    const size_t second = text.find(u'/', 1);
    const Units name = text.substr(1, second == Units::npos ? Units::npos : second - 1);
    Units result = VolumeNameToMountPointUnits(name);
    if (second != Units::npos)
    {
        if (result == u"/")
            result += text.substr(second + 1);
        else
            result += text.substr(second);
    }
    out = FromUnits(result);
}

void PLinuxPathNameImpBase::ToHFSSyntax(const GString& in, GString& out)
{
    const Units text = ToUnits(in);
    std::vector<Units> parts = Split(text, u'/');
    size_t firstConverted = 0;
    if (!text.empty() && text[0] == u'/')
    {
        Units mountPoint = u"/";
        if (parts.size() >= 3 && parts[1] == u"Volumes")
        {
            mountPoint = u"/Volumes/" + parts[2];
            parts.erase(parts.begin() + 1, parts.begin() + 3);
        }
        parts[0] = MountPointToVolumeNameUnits(mountPoint);
        firstConverted = 1;
        // A bare volume needs a closing colon, "Data:", since a text without a colon reads back as
        // a relative name.
        if (parts.size() == 1)
        {
            parts.emplace_back();
            firstConverted = 2;
        }
    }
    else if (parts.size() > 1 || parts[0] == u"..")
    {
        // A leading colon marks a relative path, so "a/b" becomes ":a:b". A single name other than
        // ".." needs none.
        parts.insert(parts.begin(), Units());
    }
    // An empty part stands for "..", and a last empty part is dropped on reading. A second one
    // keeps the step up: "a/.." becomes ":a::", whereas ":a:" would read back as "a".
    if (parts.back() == u"..")
        parts.emplace_back();
    for (size_t i = firstConverted; i < parts.size(); ++i)
    {
        if (parts[i] == u"..")
            parts[i].clear();
        ReplaceUnit(parts[i], u':', u'/');
    }
    out = FromUnits(Join(parts, u":"));
}

void PLinuxPathNameImpBase::FromHFSSyntax(const GString& in, GString& out)
{
    std::vector<Units> parts = Split(ToUnits(in), u':');
    Units mountPoint;
    bool haveMountPoint = false;
    // A leading colon means relative; otherwise text before a colon names the volume. "Data:a"
    // gives "/Volumes/Data/a", while "a" alone stays relative.
    if (parts[0].empty())
    {
        parts.erase(parts.begin());
    }
    else if (parts.size() > 1)
    {
        mountPoint = VolumeNameToMountPointUnits(parts[0]);
        haveMountPoint = true;
        parts.erase(parts.begin());
    }
    // Removes just one closing empty part; those that remain are steps up and become ".." below.
    if (!parts.empty() && parts.back().empty())
        parts.pop_back();
    for (Units& part : parts)
    {
        if (part.empty())
            part = u"..";
        ReplaceUnit(part, u'/', u':');
    }
    Units result = Join(parts, u"/");
    if (haveMountPoint)
    {
        if (mountPoint.empty() || mountPoint.back() != u'/')
            mountPoint += u'/';
        result = mountPoint + result;
    }
    out = FromUnits(result);
}

void PLinuxPathNameImpBase::ReplaceInvalidNameCharacters(GString& name, int syntaxFlags,
                                                         unsigned short replacement)
{
    Units set;
    if (syntaxFlags & 4)
        set = u":/\\*?\"<>|";
    else if (syntaxFlags & 1)
        set = (syntaxFlags & (2 | 8)) ? u":/" : u":";
    else
        set = u"/";
    Units units = ToUnits(name);
    bool changed = false;
    for (char16_t& c : units)
    {
        if (set.find(c) != Units::npos)
        {
            c = static_cast<char16_t>(replacement);
            changed = true;
        }
    }
    // Units are exchanged one for one, so the length stays the same, and a name without a match is
    // not assigned at all.
    if (changed)
        name = FromUnits(units);
}

bool PLinuxPathNameImpBase::GetCurrentFolderBytes(std::string& folder, int& error)
{
    std::vector<char> buffer(512);
    for (;;)
    {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr)
        {
            folder.assign(buffer.data());
            return true;
        }
        // ERANGE means the buffer is too small, so it doubles from 512 to 1024 and on. Other
        // errors end the loop, and error is written only then.
        if (errno != ERANGE)
        {
            error = errno;
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
}

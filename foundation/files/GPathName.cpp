/*
 * Holds a path as one text and answers questions about it by cutting that text at its slashes.
 * Setters convert from the given syntax, run Normalize and store the result; queries turn the text
 * back into UTF-16 units and work on those. NameStart, from the platform base, tells where the
 * last component begins, and the name, parent and extension methods build on that position.
 * Equality and hashing look at the stored text alone, so they rely on it having been normalised
 * before it was stored.
 */
#include "foundation/files/GPathName.h"

#include <cerrno>
#include <functional>
#include <vector>

#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"

namespace
{

using Units = std::u16string;

// Keeps empty parts, so JoinParts restores the exact text: "/a/" gives "", "a" and "". A leading
// empty part therefore stands for the root, and an empty text gives one empty part.
std::vector<Units> SplitParts(const Units& text)
{
    std::vector<Units> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t at = text.find(u'/', start);
        if (at == Units::npos)
        {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

Units JoinParts(const std::vector<Units>& parts)
{
    Units out;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i > 0)
            out += u'/';
        out += parts[i];
    }
    return out;
}

// Without the empty parts, "/a//b" and "/a/b" give the same list, which is what GetRelativePath
// compares.
std::vector<Units> NonEmptyParts(const Units& text)
{
    std::vector<Units> parts;
    for (Units& part : SplitParts(text))
        if (!part.empty())
            parts.push_back(std::move(part));
    return parts;
}

// The search goes on behind the inserted text, so a replacement that contains the pattern, as
// "&amp;" contains "&", is not replaced again. The pattern must not be empty: it would match
// everywhere and the loop would not end.
void ReplaceAllUnits(Units& text, const Units& what, const Units& with)
{
    size_t at = 0;
    while ((at = text.find(what, at)) != Units::npos)
    {
        text.replace(at, what.size(), with);
        at += with.size();
    }
}

// The text in another syntax, by one of the converters.
template <typename Convert> GString Converted(const GString& text, Convert convert)
{
    GString out;
    convert(text, out);
    return out;
}

// Whether normalising can change the text: it holds a "." or ".." part, or
// ends in "/" without being the root. Most paths do not, and are not split.
bool MayNormalize(const Units& text)
{
    if (text.size() > 1 && text.back() == u'/')
        return true;
    for (size_t start = 0; start < text.size();)
    {
        size_t end = text.find(u'/', start);
        if (end == Units::npos)
            end = text.size();
        const size_t length = end - start;
        // Only the exact parts "." and ".." count; names such as ".a" or "..." do not. Empty parts
        // inside the text do not count either, so "a//b" stays as it is.
        if ((length == 1 || length == 2) && text[start] == u'.' && (length == 1 || text[start + 1] == u'.'))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

// Walks the parts once, folding in place. "/a/b/../c" splits into "", "a", "b", "..", "c"; at ".."
// the pair "b", ".." is erased and "/a/c" is left. A ".." with no name before it stays, so "../a"
// and "/../a" come back unchanged.
Units GPathName::Normalize(const Units& text)
{
    if (text.empty() || !MayNormalize(text))
        return text;
    std::vector<Units> parts = SplitParts(text);
    bool removed = false;
    size_t i = 0;
    while (i < parts.size())
    {
        if (i > 0 && parts[i] == u".." && parts[i - 1] != u".." && !parts[i - 1].empty())
        {
            parts.erase(parts.begin() + static_cast<long>(i) - 1, parts.begin() + static_cast<long>(i) + 1);
            // The part after the erased pair now sits one place lower. Stepping back looks at it
            // next, so "a/b/../.." folds "b" first and then "a".
            --i;
            removed = true;
        }
        else if (parts[i] == u".")
        {
            parts.erase(parts.begin() + static_cast<long>(i));
            removed = true;
        }
        else
        {
            ++i;
        }
    }
    // Drops the empty part that a trailing slash leaves. Two empty parts are the root itself, as
    // after folding "/a/../", and must stay, or the join would give an empty text.
    if (parts.size() >= 2 && parts.back().empty() && !(parts.size() == 2 && parts[0].empty()))
    {
        parts.pop_back();
        removed = true;
    }
    if (!removed)
        return text;
    Units out = JoinParts(parts);
    // Folding never climbs above the root: /a/.. is the root, not nothing.
    if (out.empty() && text[0] == u'/')
        out = u"/";
    return out;
}

GPathName::GPathName() = default;

GPathName::GPathName(const GString& text)
{
    SetString(text);
}

GPathName::GPathName(const char* text)
{
    SetString(GString(text));
}

GPathName::GPathName(const GBuffer& text)
{
    SetString(GString(text));
}

GPathName::GPathName(const GPathName& other)
    : GPathNameCommonInterface(other), PLinuxPathNameImp(other), mText(other.mText)
{
}

GPathName::GPathName(GPathName&& other) noexcept : mText(std::move(other.mText)) {}

// An empty relative part leaves just the folder.
GPathName::GPathName(const GPathName& folder, const GPathName& relative) : mText(folder.mText)
{
    Append(relative);
}

// prefixLength is a position from GetNameStart. For "/a/b" it is 3, and the first 2 units, "/a",
// are kept. With 1 the name sits directly under the root, so the parent is "/". With -1 there is
// no name and the path is its own parent. With 0 the path is a single relative name, no branch
// runs and the result is empty.
GPathName::GPathName(const GPathName& path, int prefixLength)
{
    if (prefixLength == -1)
    {
        mText = path.mText;
    }
    else if (prefixLength == 1)
    {
        mText = FromUnits(u"/");
    }
    else if (prefixLength > 1)
    {
        StoreNormalized(Normalize(path.TextUnits().substr(0, static_cast<size_t>(prefixLength) - 1)));
    }
}

GPathName::~GPathName() = default;

GPathName& GPathName::operator=(const GPathName& other)
{
    if (this != &other)
        mText = other.mText;
    return *this;
}

GPathName& GPathName::operator=(GPathName&& other) noexcept
{
    if (this != &other)
        mText = std::move(other.mText);
    return *this;
}

// Does not normalise; the caller must pass units that already went through Normalize.
void GPathName::StoreNormalized(const Units& units)
{
    mText = FromUnits(units);
}

void GPathName::SetString(const GString& text)
{
    if (text.IsEmpty())
    {
        mText = text;
        return;
    }
    StoreNormalized(Normalize(ToUnits(text)));
}

GString GPathName::GetString() const
{
    return mText;
}

void GPathName::Clear()
{
    mText.Clear();
}

bool GPathName::IsEmpty() const
{
    return mText.IsEmpty();
}

// Stores the text unchecked, so the caller must hand over text that is already normalised.
// Otherwise the path compares and hashes differently from the same path set by SetString.
void GPathName::SetRawString(GString&& text)
{
    mText = std::move(text);
}

void GPathName::ToWindowsSyntax(const GString& in, GString& out) const
{
    Units units = ToUnits(in);
    if (units.empty())
    {
        out = FromUnits(units);
        return;
    }
    for (char16_t& c : units)
        if (c == u'/')
            c = u'\\';
    out = FromUnits(units);
}

// Removes the long-path prefix before turning the separators. "\\?\C:\x" loses 4 units and becomes
// "C:/x". "\\?\UNC\server\share" loses 7 of its 8 prefix units, so one backslash stays and the
// result is "/server/share".
void GPathName::FromWindowsSyntax(const GString& in, GString& out) const
{
    Units units = ToUnits(in);
    if (units.compare(0, 4, u"\\\\?\\") == 0)
    {
        if (units.compare(4, 4, u"UNC\\") == 0)
            units.erase(0, 7);
        else
            units.erase(0, 4);
    }
    for (char16_t& c : units)
        if (c == u'\\')
            c = u'/';
    out = FromUnits(units);
}

void GPathName::ToPOSIXSyntax(const GString& in, GString& out) const
{
    out = in;
}

void GPathName::FromPOSIXSyntax(const GString& in, GString& out) const
{
    out = in;
}

void GPathName::ToNativeSyntax(const GString& in, GString& out) const
{
    out = in;
}

void GPathName::FromNativeSyntax(const GString& in, GString& out) const
{
    out = in;
}

// The converters are virtual and are bound through this, so a derived class that overrides one
// also changes the matching getter and setter.
GString GPathName::GetNativePath() const
{
    return Converted(mText, std::bind_front(&GPathName::ToNativeSyntax, this));
}

void GPathName::SetNativePath(const GString& text)
{
    SetString(Converted(text, std::bind_front(&GPathName::FromNativeSyntax, this)));
}

GString GPathName::GetPOSIXPath() const
{
    return Converted(mText, std::bind_front(&GPathName::ToPOSIXSyntax, this));
}

void GPathName::SetPOSIXPath(const GString& text)
{
    SetString(Converted(text, std::bind_front(&GPathName::FromPOSIXSyntax, this)));
}

GString GPathName::GetSystemPath() const
{
    return GetNativePath();
}

void GPathName::SetSystemPath(const GString& text)
{
    SetNativePath(text);
}

GString GPathName::GetWindowsPath() const
{
    return Converted(mText, std::bind_front(&GPathName::ToWindowsSyntax, this));
}

// Separators are turned before SetString normalises, so ".." parts written with backslashes fold
// too: "C:\a\..\b" becomes "C:/b". That path counts as relative here, since it has no leading
// slash.
void GPathName::SetWindowsPath(const GString& text)
{
    SetString(Converted(text, std::bind_front(&GPathName::FromWindowsSyntax, this)));
}

GString GPathName::GetVolumePath() const
{
    return Converted(mText, &POSIXToVolumePath);
}

void GPathName::SetVolumePath(const GString& text)
{
    const Units units = ToUnits(text);
    if (units.compare(0, 7, u"http://") == 0 || units.compare(0, 6, u"ftp://") == 0)
        throw GSimpleException(GMessageID::kURLNotSupported);
    SetString(Converted(text, &VolumePathToPOSIX));
}

GString GPathName::GetFileURL() const
{
    GPathName absolute = *this;
    if (IsRelative())
    {
        std::string current;
        int error = 0;
        if (!PLinuxPathNameImpBase::GetCurrentFolderBytes(current, error))
            throw GSimpleException(error == EACCES || error == EPERM ? GMessageID::kNoAccess
                                                                     : GMessageID::kNotFound);
        absolute = GPathName(GPathName::FromNativeBytes(current), *this);
    }
    Units text = absolute.TextUnits();
    ReplaceAllUnits(text, u" ", u"%20");
    ReplaceAllUnits(text, u"&", u"&amp;");
    Units url = u"file://";
    if (!text.empty() && text[0] != u'/')
        url += u'/';
    return FromUnits(url + text);
}

std::string GPathName::GetNativeBytes() const
{
    return EncodeNative(ToUnits(GetNativePath()));
}

void GPathName::SetNativeBytes(const char* bytes, size_t length)
{
    SetNativePath(FromUnits(DecodeNative(bytes, length)));
}

GPathName GPathName::FromNativeBytes(const std::string& bytes)
{
    // What SetNativeBytes does for a plain path (the native syntax is the
    // path's own), without the round trips through text.
    GPathName path;
    path.StoreNormalized(Normalize(DecodeNative(bytes.data(), bytes.size())));
    return path;
}

// The empty path counts as relative, which is why Append accepts one.
bool GPathName::IsRelative() const
{
    const Units units = TextUnits();
    return units.empty() || units[0] != u'/';
}

bool GPathName::IsAbsolute() const
{
    return !IsRelative();
}

int GPathName::GetNameStart() const
{
    return NameStart(TextUnits());
}

bool GPathName::HasName() const
{
    return GetNameStart() != -1;
}

// A name at position 0 is a lone relative component and has no parent. Without a name, an absolute
// path still reports true, in line with GetParent, which then returns the path itself.
bool GPathName::HasParent() const
{
    const int start = GetNameStart();
    if (start != -1)
        return start != 0;
    return IsAbsolute();
}

GString GPathName::GetName() const
{
    const Units units = TextUnits();
    const int start = NameStart(units);
    GString out;
    ToNativeSyntax(FromUnits(start < 0 ? std::u16string() : units.substr(static_cast<size_t>(start))), out);
    return out;
}

GString GPathName::GetNameWithoutExtension() const
{
    Units name = ToUnits(GetName());
    const size_t dot = name.rfind(u'.');
    // A dot in first place belongs to the name: ".profile" stays whole, while "a.tar.gz" becomes
    // "a.tar".
    if (dot != Units::npos && dot >= 1)
        name.erase(dot);
    return FromUnits(name);
}

GString GPathName::GetExtension() const
{
    const Units name = ToUnits(GetName());
    const size_t dot = name.rfind(u'.');
    // No dot, a leading dot only, or a dot at the very end all mean an empty extension.
    if (dot == Units::npos || dot == 0 || dot + 1 == name.size())
        return FromUnits(std::u16string());
    return FromUnits(name.substr(dot + 1));
}

// Also true for a name that ends in a dot: "a." has an extension here, though GetExtension returns
// an empty text for it.
bool GPathName::HasExtension() const
{
    const Units name = ToUnits(GetName());
    const size_t dot = name.rfind(u'.');
    return !name.empty() && dot != Units::npos && dot >= 1;
}

void GPathName::AppendUnits(const Units& units)
{
    if (units.empty())
        return;
    Units text = TextUnits();
    // No separator is added to an empty path, because a leading slash would turn the relative
    // result into an absolute one.
    if (text.empty())
    {
        mText = FromUnits(units);
        return;
    }
    // The root already ends in a slash. Normalising the joined text lets leading ".." parts climb:
    // "/a/b" with "../c" gives "/a/c".
    if (text.back() != u'/')
        text += u'/';
    StoreNormalized(Normalize(text + units));
}

// Cuts the old name off and appends the new one. "/a/b" is cut to "/a", "/a" to the root, and a
// lone "a" to nothing, in which case the new name becomes the whole path. A path without a name
// gets the name appended.
void GPathName::SetName(const GString& name)
{
    GString converted;
    FromNativeSyntax(name, converted);
    const Units newName = ToUnits(converted);
    Units text = TextUnits();
    const int start = NameStart(text);
    if (start == -1)
    {
        AppendUnits(newName);
        return;
    }
    if (start == 0)
        text.clear();
    else if (start == 1)
        text = u"/";
    else
        text.erase(static_cast<size_t>(start) - 1);
    if (text.empty())
    {
        mText = converted;
        return;
    }
    mText = FromUnits(text);
    AppendUnits(newName);
}

// Takes the extension without its dot. "a.txt" with "pdf" gives "a.pdf", "a." reuses its dot, and
// ".profile" becomes ".profile.pdf", since its leading dot starts no extension. An empty extension
// leaves the dot: "a.txt" becomes "a.". A path without a name stays unchanged.
void GPathName::SetExtension(const GString& extension)
{
    if (!HasName())
        return;
    Units name = ToUnits(GetName());
    const Units ext = ToUnits(extension);
    const size_t dot = name.rfind(u'.');
    if (dot != Units::npos && dot >= 1 && dot + 1 == name.size())
        name += ext;
    else if (dot != Units::npos && dot >= 1)
        name = name.substr(0, dot) + u"." + ext;
    else
        name += u"." + ext;
    SetName(FromUnits(name));
}

// The old extension is added to whatever is passed: "report.pdf" with "draft.v2" becomes
// "draft.v2.pdf".
void GPathName::SetNameKeepExtension(const GString& name)
{
    const Units extension = ToUnits(GetExtension());
    if (extension.empty())
        SetName(name);
    else
        SetName(FromUnits(ToUnits(name) + u"." + extension));
}

GPathName GPathName::GetParent() const
{
    return GPathName(*this, GetNameStart());
}

GPathName GPathName::GetRoot() const
{
    return IsAbsolute() ? GPathName("/") : GPathName();
}

// Drops the leading slash, so "/a/b" gives "a/b", which can be appended to another folder. The
// root gives the empty path.
GPathName GPathName::GetPathBelowRoot() const
{
    const Units units = TextUnits();
    if (units.empty())
        return GPathName();
    if (units[0] != u'/')
        return *this;
    if (units.size() == 1)
        return GPathName();
    return GPathName(FromUnits(units.substr(1)));
}

void GPathName::Append(const GPathName& relative)
{
    if (relative.IsAbsolute())
        throw GSimpleException(GMessageID::kPathNotRelative);
    AppendUnits(relative.TextUnits());
}

// Skips the common leading parts, then climbs once for each part left in the base. "/a/b/c" seen
// from "/a/d" shares "a", climbs over "d" and gives "../b/c". Equal paths give the empty path.
GPathName GPathName::GetRelativePath(const GPathName& baseFolder) const
{
    if (!IsAbsolute() || !baseFolder.IsAbsolute())
        throw GSimpleException(GMessageID::kPathNotAbsolute);
    const std::vector<Units> mine = NonEmptyParts(TextUnits());
    const std::vector<Units> base = NonEmptyParts(baseFolder.TextUnits());
    size_t common = 0;
    while (common < mine.size() && common < base.size() && mine[common] == base[common])
        ++common;
    std::vector<Units> parts;
    for (size_t i = common; i < base.size(); ++i)
        parts.emplace_back(u"..");
    for (size_t i = common; i < mine.size(); ++i)
        parts.push_back(mine[i]);
    GPathName result;
    if (!parts.empty())
        result.StoreNormalized(Normalize(JoinParts(parts)));
    return result;
}

// A path counts as inside itself. The empty folder contains only the empty path.
bool GPathName::IsInside(const GPathName& folder) const
{
    const Units mine = TextUnits();
    const Units other = folder.TextUnits();
    const size_t length = other.size();
    if (length == 0)
        return mine.empty();
    if (length < mine.size())
    {
        // The prefix must end at a separator, or "/ab" would count as inside "/a". The root ends
        // in its own slash, so there the check looks at that slash instead of the unit after it.
        const size_t at = other.back() == u'/' ? length - 1 : length;
        if (mine[at] != u'/')
            return false;
        return mine.compare(0, length, other) == 0;
    }
    if (length == mine.size())
        return mine == other;
    return false;
}

// Counts the steps from parent to parent until only the root, or nothing, is left: "/a/b" gives 2.
// Under "/Volumes" the first two components are not counted, so "/Volumes/Disk/a" gives 1 and
// "/Volumes/Disk" gives 0.
int GPathName::GetVolumeDepth() const
{
    const Units units = TextUnits();
    const size_t rootLength = (!units.empty() && units[0] == u'/') ? 1 : 0;
    int count = 0;
    GPathName current = *this;
    while (current.TextUnits().size() > rootLength)
    {
        GPathName parent = current.GetParent();
        ++count;
        // GetParent returns the path itself when there is no name; without this check the loop
        // would never end.
        if (parent.TextUnits() == current.TextUnits())
            break;
        current = std::move(parent);
    }
    if (units.compare(0, 8, u"/Volumes") == 0)
        return count < 3 ? 0 : count - 2;
    return count;
}

GString GPathName::GetVolumeName() const
{
    const Units units = TextUnits();
    const int length = MountPointLength(units);
    return FromUnits(MountPointToVolumeNameUnits(units.substr(0, static_cast<size_t>(length))));
}

int GPathName::GetMountPointLength() const
{
    return MountPointLength(TextUnits());
}

void GPathName::MakeAbsolute()
{
    const Units units = TextUnits();
    if (units.empty())
    {
        mText = FromUnits(u"/");
        return;
    }
    if (units[0] == u'/')
        return;
    // Normalize keeps a ".." directly below the root, so "../a" would turn into "/../a" instead of
    // a folded path.
    if (units.compare(0, 2, u"..") == 0)
        throw GSimpleException(GMessageID::kInvalidPath);
    StoreNormalized(Normalize(u"/" + units));
}

bool GPathName::operator==(const GPathName& other) const
{
    return mText == other.mText;
}

// Uses the same text as operator==, so equal paths have equal hashes.
unsigned int GPathName::Hash() const
{
    return mText.Hash();
}

// Created on first use and kept until the process ends, so the reference may be held.
const GPathName& GPathName::GetEmptyPath()
{
    static const GPathName empty;
    return empty;
}

#pragma once

#include <string>

#include "foundation/platform/linux/PLinuxPathNameImp.h"
#include "foundation/text/GString.h"

class GBuffer;

// The path-name value of the system: '/'-separated text held as UTF-16,
// normalised after every change ("." parts removed, a part followed by ".."
// removed with it, one trailing '/' dropped; the root stays, so /a/.. is /).
// Paths compare and hash exactly: Linux file names are bytes, so case and
// Unicode form are part of the name.
class GPathName : public PLinuxPathNameImp
{
public:
    using PLinuxPathNameImpBase::GetMountPointLength;

    GPathName();
    GPathName(const GString& text);
    GPathName(const char* text);
    GPathName(const GBuffer& text);
    GPathName(const GPathName& other);
    GPathName(GPathName&& other) noexcept;
    // The folder with the relative part appended; 40066 when it is absolute.
    GPathName(const GPathName& folder, const GPathName& relative);
    // The parent form: the text before the component that starts at
    // prefixLength (see GetParent).
    GPathName(const GPathName& path, int prefixLength);
    ~GPathName() override;

    GPathName& operator=(const GPathName& other);
    GPathName& operator=(GPathName&& other) noexcept;

    void SetString(const GString& text) override;
    GString GetString() const override;
    void Clear();
    bool IsEmpty() const;
    void SetRawString(GString&& text);

    void ToWindowsSyntax(const GString& in, GString& out) const override;
    void FromWindowsSyntax(const GString& in, GString& out) const override;
    void ToPOSIXSyntax(const GString& in, GString& out) const override;
    void FromPOSIXSyntax(const GString& in, GString& out) const override;
    void ToNativeSyntax(const GString& in, GString& out) const override;
    void FromNativeSyntax(const GString& in, GString& out) const override;

    GString GetNativePath() const;
    void SetNativePath(const GString& text);
    GString GetPOSIXPath() const;
    void SetPOSIXPath(const GString& text);
    GString GetSystemPath() const;
    void SetSystemPath(const GString& text);
    GString GetWindowsPath() const;
    void SetWindowsPath(const GString& text);
    GString GetVolumePath() const;
    // 40090 for texts that begin with "http://" or "ftp://".
    void SetVolumePath(const GString& text);
    GString GetFileURL() const;

    // The bytes handed to system calls, and a path made from bytes the
    // system returned.
    std::string GetNativeBytes() const;
    void SetNativeBytes(const char* bytes, size_t length);
    static GPathName FromNativeBytes(const std::string& bytes);

    bool IsRelative() const;
    bool IsAbsolute() const;
    int GetNameStart() const;
    bool HasName() const;
    bool HasParent() const;
    GString GetName() const;
    GString GetNameWithoutExtension() const;
    GString GetExtension() const;
    bool HasExtension() const;
    void SetName(const GString& name);
    void SetExtension(const GString& extension);
    void SetNameKeepExtension(const GString& name);
    GPathName GetParent() const;
    GPathName GetRoot() const;
    GPathName GetPathBelowRoot() const;
    // 40066 when the argument is absolute.
    void Append(const GPathName& relative);
    // This path relative to the base folder; 40067 unless both are absolute.
    GPathName GetRelativePath(const GPathName& baseFolder) const;
    bool IsInside(const GPathName& folder) const;
    int GetVolumeDepth() const;
    GString GetVolumeName() const;
    int GetMountPointLength() const;
    // The empty path becomes "/", a relative one gets a leading '/';
    // 40068 for a text that starts with "..".
    void MakeAbsolute();

    bool operator==(const GPathName& other) const;
    bool operator!=(const GPathName& other) const { return !(*this == other); }
    unsigned int Hash() const;

    // The process-wide empty path, for code that needs one by reference.
    static const GPathName& GetEmptyPath();

    // The normalisation rule applied to UTF-16 text.
    static std::u16string Normalize(const std::u16string& text);

private:
    std::u16string TextUnits() const { return ToUnits(mText); }
    void StoreNormalized(const std::u16string& units);
    void AppendUnits(const std::u16string& units);

    GString mText;
};

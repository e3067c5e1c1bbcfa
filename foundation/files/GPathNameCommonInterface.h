#pragma once

class GString;

// The syntax contract every path-name implementation fulfils. The six syntax
// operations convert a text into a text and leave the object alone.
class GPathNameCommonInterface
{
public:
    virtual ~GPathNameCommonInterface() = default;

    virtual void SetString(const GString& text) = 0;
    virtual GString GetString() const = 0;

    virtual void ToWindowsSyntax(const GString& in, GString& out) const = 0;
    virtual void FromWindowsSyntax(const GString& in, GString& out) const = 0;
    virtual void ToPOSIXSyntax(const GString& in, GString& out) const = 0;
    virtual void FromPOSIXSyntax(const GString& in, GString& out) const = 0;
    virtual void ToNativeSyntax(const GString& in, GString& out) const = 0;
    virtual void FromNativeSyntax(const GString& in, GString& out) const = 0;
};

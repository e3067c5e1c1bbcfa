#pragma once

// One setting "Name=Value" as the components' configuration methods take it,
// split at its first "=". Names match in any case. Each component decides
// what a text without "=" means.

#include <strings.h>

#include <string>

namespace gnkit
{
class KitSetting
{
public:
    // A null text has no "=".
    explicit KitSetting(const char* text) : KitSetting(std::string(text != nullptr ? text : "")) {}
    explicit KitSetting(const std::string& text)
    {
        const size_t equals = text.find('=');
        mHasValue = equals != std::string::npos;
        if (!mHasValue)
            return;
        mName = text.substr(0, equals);
        mValue = text.substr(equals + 1);
    }

    // False for a text without "=".
    bool HasValue() const { return mHasValue; }
    bool Is(const char* name) const { return IsName(mName, name); }
    const std::string& Name() const { return mName; }
    const std::string& Value() const { return mValue; }

    static bool IsName(const std::string& name, const char* known)
    {
        return strcasecmp(name.c_str(), known) == 0;
    }

private:
    bool mHasValue = false;
    std::string mName;
    std::string mValue;
};

// A setting's number: decimal digits only (at most 18, so no overflow), no
// more than limit.
inline bool ParseSettingNumber(const std::string& text, long long limit, long long& out)
{
    if (text.empty() || text.size() > 18)
        return false;
    long long value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value > limit)
        return false;
    out = value;
    return true;
}
} // namespace gnkit

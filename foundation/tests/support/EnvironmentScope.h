#pragma once

// Sets (or, with null, removes) an environment variable for one scope and
// puts the old value back afterwards.

#include <cstdlib>
#include <string>

class EnvironmentScope
{
public:
    EnvironmentScope(const char* name, const char* value) : mName(name)
    {
        const char* old = std::getenv(name);
        mHadValue = old != nullptr;
        if (mHadValue)
            mOldValue = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    EnvironmentScope(const char* name, const std::string& value) : EnvironmentScope(name, value.c_str()) {}
    ~EnvironmentScope()
    {
        if (mHadValue)
            ::setenv(mName.c_str(), mOldValue.c_str(), 1);
        else
            ::unsetenv(mName.c_str());
    }
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
    std::string mName;
    std::string mOldValue;
    bool mHadValue = false;
};

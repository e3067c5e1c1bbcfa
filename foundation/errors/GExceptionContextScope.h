#pragma once

// Scope guard that opens an exception context for the life of a block. The
// text given must outlive the scope: the context refers to it, and an
// exception made inside the block reads its value at that moment.

class GPathName;
class GString;

class GExceptionContextScope
{
public:
    explicit GExceptionContextScope(const GString& text);
    explicit GExceptionContextScope(int stringID);
    explicit GExceptionContextScope(const GPathName& path);
    // A message by string ID whose %1 and %2 are the two paths.
    GExceptionContextScope(int stringID, const GPathName& first, const GPathName& second);
    ~GExceptionContextScope();

    // A temporary would be gone before an exception reads it.
    GExceptionContextScope(GString&&) = delete;
    GExceptionContextScope(GPathName&&) = delete;
    GExceptionContextScope(int, GPathName&&, const GPathName&) = delete;
    GExceptionContextScope(int, const GPathName&, GPathName&&) = delete;

    GExceptionContextScope(const GExceptionContextScope&) = delete;
    GExceptionContextScope& operator=(const GExceptionContextScope&) = delete;
};

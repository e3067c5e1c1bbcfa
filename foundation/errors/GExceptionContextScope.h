#pragma once

// Scope guard that opens an exception context for the life of a block. The
// text given must outlive the scope: the context refers to it, and an
// exception made inside the block reads its value at that moment.

class GString;

class GExceptionContextScope
{
public:
    explicit GExceptionContextScope(const GString& text);
    explicit GExceptionContextScope(int stringID);
    ~GExceptionContextScope();

    GExceptionContextScope(const GExceptionContextScope&) = delete;
    GExceptionContextScope& operator=(const GExceptionContextScope&) = delete;
};

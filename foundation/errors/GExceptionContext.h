#pragma once

// What the code was doing when an error occurred. Contexts are pushed and
// popped by GExceptionContextScope on a stack of the calling thread; an
// exception asks for the message of the innermost one when it is made. A
// context refers to the caller's objects, so nothing is copied or formatted
// until an exception is made.

#include "foundation/core/GFastAllocatable.h"
#include "foundation/errors/GLngString.h"

class GExceptionContext : public GFastAllocatable
{
public:
    ~GExceptionContext() override;
    virtual GLngString GetMessage() const = 0;
};

// A text of the caller's; its message is a copy of the text.
class GExceptionContextString : public GExceptionContext
{
public:
    explicit GExceptionContextString(const GString* text) : mText(text) {}
    GLngString GetMessage() const override;

private:
    const GString* mText;
};

// A message by string ID, without arguments.
class GExceptionContextStringID : public GExceptionContext
{
public:
    explicit GExceptionContextStringID(int stringID) : mStringID(stringID) {}
    GLngString GetMessage() const override;

private:
    int mStringID;
};

class GPathName;

// A path of the caller's; its message is the path in native syntax.
class GExceptionContextPathName : public GExceptionContext
{
public:
    explicit GExceptionContextPathName(const GPathName* path) : mPath(path) {}
    GLngString GetMessage() const override;

private:
    const GPathName* mPath;
};

// A message by string ID with two paths of the caller's for %1 and %2.
class GExceptionContextStringID2PathNames : public GExceptionContext
{
public:
    GExceptionContextStringID2PathNames(int stringID, const GPathName* first, const GPathName* second)
        : mStringID(stringID), mFirst(first), mSecond(second)
    {
    }
    GLngString GetMessage() const override;

private:
    int mStringID;
    const GPathName* mFirst;
    const GPathName* mSecond;
};

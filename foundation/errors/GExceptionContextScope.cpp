/*
 * Each constructor pushes a context holding the string ID or the addresses of the caller's
 * objects, and the destructor pops one. Pop removes whatever is innermost, so scopes on a thread
 * must close in the reverse order of opening, as nested blocks do.
 */
#include "foundation/errors/GExceptionContextScope.h"

#include "foundation/errors/GExceptionContext.h"
#include "foundation/errors/GExceptionContextRegistry.h"

GExceptionContextScope::GExceptionContextScope(const GString& text)
{
    GExceptionContextRegistry::Push(new GExceptionContextString(&text));
}

GExceptionContextScope::GExceptionContextScope(int stringID)
{
    GExceptionContextRegistry::Push(new GExceptionContextStringID(stringID));
}

GExceptionContextScope::GExceptionContextScope(const GPathName& path)
{
    GExceptionContextRegistry::Push(new GExceptionContextPathName(&path));
}

GExceptionContextScope::GExceptionContextScope(int stringID, const GPathName& first, const GPathName& second)
{
    GExceptionContextRegistry::Push(new GExceptionContextStringID2PathNames(stringID, &first, &second));
}

GExceptionContextScope::~GExceptionContextScope()
{
    GExceptionContextRegistry::Pop();
}

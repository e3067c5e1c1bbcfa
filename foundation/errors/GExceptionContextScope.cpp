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

GExceptionContextScope::~GExceptionContextScope()
{
    GExceptionContextRegistry::Pop();
}

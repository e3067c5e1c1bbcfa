/*
 * Logs the end of a traced scope from the destructor, to whichever GTrace is installed at that
 * moment; with none, it does nothing.
 */
#include "foundation/prefs/GTraceScope.h"

#include "foundation/prefs/GTrace.h"

GTraceScope::GTraceScope(const GBuffer& category, const GBuffer& name, const GTraceLocation& location)
    : mCategory(category), mName(name), mLocation(location)
{
}

// A failure to write the trace must not leave a destructor.
GTraceScope::~GTraceScope()
{
    GTrace* trace = GTrace::GetInstance();
    if (trace == nullptr)
        return;
    // Lowered before Log, since WriteLine indents by this level.
    trace->SetIndentLevel(trace->GetIndentLevel() - 1);
    GBuffer message("Ending:");
    message += mName;
    try
    {
        trace->Log(mCategory, mLocation, message);
    }
    catch (...)
    {
    }
}

/*
 * Counts starts and stops so that only the outermost pair builds and tears down the layer. The
 * factory lives between those two calls.
 */
#include "network/core/GNFront.h"

#include "foundation/core/GBasicFramework.h"
#include "network/core/GNIPWorksFactory.h"
#include "network/errors/GNMessageTables.h"

namespace
{
int gStartCount = 0;
GNFactory* gFactory = nullptr;

// A function-local static is made on first use, so it does not depend on the order in which other
// files' globals are built.
GPathName& LibraryFolder()
{
    static GPathName folder;
    return folder;
}
} // namespace

void GNSetLibraryFolder(const GPathName& folder)
{
    LibraryFolder() = folder;
}

bool GNInitialize()
{
    if (gStartCount++ != 0)
        return true;
    try
    {
        GBasicFramework::Initialize();
    }
    catch (...)
    {
        // A foundation that did not start leaves the layer stopped.
        gStartCount = 0;
        // The count was already raised to 1; the reset lets the next GNInitialize try a full start
        // again.
        throw;
    }
    GNSetFactory(new GNIPWorksFactory(LibraryFolder()));
    RegisterNetworkMessages();
    RegisterEmailMessages();
    return true;
}

void GNTerminate()
{
    if (gStartCount <= 0)
    {
        gStartCount = 0;
        return;
    }
    if (--gStartCount == 0)
    {
        // The factory goes first, while the foundation it was built on is still running.
        GNSetFactory(nullptr);
        GBasicFramework::Terminate();
    }
}

GNFactory* GNGetFactory()
{
    return gFactory;
}

void GNSetFactory(GNFactory* factory)
{
    GNFactory* previous = gFactory;
    gFactory = factory;
    delete previous;
}

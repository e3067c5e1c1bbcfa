#pragma once

// The tool layer: its start brings up the foundation, the network layer and
// the management messages, then the main tool, which owns the UI settings
// and the tools (language, client, users, groups, path verifier).

#include "foundation/files/GPathName.h"

#include <QObject>

#include <memory>

class QSettings;
class GCVATClient;
class GCVATGroupTool;
class GCVATLanguageTool;
class GCVATPathVerifier;
class GCVATUserTool;

class GCVATMainTool : public QObject
{
public:
    // The settings file in the application's settings folder.
    static constexpr const char* kSettingsFileName = "QuarlexCorvaneUI.settings";
    // The folder's name under the maker's user preferences when the
    // application has not registered its settings folder.
    static constexpr const char* kSettingsFolderName = "Quarlex Corvane";

    // The folder of the network kit; empty: beside the program.
    static void Startup(const GPathName& networkLibraryFolder);
    static void Shutdown();
    // Null outside Startup and Shutdown.
    static GCVATMainTool* Get();

    GCVATLanguageTool* GetLanguageTool() const { return mLanguageTool; }
    GCVATClient* GetClient() const { return mClient; }
    GCVATUserTool* GetUserTool() const { return mUserTool; }
    GCVATGroupTool* GetGroupTool() const { return mGroupTool; }
    GCVATPathVerifier* GetPathVerifier() const { return mPathVerifier; }

    ~GCVATMainTool() override;

private:
    GCVATMainTool();
    void CreateTools();

    std::unique_ptr<QSettings> mSettings;
    GCVATLanguageTool* mLanguageTool = nullptr;
    GCVATClient* mClient = nullptr;
    GCVATUserTool* mUserTool = nullptr;
    GCVATGroupTool* mGroupTool = nullptr;
    GCVATPathVerifier* mPathVerifier = nullptr;
};

// The application's settings folder (registered as special folder 36 when
// the application has not), made 0700 when missing.
GPathName PrepareApplicationSettingsFolder();
// Creates the file 0600 when missing (Qt keeps the mode of a file it
// rewrites) and takes group and other access away from an existing one.
void PreparePrivateFile(const GPathName& path);

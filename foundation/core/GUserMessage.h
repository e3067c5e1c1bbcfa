#pragma once

#include "foundation/core/GTable.h"

#include <cstdint>

class GBuffer;
class GFileType;
class GPathName;
class GString;

// The one way the system tells the user something or asks something. The
// process-wide handler is a do-nothing default until a program with a user
// interface installs its own; the default gives the negative answer to every
// question, so code that asks works unchanged in a program without one.
// The operations are called on the main thread; other threads post through
// GUserMessageHandler.
class GUserMessage
{
public:
    GUserMessage() = default;
    GUserMessage(const GUserMessage&) = delete;
    GUserMessage& operator=(const GUserMessage&) = delete;

    // True when the user did not confirm.
    virtual bool Alert(const GString& title, const GString& text);
    virtual void Inform(const GString& title, const GString& text);
    virtual void Error(const GString& title, const GString& text);
    // True when the user did not press OK.
    virtual bool Warn(const GString& title, const GString& text);
    // True when the answer is not Yes.
    virtual bool Ask(const GString& title, const GString& text);
    // True when cancelled.
    virtual bool ChooseFile(const GString& title, const GFileType& kind, const GPathName& startFolder,
                            GPathName& chosen);
    virtual bool ChooseFile(const GString& title, const GTable<GFileType>& kinds,
                            const GPathName& startFolder, GPathName& chosen);
    virtual bool ChooseFiles(const GString& title, const GFileType& kind, const GPathName& startFolder,
                             GTable<GPathName>& chosen);
    virtual bool ChooseFiles(const GString& title, const GTable<GFileType>& kinds,
                             const GPathName& startFolder, GTable<GPathName>& chosen);
    // True when a folder was chosen.
    virtual bool ChooseFolder(const GString& title, const GPathName& startFolder, GPathName& chosen);
    virtual bool ChooseFolder2(const GString& title, const GPathName& startFolder, GPathName& chosen);
    // True when a file was chosen.
    virtual bool ChooseSaveFile(const GString& title, const GString& proposedName, const GFileType& kind,
                                const GPathName& startFolder, GPathName& chosen);
    // True when the user did not confirm. Shows nothing and returns false
    // when dontShowAgain is set already; sets it when the user ticks it. An
    // icon choice other than 0 means the warning icon.
    virtual bool AlertWithDontShowAgain(const GString& title, const GString& text, bool& dontShowAgain,
                                        int32_t icon);
    // True when a password was given.
    virtual bool AskPassword(const GString& title, const GString& text, GBuffer& password);
    virtual bool CreatePassword(const GString& title, const GString& text, GString& password);
    virtual ~GUserMessage();

    // The installed handler; a default one is made when none is installed.
    static GUserMessage* GetInstance();
    // Deletes the installed handler and installs the given one (owned); null
    // returns to the default handler.
    static void SetInstance(GUserMessage* handler);
    // Whether no program has installed its own handler.
    static bool UsesDefaultHandler();
};

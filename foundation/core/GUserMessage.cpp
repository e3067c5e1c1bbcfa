/*
 * Holds the process-wide message handler and the silent default used when no program has installed
 * one. GetInstance makes the default on first need, and SetInstance replaces and deletes whatever
 * is there. The default's results must be read by each method's own convention: true means
 * cancelled from ChooseFile, but false means nothing was chosen from ChooseFolder.
 */
#include "foundation/core/GUserMessage.h"

#include "foundation/core/GBuffer.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"

namespace
{
// Installed and read on the main thread only.
GUserMessage* gHandler = nullptr;
// Kept apart from gHandler, which is also non-null once GetInstance has made the default.
bool gUsesDefaultHandler = true;
} // namespace

GUserMessage::~GUserMessage() = default;

bool GUserMessage::Alert(const GString&, const GString&)
{
    return true;
}

void GUserMessage::Inform(const GString&, const GString&) {}

void GUserMessage::Error(const GString&, const GString&) {}

bool GUserMessage::Warn(const GString&, const GString&)
{
    return true;
}

bool GUserMessage::Ask(const GString&, const GString&)
{
    return true;
}

bool GUserMessage::ChooseFile(const GString&, const GFileType&, const GPathName&, GPathName&)
{
    return true;
}

bool GUserMessage::ChooseFile(const GString&, const GTable<GFileType>&, const GPathName&, GPathName&)
{
    return true;
}

bool GUserMessage::ChooseFiles(const GString&, const GFileType&, const GPathName&, GTable<GPathName>& chosen)
{
    // Emptied so that earlier contents cannot pass for a choice.
    chosen.RemoveAll();
    return true;
}

bool GUserMessage::ChooseFiles(const GString&, const GTable<GFileType>&, const GPathName&,
                               GTable<GPathName>& chosen)
{
    chosen.RemoveAll();
    return true;
}

bool GUserMessage::ChooseFolder(const GString&, const GPathName&, GPathName&)
{
    return false;
}

bool GUserMessage::ChooseFolder2(const GString&, const GPathName&, GPathName&)
{
    return false;
}

bool GUserMessage::ChooseSaveFile(const GString&, const GString&, const GFileType&, const GPathName&,
                                  GPathName&)
{
    return false;
}

bool GUserMessage::AlertWithDontShowAgain(const GString&, const GString&, bool&, int32_t)
{
    return false;
}

bool GUserMessage::AskPassword(const GString&, const GString&, GBuffer& password)
{
    password = GBuffer();
    return false;
}

bool GUserMessage::CreatePassword(const GString&, const GString&, GString& password)
{
    password.Clear();
    return false;
}

GUserMessage* GUserMessage::GetInstance()
{
    // Also reached after SetInstance(nullptr): the next call makes a fresh default.
    if (gHandler == nullptr)
        gHandler = new GUserMessage;
    return gHandler;
}

void GUserMessage::SetInstance(GUserMessage* handler)
{
    GUserMessage* previous = gHandler;
    // The new handler is in place before the old one is deleted. Pointers obtained earlier from
    // GetInstance dangle after a replacement.
    gHandler = handler;
    gUsesDefaultHandler = handler == nullptr;
    // Installing the current handler again must not delete it.
    if (previous != handler)
        delete previous;
}

bool GUserMessage::UsesDefaultHandler()
{
    return gUsesDefaultHandler;
}

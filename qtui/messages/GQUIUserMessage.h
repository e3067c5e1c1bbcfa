#pragma once

#include "foundation/core/GUserMessage.h"

#include <QString>

// The user-message interface shown with Qt: message boxes, file dialogs and
// the layer's password and alert dialogs, all modal, each made for one call.
// GUI thread only.
class GQUIUserMessage : public GUserMessage
{
public:
    GQUIUserMessage() = default;

    bool Alert(const GString& title, const GString& text) override;
    void Inform(const GString& title, const GString& text) override;
    void Error(const GString& title, const GString& text) override;
    bool Warn(const GString& title, const GString& text) override;
    bool Ask(const GString& title, const GString& text) override;
    bool ChooseFile(const GString& title, const GFileType& kind, const GPathName& startFolder,
                    GPathName& chosen) override;
    bool ChooseFile(const GString& title, const GTable<GFileType>& kinds, const GPathName& startFolder,
                    GPathName& chosen) override;
    bool ChooseFiles(const GString& title, const GFileType& kind, const GPathName& startFolder,
                     GTable<GPathName>& chosen) override;
    bool ChooseFiles(const GString& title, const GTable<GFileType>& kinds, const GPathName& startFolder,
                     GTable<GPathName>& chosen) override;
    bool ChooseFolder(const GString& title, const GPathName& startFolder, GPathName& chosen) override;
    bool ChooseFolder2(const GString& title, const GPathName& startFolder, GPathName& chosen) override;
    bool ChooseSaveFile(const GString& title, const GString& proposedName, const GFileType& kind,
                        const GPathName& startFolder, GPathName& chosen) override;
    bool AlertWithDontShowAgain(const GString& title, const GString& text, bool& dontShowAgain,
                                int32_t icon) override;
    bool AskPassword(const GString& title, const GString& text, GBuffer& password) override;
    bool CreatePassword(const GString& title, const GString& text, GString& password) override;
    ~GQUIUserMessage() override = default;
};

// The file dialog's filter of the kinds: one entry per display name listing
// the extensions of its kinds, entries joined by ";;". A kind without an
// extension stands for every file and adds no entry; no kinds, no filter.
QString MakeFileFilterText(const GTable<GFileType>& kinds);

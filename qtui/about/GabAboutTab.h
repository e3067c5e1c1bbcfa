#pragma once

// The About tab: product name and version, the maker's web link and
// contacts, the copyright line and the acknowledgements button.

#include "qtui/about/GabTabBase.h"

class GabBranding;
class QLabel;
class QPushButton;

class GabAboutTab : public GabTabBase
{
    Q_OBJECT

public:
    GabAboutTab(GabBranding* branding, QWidget* parent);

    int GetTabKind() const override { return kAboutTab; }
    void UpdateContent() override;

    // The full product name, a space and the version text.
    static QString ProductNameAndVersion();

    // Runs the acknowledgements dialog between the modal hooks.
    void ShowCopyrights();

private:
    GabBranding* mBranding;
    QLabel* mNameAndVersion;
    QLabel* mLink;
    QLabel* mCopyright;
    QPushButton* mViewCopyrights;
};

#pragma once

// The About dialog: the product's picture beside two tabs, About and
// Support info, and Close. While the support report is being built the
// dialog is busy: Close and the tabs are disabled, the indicator spins and
// nothing closes the dialog.

#include <QDialog>

class GabAboutTab;
class GabBranding;
class GabCircularProgressIndicator;
class GabInfoTab;
class GabtAboutTool;
class QLabel;
class QPushButton;
class QTabWidget;

class GabAboutDialog : public QDialog
{
    Q_OBJECT

public:
    GabAboutDialog(GabtAboutTool* tool, GabBranding* branding, QWidget* parent);

    // 0 or 1: the About tab; 2: the Support info tab; else nothing.
    void SelectTab(int kind);

    // Only while Close is enabled.
    void reject() override;

private:
    void ShowBusyIndicator(const QString& message);
    void HideBusyIndicator();
    void CurrentTabChanged(int index);

    GabtAboutTool* mTool;
    GabBranding* mBranding;
    QLabel* mPicture;
    QTabWidget* mTabs;
    GabAboutTab* mAboutTab;
    GabInfoTab* mInfoTab;
    QPushButton* mClose;
    GabCircularProgressIndicator* mIndicator;
};

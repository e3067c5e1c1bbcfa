#pragma once

// The Support info tab: builds the support report on the About tool's
// action thread the first time it becomes current, shows it, and saves what
// it shows to a text file.

#include "qtui/about/GabTabBase.h"

class GabtAboutTool;
class QLabel;
class QPushButton;
class QTextEdit;

class GabInfoTab : public GabTabBase
{
    Q_OBJECT

public:
    GabInfoTab(GabtAboutTool* tool, QWidget* parent);

    int GetTabKind() const override { return kSupportInfoTab; }
    void UpdateContent() override;

    // Writes the text into the file through a temporary file that replaces
    // it only when complete; a new file is readable by its owner only. False
    // with the reason in error when the write failed.
    static bool WriteReport(const QString& path, const QString& text, QString& error);

public slots:
    void SaveSupportInfoClicked(bool checked);
    void UpdateSupportInfo();

private:
    GabtAboutTool* mTool;
    QLabel* mExplanation;
    QTextEdit* mReport;
    QPushButton* mSave;
};

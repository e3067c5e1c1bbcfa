#pragma once

// Asks for the names of users to add: names typed or pasted, split at
// separators, a backslash or a yen sign keeping the next character in the
// name; the preview lists what will be added.

#include "qtui/windows/GQUIWindow.h"

#include <QStringList>

class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class QVBoxLayout;

class GCVAVAddUserDialog : public GQUIWindow
{
public:
    explicit GCVAVAddUserDialog(QWidget* parent = nullptr);
    ~GCVAVAddUserDialog() override;

    void ParseUserNames();
    const QStringList& GetUserNames() const { return mNames; }

    QPlainTextEdit* GetEdit() const { return mForm->mUserEdit; }
    QPlainTextEdit* GetPreview() const { return mForm->mUserPreview; }
    QDialogButtonBox* GetButtons() const { return mForm->mButtonBox; }

private:
    struct Form
    {
        QVBoxLayout* mMainLyt = nullptr;
        QLabel* mMainLabel = nullptr;
        QSplitter* mUserSplitter = nullptr;
        QPlainTextEdit* mUserEdit = nullptr;
        QPlainTextEdit* mUserPreview = nullptr;
        QDialogButtonBox* mButtonBox = nullptr;
    };

    Form* mForm;
    QStringList mNames;
};

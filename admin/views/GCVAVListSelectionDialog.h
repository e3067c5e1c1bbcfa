#pragma once

// The pickers of the group editor: a list of texts to choose from, and its
// two kinds that show groups by name (and answer their ids) or users by
// display text (and answer their records).

#include "admin/records/AdminMetaTypes.h"

#include "qtui/windows/GQUIWindow.h"

#include "protocol/management/conversions/GCVASUser.h"

#include "foundation/core/GTable.h"

#include <QStringList>

#include <memory>

class QDialogButtonBox;
class QListWidget;
class QVBoxLayout;

class GCVAVListSelectionDialog : public GQUIWindow
{
public:
    GCVAVListSelectionDialog(const QString& title, const QStringList& items, const QStringList& preselected,
                             QWidget* parent = nullptr);
    ~GCVAVListSelectionDialog() override;

    // Per selected item, in the list's order of selected items: its
    // Qt::UserRole text when it has one, else its shown text.
    QStringList GetSelectedItems() const;

protected:
    struct Form
    {
        QVBoxLayout* mMainLyt = nullptr;
        QListWidget* mMainList = nullptr;
        QDialogButtonBox* mButtonBox = nullptr;
    };

    std::unique_ptr<Form> mForm;
    QListWidget* mList = nullptr;
};

class GCVAVGroupSelectionDialog : public GCVAVListSelectionDialog
{
public:
    GCVAVGroupSelectionDialog(const QString& title, const QStringList& groupIds,
                              const QStringList& preselected, QWidget* parent = nullptr);
};

class GCVAVUserSelectionDialog : public GCVAVListSelectionDialog
{
public:
    GCVAVUserSelectionDialog(const QString& title, const GTable<GCVASUser>& users, QWidget* parent = nullptr);

    GTable<GCVASUser> GetSelectedUsers() const;
};

#pragma once

// The Users tab: the server's users sorted by the locale's collation, added
// through the add-users dialog and removed by button, menu or key. The list
// is rebuilt from the user tool whenever it reports a change.

#include "protocol/management/conversions/GCVASUser.h"

#include "foundation/core/GTable.h"

#include <QWidget>

class QHBoxLayout;
class QGridLayout;
class QLabel;
class QListView;
class QMenu;
class QStandardItemModel;
class QToolButton;
class QVBoxLayout;

class GCVAVMainUserWidget : public QWidget
{
public:
    // The role of a row's user.
    static constexpr int kUserRole = Qt::UserRole + 1;

    explicit GCVAVMainUserWidget(QWidget* parent = nullptr);
    ~GCVAVMainUserWidget() override;

    // Rebuilds the list from the user tool and selects those users (the
    // first row when none of them is listed).
    void Reload(const GTable<GCVASUser>& select);
    GTable<GCVASUser> GetSelectedUsers() const;

    void ShowAddUsersDialog();
    void RemoveSelectedUsers();

    QListView* GetList() const { return mForm->mUserList; }
    QStandardItemModel* GetModel() const { return mModel; }
    QToolButton* GetAddButton() const { return mForm->mAdd; }
    QToolButton* GetRemoveButton() const { return mForm->mRemove; }

    // The context menu's entries for the present selection (action data 1:
    // add, 2: remove); the caller runs and deletes it.
    QMenu* BuildContextMenu() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Form
    {
        QVBoxLayout* mMainLyt = nullptr;
        QLabel* mUserLabel = nullptr;
        QGridLayout* mUserLayout = nullptr;
        QListView* mUserList = nullptr;
        QHBoxLayout* mButtonLayout = nullptr;
        QToolButton* mAdd = nullptr;
        QToolButton* mRemove = nullptr;
        QLabel* mInfoLabel = nullptr;
    };

    void UpdateRemoveButton();
    void ShowContextMenu(const QPoint& position);

    Form* mForm;
    QStandardItemModel* mModel;
    // The users the rows stand for.
    GTable<GCVASUser> mUsers;
};

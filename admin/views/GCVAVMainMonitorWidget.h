#pragma once

// The Monitor tab: the recent client connections, reloaded each time the
// tab is shown, with a context menu that adds their unknown users to the
// server's users list. The header's state is kept in the window-geometry
// file from one run to the next.

#include <QWidget>

class GCVAVMainMonitorModel;
class QAction;
class QLabel;
class QMenu;
class QTableView;
class QVBoxLayout;

class GCVAVMainMonitorWidget : public QWidget
{
public:
    explicit GCVAVMainMonitorWidget(QWidget* parent = nullptr);
    ~GCVAVMainMonitorWidget() override;

    GCVAVMainMonitorModel* GetModel() const { return mModel; }
    QTableView* GetTable() const { return mForm->mUsersTable; }
    QAction* GetAddAction() const { return mAddAction; }
    QMenu* GetMenu() const { return mMenu; }

    // Enables "Add to Users List" as the menu would at that viewport point.
    void UpdateAddAction(const QPoint& position);
    void AddSelectedUsers();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Form
    {
        QVBoxLayout* mMainLyt = nullptr;
        QLabel* mUsersLabel = nullptr;
        QTableView* mUsersTable = nullptr;
    };

    void ShowContextMenu(const QPoint& position);
    QString HeaderKey() const;

    Form* mForm;
    GCVAVMainMonitorModel* mModel = nullptr;
    QAction* mAddAction = nullptr;
    QMenu* mMenu = nullptr;
};

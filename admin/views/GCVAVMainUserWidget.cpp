/*
 * Lists the server's users and lets them be added and removed through buttons, a context menu and
 * the delete keys. These actions only call the user tool; the list changes when the tool emits
 * Added or Removed, and Reload then rebuilds it and selects the users the signal carried. The list
 * items hold pointers into mUsers, so Reload, the one place that replaces that table, empties the
 * model first.
 */
#include "GCVAVMainUserWidget.h"

#include "GCVAVAddUserDialog.h"
#include "GCVAVUserRows.h"

#include "admin/records/AdminMetaTypes.h"
#include "admin/tools/GCVATMainTool.h"
#include "admin/tools/GCVATUserTool.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <utility>
#include <vector>

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("GCVAVMainUserWidget", text);
}

// Needs the main tool to exist, so the tab can be built only after it. The destructor does its own
// null check instead.
GCVATUserTool* Users()
{
    return GCVATMainTool::Get()->GetUserTool();
}

// A row of the list: its user's text, not editable, and the user under the
// user role. The item holds its text itself rather than in a role entry of
// its own, which saves allocations on lists of thousands of users. The user
// stays in the tab's table, which outlives the rows.
class UserItem : public QStandardItem
{
public:
    UserItem(QString text, const GCVASUser* user) : mText(std::move(text)), mUser(user) {}

    QVariant data(int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return mText;
        // Hands out a copy of the record, so the caller's value stays usable after the table is
        // replaced.
        if (role == GCVAVMainUserWidget::kUserRole)
            return QVariant::fromValue(*mUser);
        // QStandardItem::flags reads this role. Answering with a fixed set that leaves out
        // ItemIsEditable makes the row read-only without storing an entry for it.
        if (role == kFlagsRole)
            return static_cast<int>(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled |
                                    Qt::ItemIsDropEnabled);
        return QStandardItem::data(role);
    }
    void setData(const QVariant& value, int role) override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
        {
            QStandardItem::setData(value, role);
            return;
        }
        // The base class never sees the text, so the change has to be announced here for views to
        // repaint.
        mText = value.toString();
        emitDataChanged();
    }
    QStandardItem* clone() const override { return new UserItem(mText, mUser); }

private:
    // Where QStandardItem keeps its flags.
    static constexpr int kFlagsRole = Qt::UserRole - 1;

    QString mText;
    const GCVASUser* mUser;
};
} // namespace

GCVAVMainUserWidget::GCVAVMainUserWidget(QWidget* parent)
    : QWidget(parent), mForm(new Form), mModel(new QStandardItemModel(this))
{
    RegisterAdminMetaTypes();
    if (objectName().isEmpty())
        setObjectName("GCVAVMainUserWidget");
    resize(397, 314);
    mForm->mMainLyt = new QVBoxLayout(this);
    mForm->mMainLyt->setObjectName("mMainLyt");
    mForm->mMainLyt->setContentsMargins(0, 0, 0, 0);
    mForm->mUserLabel = new QLabel(this);
    mForm->mUserLabel->setObjectName("mUserLabel");
    mForm->mMainLyt->addWidget(mForm->mUserLabel);
    mForm->mUserLayout = new QGridLayout();
    mForm->mUserLayout->setObjectName("mUserLayout");
    mForm->mUserList = new QListView(this);
    mForm->mUserList->setObjectName("mUserList");
    mForm->mUserList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mForm->mUserList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mForm->mUserLayout->addWidget(mForm->mUserList, 0, 0);
    mForm->mButtonLayout = new QHBoxLayout();
    mForm->mButtonLayout->setObjectName("mButtonLayout");
    mForm->mAdd = new QToolButton(this);
    mForm->mAdd->setObjectName("mAdd");
    mForm->mAdd->setIcon(QIcon(":/QCVAVResources/AddItem.png"));
    mForm->mButtonLayout->addWidget(mForm->mAdd);
    mForm->mRemove = new QToolButton(this);
    mForm->mRemove->setObjectName("mRemove");
    mForm->mRemove->setIcon(QIcon(":/QCVAVResources/RemoveItem.png"));
    mForm->mButtonLayout->addWidget(mForm->mRemove);
    mForm->mButtonLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mForm->mUserLayout->addLayout(mForm->mButtonLayout, 1, 0);
    mForm->mUserLayout->setColumnStretch(0, 1);
    mForm->mMainLyt->addLayout(mForm->mUserLayout, 1);
    mForm->mInfoLabel = new QLabel(this);
    mForm->mInfoLabel->setObjectName("mInfoLabel");
    mForm->mInfoLabel->setWordWrap(true);
    mForm->mMainLyt->addWidget(mForm->mInfoLabel);

    mForm->mUserLabel->setText(Tr("Users (identified by user login on the network):"));
    mForm->mAdd->setToolTip(Tr("Add"));
    mForm->mRemove->setToolTip(Tr("Remove"));
    mForm->mInfoLabel->setText(
        Tr("On the 'Groups' tab when editing a group, you can define the members of a group. You don't "
           "necessarily "
           "have to list every member of a group as you also have the option of defining users who should be "
           "excluded if that is simpler. For example create a group that includes everybody and then specify "
           "which "
           "users you wish to exclude."));

    // Attaching the model gives the list its selection model, so the connection to
    // selectionChanged below must come later. Reload clears this model rather than replacing it,
    // which keeps that connection in force.
    mForm->mUserList->setModel(mModel);
    mForm->mUserList->installEventFilter(this);
    mForm->mUserList->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(mForm->mAdd, &QToolButton::clicked, this, [this] { ShowAddUsersDialog(); });
    connect(mForm->mRemove, &QToolButton::clicked, this, [this] { RemoveSelectedUsers(); });
    connect(Users(), &GCVATUserTool::Added, this, [this](GTable<GCVASUser> users) { Reload(users); });
    connect(Users(), &GCVATUserTool::Removed, this, [this](GTable<GCVASUser> users) { Reload(users); });
    connect(mForm->mUserList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateRemoveButton(); });
    connect(mForm->mUserList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { ShowContextMenu(position); });
    Reload(GTable<GCVASUser>());
}

GCVAVMainUserWidget::~GCVAVMainUserWidget()
{
    disconnect(this, nullptr, nullptr, nullptr);
    // The tool's signals lead to Reload, which uses mForm, so they are cut before mForm is
    // deleted. With no main tool left there is nothing to cut.
    if (GCVATMainTool* tools = GCVATMainTool::Get())
        disconnect(tools->GetUserTool(), nullptr, this, nullptr);
    delete mForm;
}

void GCVAVMainUserWidget::Reload(const GTable<GCVASUser>& select)
{
    // The rows point into the table: empty the model before replacing it.
    mModel->clear();
    mUsers = Users()->GetUsers();
    GCVAVUserRows rows(mUsers, select);
    const std::vector<int>& order = rows.GetOrder();

    QList<QStandardItem*> items;
    items.reserve(static_cast<qsizetype>(order.size()));
    // The order holds indexes into mUsers, so row 0 shows user order[0]. Each pointer stays good
    // until the next Reload.
    for (const int user : order)
        items.append(new UserItem(rows.TakeText(user), &mUsers[user]));
    // The model takes ownership of the items. Adding them in one call announces one insertion
    // instead of one per user.
    if (!items.isEmpty())
        mModel->invisibleRootItem()->appendRows(items);
    // One range per run of neighbouring chosen rows; the first row when no
    // user was chosen.
    QItemSelection selection;
    int first = -1;
    const int count = static_cast<int>(order.size());
    // Runs one step past the last row, where chosen is false, to close a run that reaches the end.
    // With rows 1, 2 and 4 of 5 chosen, row 3 closes the range 1 to 2 and the extra step at row 5
    // closes 4 to 4.
    for (int row = 0; row <= count; ++row)
    {
        const bool chosen = row < count && rows.IsChosen(order[static_cast<size_t>(row)]);
        if (chosen && first < 0)
            first = row;
        else if (!chosen && first >= 0)
        {
            selection.select(mModel->index(first, 0), mModel->index(row - 1, 0));
            first = -1;
        }
    }
    if (selection.isEmpty() && count > 0)
        selection.select(mModel->index(0, 0), mModel->index(0, 0));
    // Clearing the model dropped the old selection, so adding these ranges leaves exactly them
    // selected.
    if (!selection.isEmpty())
        mForm->mUserList->selectionModel()->select(selection, QItemSelectionModel::Select);
    // Clearing the model resets the selection without a signal, so a list that became empty would
    // otherwise leave the button enabled.
    UpdateRemoveButton();
}

GTable<GCVASUser> GCVAVMainUserWidget::GetSelectedUsers() const
{
    GTable<GCVASUser> users;
    for (const QModelIndex& index : mForm->mUserList->selectionModel()->selectedIndexes())
        users.Append(index.data(kUserRole).value<GCVASUser>());
    return users;
}

void GCVAVMainUserWidget::ShowAddUsersDialog()
{
    GCVAVAddUserDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        Users()->AddUsers(dialog.GetUserNames());
}

void GCVAVMainUserWidget::RemoveSelectedUsers()
{
    // The table is built from copies, because the tool's Removed signal leads to Reload, which
    // replaces the records behind the rows. With nothing selected it is empty.
    Users()->RemoveUsers(GetSelectedUsers());
}

void GCVAVMainUserWidget::UpdateRemoveButton()
{
    mForm->mRemove->setEnabled(mForm->mUserList->selectionModel()->hasSelection());
}

// The caller owns the menu. Its actions carry a number, 1 to add and 2 to remove, that
// ShowContextMenu reads back, so the two must be changed together.
QMenu* GCVAVMainUserWidget::BuildContextMenu() const
{
    auto* menu = new QMenu();
    menu->addAction(Tr("Add New User"))->setData(1);
    if (mForm->mUserList->selectionModel()->hasSelection())
        menu->addAction(Tr("Remove Users"))->setData(2);
    return menu;
}

void GCVAVMainUserWidget::ShowContextMenu(const QPoint& position)
{
    // Keeps the menu until the function ends, since the chosen action belongs to it and is read
    // after exec returns. exec gives null when the menu is dismissed.
    std::unique_ptr<QMenu> menu(BuildContextMenu());
    QAction* chosen = menu->exec(mForm->mUserList->viewport()->mapToGlobal(position));
    if (chosen == nullptr)
        return;
    if (chosen->data().toInt() == 1)
        ShowAddUsersDialog();
    else if (chosen->data().toInt() == 2)
        RemoveSelectedUsers();
}

bool GCVAVMainUserWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mForm->mUserList && event->type() == QEvent::KeyPress)
    {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
        {
            RemoveSelectedUsers();
            // Keeps the key from the list view; other events go on to it as usual.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

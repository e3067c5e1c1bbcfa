#include "GCVAVMainUserWidget.h"

#include "GCVAVAddUserDialog.h"

#include "admin/records/AdminMetaTypes.h"
#include "admin/tools/GCVATMainTool.h"
#include "admin/tools/GCVATUserTool.h"

#include "qtui/text/QtTextConversions.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QCollator>
#include <QLocale>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("GCVAVMainUserWidget", text);
}

GCVATUserTool* Users()
{
    return GCVATMainTool::Get()->GetUserTool();
}

// A row of the list: its user's text, not editable, and the user under the
// user role. The user stays in the tab's table, which outlives the rows.
class UserItem : public QStandardItem
{
public:
    UserItem(const QString& text, const GCVASUser* user) : QStandardItem(text), mUser(user) {}

    QVariant data(int role) const override
    {
        if (role == GCVAVMainUserWidget::kUserRole)
            return QVariant::fromValue(*mUser);
        if (role == kFlagsRole)
            return static_cast<int>(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled |
                                    Qt::ItemIsDropEnabled);
        return QStandardItem::data(role);
    }
    QStandardItem* clone() const override { return new UserItem(text(), mUser); }

private:
    // Where QStandardItem keeps its flags.
    static constexpr int kFlagsRole = Qt::UserRole - 1;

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
    if (GCVATMainTool* tools = GCVATMainTool::Get())
        disconnect(tools->GetUserTool(), nullptr, this, nullptr);
    delete mForm;
}

void GCVAVMainUserWidget::Reload(const GTable<GCVASUser>& select)
{
    // The rows point into the table: empty the model before replacing it.
    mModel->clear();
    mUsers = Users()->GetUsers();
    const GTable<GCVASUser>& users = mUsers;
    // The locale's collation, through sort keys made once per user rather
    // than once per comparison.
    QCollator collator(QLocale::system());
    struct Row
    {
        QString mText;
        QCollatorSortKey mKey;
        const GCVASUser* mUser;
    };
    std::vector<Row> rows;
    rows.reserve(static_cast<size_t>(users.GetCount()));
    for (const GCVASUser& user : users)
    {
        QString text = GStringToQString(user.GetDisplayText());
        QCollatorSortKey key = collator.sortKey(text);
        rows.push_back(Row{std::move(text), std::move(key), &user});
    }
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return a.mKey.compare(b.mKey) < 0; });
    // Users are equal when both their names are.
    const auto hash = [](const GCVASUser* user)
    { return (static_cast<size_t>(user->GetLogonName().Hash()) << 1) ^ user->GetDisplayName().Hash(); };
    const auto equal = [](const GCVASUser* a, const GCVASUser* b) { return *a == *b; };
    std::unordered_set<const GCVASUser*, decltype(hash), decltype(equal)> wanted(
        static_cast<size_t>(select.GetCount()), hash, equal);
    for (const GCVASUser& user : select)
        wanted.insert(&user);

    QList<QStandardItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    std::vector<int> chosen;
    for (const Row& row : rows)
    {
        auto* item = new UserItem(row.mText, row.mUser);
        if (!wanted.empty() && wanted.count(row.mUser) != 0)
            chosen.push_back(static_cast<int>(items.size()));
        items.append(item);
    }
    if (!items.isEmpty())
        mModel->invisibleRootItem()->appendRows(items);
    if (chosen.empty() && mModel->rowCount() > 0)
        chosen.push_back(0);
    // One range per run of neighbouring rows.
    QItemSelection selection;
    for (size_t first = 0; first < chosen.size();)
    {
        size_t last = first;
        while (last + 1 < chosen.size() && chosen[last + 1] == chosen[last] + 1)
            ++last;
        selection.select(mModel->index(chosen[first], 0), mModel->index(chosen[last], 0));
        first = last + 1;
    }
    if (!selection.isEmpty())
        mForm->mUserList->selectionModel()->select(selection, QItemSelectionModel::Select);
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
    Users()->RemoveUsers(GetSelectedUsers());
}

void GCVAVMainUserWidget::UpdateRemoveButton()
{
    mForm->mRemove->setEnabled(mForm->mUserList->selectionModel()->hasSelection());
}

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
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

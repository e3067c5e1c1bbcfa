/*
 * Builds a modal list with OK and Cancel and reads the answer back from the selected items. The
 * base constructor makes the widgets and adds plain texts; the group and user variants hand it
 * empty lists and then fill the same list themselves. What an item stands for travels in its data
 * roles, so the caller reads the choice from the dialog after it is accepted and no separate index
 * is kept.
 */
#include "admin/views/GCVAVListSelectionDialog.h"

#include "admin/tools/GCVATGroupTool.h"
#include "admin/tools/GCVATMainTool.h"

#include "qtui/text/QtTextConversions.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

namespace
{
// Kept apart from Qt::UserRole, which GetSelectedItems reads as text. A user item leaves that role
// empty, so GetSelectedItems answers its display text.
constexpr int kUserRole = Qt::UserRole + 1;

// The item must be in the list before it can be made current. The plain Select flag adds to the
// selection, so several preselected items stay selected together.
void AddItem(QListWidget* list, QListWidgetItem* item, bool preselect)
{
    list->addItem(item);
    if (preselect)
        list->setCurrentItem(item, QItemSelectionModel::Select);
}
} // namespace

GCVAVListSelectionDialog::GCVAVListSelectionDialog(const QString& title, const QStringList& items,
                                                   const QStringList& preselected, QWidget* parent)
    : GQUIWindow(GString(), kModal, parent), mForm(std::make_unique<Form>())
{
    if (objectName().isEmpty())
        setObjectName("GCVAVListSelectionDialog");
    setWindowModality(Qt::ApplicationModal);
    resize(250, 400);
    mForm->mMainLyt = new QVBoxLayout(this);
    mForm->mMainLyt->setObjectName("mMainLyt");
    mForm->mMainList = new QListWidget(this);
    mForm->mMainList->setObjectName("mMainList");
    mForm->mMainList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mForm->mMainList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mForm->mMainLyt->addWidget(mForm->mMainList);
    mForm->mButtonBox = new QDialogButtonBox(this);
    mForm->mButtonBox->setObjectName("mButtonBox");
    mForm->mButtonBox->setOrientation(Qt::Horizontal);
    mForm->mButtonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    mForm->mMainLyt->addWidget(mForm->mButtonBox);
    connect(mForm->mButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(mForm->mButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QMetaObject::connectSlotsByName(this);
    // The derived constructors run after this one and add their items through mList.
    mList = mForm->mMainList;

    for (const QString& text : items)
        AddItem(mList, new QListWidgetItem(text), preselected.contains(text, Qt::CaseSensitive));
    setWindowTitle(title);
}

GCVAVListSelectionDialog::~GCVAVListSelectionDialog() = default;

QStringList GCVAVListSelectionDialog::GetSelectedItems() const
{
    QStringList selected;
    for (const QListWidgetItem* item : mList->selectedItems())
    {
        // For a group item this is its id, so two groups of the same name stay distinct.
        const QVariant value = item->data(Qt::UserRole);
        selected.append(value.isValid() ? value.toString() : item->text());
    }
    return selected;
}

GCVAVGroupSelectionDialog::GCVAVGroupSelectionDialog(const QString& title, const QStringList& groupIds,
                                                     const QStringList& preselected, QWidget* parent)
    : GCVAVListSelectionDialog(title, QStringList(), QStringList(), parent)
{
    // Without a group tool the rows have empty texts but still carry their ids.
    GCVATGroupTool* tool = GCVATMainTool::Get() != nullptr ? GCVATMainTool::Get()->GetGroupTool() : nullptr;
    for (const QString& id : groupIds)
    {
        auto* item = new QListWidgetItem(tool != nullptr ? tool->GetGroupName(id) : QString());
        item->setData(Qt::UserRole, id);
        AddItem(mList, item, preselected.contains(id, Qt::CaseSensitive));
    }
    // Sorting comes before the row is chosen, so row 0 is the first name shown and not the first
    // id passed in.
    mList->sortItems(Qt::AscendingOrder);
    if (mList->count() > 0)
        mList->setCurrentRow(0);
}

GCVAVUserSelectionDialog::GCVAVUserSelectionDialog(const QString& title, const GTable<GCVASUser>& users,
                                                   QWidget* parent)
    : GCVAVListSelectionDialog(title, QStringList(), QStringList(), parent)
{
    RegisterAdminMetaTypes();
    for (const GCVASUser& user : users)
    {
        auto* item = new QListWidgetItem(GStringToQString(user.GetDisplayText()));
        item->setData(kUserRole, QVariant::fromValue(user));
        mList->addItem(item);
    }
    mList->sortItems(Qt::AscendingOrder);
    if (mList->count() > 0)
        mList->setCurrentRow(0);
}

GTable<GCVASUser> GCVAVUserSelectionDialog::GetSelectedUsers() const
{
    GTable<GCVASUser> users;
    // The full records come out of the items, so the users need not be looked up again by their
    // text.
    for (const QListWidgetItem* item : mList->selectedItems())
        users.Append(item->data(kUserRole).value<GCVASUser>());
    return users;
}

/*
 * Shows the groups in a sorted list beside a summary of the selected one, and turns buttons, keys,
 * double clicks and the context menu into calls on the group tool or the editor tracker. The
 * widget does not change its list after such a call; it waits for the tool's Added, Removed and
 * Updated signals and then rebuilds the list from the tool. Rows carry the group id in
 * Qt::UserRole, and selections are carried across a rebuild as ids, since rows and items do not
 * survive it.
 */
#include "admin/views/GCVAVMainGroupWidget.h"

#include "admin/tools/GCVATGroupTool.h"
#include "admin/tools/GCVATMainTool.h"
#include "admin/views/GCVAVEditGroupDialogTracker.h"

#include "qtui/text/QtTextConversions.h"

#include "foundation/core/GUserMessage.h"
#include "foundation/text/GStringUtilities.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSpacerItem>
#include <QSplitter>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("GCVAVMainGroupWidget", text);
}

// Needs a living main tool; the destructor, which may run after it is gone, tests for that before
// calling.
GCVATGroupTool* GroupTool()
{
    return GCVATMainTool::Get()->GetGroupTool();
}

// The lower-cased name, the key of the list's order.
GString SortKey(const QString& name)
{
    // Lower case on both sides makes the order ignore case, while the list still shows the name as
    // written.
    GString key = QStringToGString(name);
    key.ToLower();
    return key;
}
// A pane's vertical layout without margins, its heading label first.
QVBoxLayout* MakePaneLayout(QWidget* pane, const char* layoutName, const char* labelName, const QString& text,
                            QLabel*& outLabel)
{
    auto* layout = new QVBoxLayout(pane);
    layout->setObjectName(layoutName);
    layout->setContentsMargins(0, 0, 0, 0);
    outLabel = new QLabel(text, pane);
    outLabel->setObjectName(labelName);
    layout->addWidget(outLabel);
    return layout;
}
} // namespace

// Plain pointers to widgets that their Qt parents own; freeing the form deletes none of them.
struct GCVAVMainGroupWidget::Form
{
    QGridLayout* mMainLyt = nullptr;
    QSplitter* mGroupInfoSplitter = nullptr;
    QWidget* mGroupWidget = nullptr;
    QVBoxLayout* mGroupLayout = nullptr;
    QLabel* mGroupLabel = nullptr;
    QListWidget* mGroupList = nullptr;
    QHBoxLayout* mGroupButtonLayout = nullptr;
    QToolButton* mDuplicateButton = nullptr;
    QToolButton* mAddButton = nullptr;
    QToolButton* mRemoveButton = nullptr;
    QToolButton* mEditButton = nullptr;
    QWidget* mInfoWidget = nullptr;
    QVBoxLayout* mSummaryLayout = nullptr;
    QLabel* mSummaryLabel = nullptr;
    QTextEdit* mSummaryTextEdit = nullptr;
};

GCVAVMainGroupWidget::GCVAVMainGroupWidget(QWidget* parent) : QWidget(parent), mForm(std::make_unique<Form>())
{
    SetupForm();
    Form& f = *mForm;
    f.mSummaryTextEdit->viewport()->setEnabled(false);
    f.mGroupList->installEventFilter(this);
    f.mGroupList->setContextMenuPolicy(Qt::CustomContextMenu);
    mTracker = new GCVAVEditGroupDialogTracker(this);

    GCVATGroupTool* tool = GroupTool();
    connect(f.mGroupList, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtonsAndSummary(); });
    connect(f.mDuplicateButton, &QToolButton::clicked, this, [this] { DuplicateSelectedGroups(); });
    connect(f.mAddButton, &QToolButton::clicked, this, [this] { OpenNewGroupEditor(); });
    connect(f.mRemoveButton, &QToolButton::clicked, this, [this] { RemoveSelectedGroups(); });
    connect(f.mEditButton, &QToolButton::clicked, this, [this] { EditSelectedGroups(); });
    // The ids that come with the signal become the new selection, so added groups are selected at
    // once.
    connect(tool, &GCVATGroupTool::Added, this, [this](QStringList ids) { Reload(ids); });
    connect(tool, &GCVATGroupTool::Removed, this, [this](QStringList ids) { OnGroupsRemoved(ids); });
    connect(f.mGroupList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OnItemDoubleClicked(item); });
    // An update may have changed a name and so its place in the order, which is why the whole list
    // is rebuilt and not just one row.
    connect(tool, &GCVATGroupTool::Updated, this, [this] { ReloadKeepingSelection(); });
    connect(f.mGroupList, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { ShowContextMenu(position); });

    ReloadKeepingSelection();
    // Called directly because a list without a selection has sent no change signal yet, and the
    // buttons would start out enabled.
    UpdateButtonsAndSummary();
}

// The list and the other child widgets live on until the QWidget destructor, after the members of
// this class are gone. So the connections and the event filter are cut first, and only then is the
// form released.
GCVAVMainGroupWidget::~GCVAVMainGroupWidget()
{
    disconnect(this, nullptr, nullptr, nullptr);
    // The group tool outlives the tab; its signals must not reach it while
    // the members go.
    if (GCVATMainTool::Get() != nullptr)
        disconnect(GroupTool(), nullptr, this, nullptr);
    mForm->mGroupList->removeEventFilter(this);
    disconnect(mForm->mGroupList, nullptr, this, nullptr);
    mForm.reset();
    // Deleted here and not left to the QWidget destructor, so that the open editors, its children,
    // go while this widget is still whole.
    delete mTracker;
    mTracker = nullptr;
}

void GCVAVMainGroupWidget::SetupForm()
{
    Form& f = *mForm;
    if (objectName().isEmpty())
        setObjectName("GCVAVMainGroupWidget");
    f.mMainLyt = new QGridLayout(this);
    f.mMainLyt->setObjectName("mMainLyt");
    f.mMainLyt->setContentsMargins(0, 0, 0, 0);
    f.mGroupInfoSplitter = new QSplitter(this);
    f.mGroupInfoSplitter->setObjectName("mGroupInfoSplitter");
    f.mGroupInfoSplitter->setOrientation(Qt::Horizontal);
    f.mGroupInfoSplitter->setHandleWidth(20);
    // Neither pane can be dragged down to nothing.
    f.mGroupInfoSplitter->setChildrenCollapsible(false);

    f.mGroupWidget = new QWidget(f.mGroupInfoSplitter);
    f.mGroupWidget->setObjectName("mGroupWidget");
    f.mGroupWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    f.mGroupLayout =
        MakePaneLayout(f.mGroupWidget, "mGroupLayout", "mGroupLabel", Tr("Groups:"), f.mGroupLabel);
    f.mGroupList = new QListWidget(f.mGroupWidget);
    f.mGroupList->setObjectName("mGroupList");
    // The list's own width hint is ignored, so long group names do not widen the pane.
    f.mGroupList->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    f.mGroupList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    f.mGroupLayout->addWidget(f.mGroupList);
    f.mGroupButtonLayout = new QHBoxLayout();
    f.mGroupButtonLayout->setObjectName("mGroupButtonLayout");
    f.mGroupButtonLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Item 0 is the spacer; as the only one with a stretch it takes the free width and pushes the
    // buttons to the right.
    f.mGroupButtonLayout->setStretch(0, 1);
    // Each call appends to the row, so the order of the calls below is the order of the buttons
    // from left to right.
    const auto makeButton = [&f](const char* name, const char* icon, const QString& tip)
    {
        auto* button = new QToolButton(f.mGroupWidget);
        button->setObjectName(name);
        button->setIcon(QIcon(QString(":/QCVAVResources/") + icon));
        button->setToolTip(tip);
        f.mGroupButtonLayout->addWidget(button);
        return button;
    };
    f.mDuplicateButton = makeButton("mDuplicateButton", "DuplicateItem.png", Tr("Duplicate"));
    f.mAddButton = makeButton("mAddButton", "AddItem.png", Tr("Add"));
    f.mRemoveButton = makeButton("mRemoveButton", "RemoveItem.png", Tr("Remove"));
    f.mEditButton = makeButton("mEditButton", "EditItem.png", Tr("Edit"));
    f.mGroupLayout->addLayout(f.mGroupButtonLayout);
    f.mGroupInfoSplitter->addWidget(f.mGroupWidget);

    f.mInfoWidget = new QWidget(f.mGroupInfoSplitter);
    f.mInfoWidget->setObjectName("mInfoWidget");
    QSizePolicy infoPolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The list pane keeps a stretch of 0, so extra width goes to the summary when the window
    // grows.
    infoPolicy.setHorizontalStretch(1);
    f.mInfoWidget->setSizePolicy(infoPolicy);
    f.mSummaryLayout =
        MakePaneLayout(f.mInfoWidget, "mSummaryLayout", "mSummaryLabel", Tr("Summary:"), f.mSummaryLabel);
    f.mSummaryTextEdit = new QTextEdit(f.mInfoWidget);
    f.mSummaryTextEdit->setObjectName("mSummaryTextEdit");
    f.mSummaryTextEdit->setReadOnly(true);
    f.mSummaryLayout->addWidget(f.mSummaryTextEdit);
    f.mGroupInfoSplitter->addWidget(f.mInfoWidget);
    f.mMainLyt->addWidget(f.mGroupInfoSplitter, 0, 0);
}

// Rebuilds the list from the tool and then selects the given ids. The ids must be collected before
// the call, because clearing the list also drops its selection.
void GCVAVMainGroupWidget::Reload(const QStringList& selectIds)
{
    GCVATGroupTool* tool = GroupTool();
    std::vector<std::pair<QString, QString>> groups;
    for (const QString& id : tool->GetGroupIds())
        groups.emplace_back(id, tool->GetGroupName(id));
    // Only the keys are sorted, each with the index of its group, so a name is lowered once and
    // not at every comparison. With "beta" at 0 and "Alpha" at 1, the sorted keys are ("alpha", 1)
    // and ("beta", 0), and the list shows Alpha, then beta. Names that differ only in case have no
    // fixed order between them.
    std::vector<std::pair<GString, size_t>> keys;
    keys.reserve(groups.size());
    for (size_t i = 0; i < groups.size(); ++i)
        keys.emplace_back(SortKey(groups[i].second), i);
    std::sort(keys.begin(), keys.end(),
              [](const auto& a, const auto& b) { return NaturalLess(a.first, b.first); });

    QListWidget* list = mForm->mGroupList;
    list->clear();
    for (const auto& key : keys)
    {
        auto* item = new QListWidgetItem(groups[key.second].second);
        item->setData(Qt::UserRole, groups[key.second].first);
        list->addItem(item);
    }
    SelectGroups(selectIds);
}

void GCVAVMainGroupWidget::ReloadKeepingSelection()
{
    Reload(GetSelectedGroupIds());
}

QStringList GCVAVMainGroupWidget::GetSelectedGroupIds() const
{
    QStringList ids;
    // The selection model gives its indexes in no promised order, so the ids need not follow the
    // rows.
    for (const QModelIndex& index : mForm->mGroupList->selectionModel()->selectedIndexes())
        ids.append(index.data(Qt::UserRole).toString());
    return ids;
}

void GCVAVMainGroupWidget::SelectGroups(const QStringList& ids)
{
    QListWidget* list = mForm->mGroupList;
    // Starts from nothing, so the result is just the given ids; an id that has no row any more is
    // passed over. Each row selected here can trigger UpdateButtonsAndSummary through the list's
    // signal.
    list->clearSelection();
    for (int row = 0; row < list->count(); ++row)
        if (ids.contains(list->item(row)->data(Qt::UserRole).toString()))
            list->item(row)->setSelected(true);
}

void GCVAVMainGroupWidget::UpdateButtonsAndSummary()
{
    const Form& f = *mForm;
    const QStringList ids = GetSelectedGroupIds();
    const bool any = !ids.isEmpty();
    f.mRemoveButton->setEnabled(any);
    f.mDuplicateButton->setEnabled(any);
    f.mEditButton->setEnabled(any);
    // A description is shown for exactly one group; with none or several the summary is empty.
    if (ids.size() == 1)
        f.mSummaryTextEdit->setPlainText(GroupTool()->GetGroupDescription(ids.first()));
    else
        f.mSummaryTextEdit->clear();
}

void GCVAVMainGroupWidget::DuplicateSelectedGroups()
{
    GroupTool()->DuplicateGroups(GetSelectedGroupIds());
}

void GCVAVMainGroupWidget::OpenNewGroupEditor()
{
    // The empty id stands for the new group, so a second click on Add brings back the window that
    // is already open.
    mTracker->OpenEditor(QString());
}

void GCVAVMainGroupWidget::EditSelectedGroups()
{
    for (const QString& id : GetSelectedGroupIds())
        mTracker->OpenEditor(id);
}

void GCVAVMainGroupWidget::OnItemDoubleClicked(QListWidgetItem* item)
{
    if (item != nullptr)
        mTracker->OpenEditor(item->data(Qt::UserRole).toString());
}

void GCVAVMainGroupWidget::RemoveSelectedGroups()
{
    // Taken once at the start, so the groups removed at the end are the ones the user was asked
    // about, even if the selection changes while the question is shown.
    const QStringList ids = GetSelectedGroupIds();
    const auto firstOpen = std::find_if(ids.begin(), ids.end(),
                                        [this](const QString& id) { return mTracker->HasOpenEditor(id); });
    if (firstOpen != ids.end())
    {
        const bool no = GUserMessage::GetInstance()->Ask(
            QStringToGString(Tr("Attempting to remove groups open for edit")),
            QStringToGString(
                Tr("Some of the selected groups are opened for edit. Removing them will also close "
                   "those windows.\n\nAre you sure you wish to continue?")));
        if (no)
            return;
        // Ids before firstOpen are known to have no editor, and CloseEditor answers true for later
        // ones without one. If an editor stays open, nothing is removed: with a, b and c selected
        // and b and c open, b may close and c refuse, and all three groups remain.
        for (auto it = firstOpen; it != ids.end(); ++it)
            if (!mTracker->CloseEditor(*it))
                return;
    }
    GroupTool()->RemoveGroups(ids);
}

// Runs before the list is rebuilt, so the removed rows are still there and selected. When as many
// groups went as are selected, the selection moves to a neighbouring row; otherwise the remaining
// selection is kept.
void GCVAVMainGroupWidget::OnGroupsRemoved(const QStringList& ids)
{
    QListWidget* list = mForm->mGroupList;
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    // Past this test both counts are equal and above zero, which the call to first() below depends
    // on.
    if (ids.isEmpty() || ids.size() != selected.size())
    {
        Reload(GetSelectedGroupIds());
        return;
    }
    int row = selected.first().row();
    // The indexes come unsorted, so the topmost row is searched for. This must be done before
    // Reload, which makes them invalid.
    for (const QModelIndex& index : selected)
        row = std::min(row, index.row());
    Reload(QStringList());
    // The rows above the topmost removed one remain, so one step back is enough. With five rows,
    // removing 1 and 3 selects row 1, the former row 2; removing 3 and 4 leaves three rows, so 3
    // becomes 2, the last. If all are gone, row becomes -1 and nothing is selected.
    if (row >= list->count())
        row -= 1;
    if (row >= 0 && row < list->count())
        SelectGroups({list->item(row)->data(Qt::UserRole).toString()});
}

void GCVAVMainGroupWidget::ShowContextMenu(const QPoint& position)
{
    QMenu menu;
    menu.addAction(Tr("Add New Group"))->setData(1);
    if (!GetSelectedGroupIds().isEmpty())
    {
        menu.addAction(Tr("Remove Groups"))->setData(2);
        menu.addAction(Tr("Edit Groups"))->setData(3);
    }
    // The position is relative to the viewport of the list, not to its frame. The chosen action
    // belongs to the local menu and is valid until this method returns; it is null when the menu
    // was dismissed.
    const QAction* chosen = menu.exec(mForm->mGroupList->viewport()->mapToGlobal(position));
    if (chosen == nullptr)
        return;
    switch (chosen->data().toInt())
    {
    case 1:
        OpenNewGroupEditor();
        break;
    case 2:
        RemoveSelectedGroups();
        break;
    case 3:
        EditSelectedGroups();
        break;
    default:
        break;
    }
}

bool GCVAVMainGroupWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the keys before the list does, and returning true keeps the list from acting
    // on them as well. The form is null once the destructor has released it. Return is the main
    // key, Enter the one on the keypad.
    if (mForm != nullptr && watched == mForm->mGroupList && event->type() == QEvent::KeyPress)
    {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
        {
            RemoveSelectedGroups();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
        {
            EditSelectedGroups();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

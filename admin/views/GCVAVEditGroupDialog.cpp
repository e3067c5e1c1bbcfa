/*
 * Edits one user group on a record of its own: an existing group loaded by id, or a new one when
 * the id is empty. The record fills the widgets and list models, the buttons change the models,
 * and OK copies the form back into the record and hands it to the group tool. Success returns as
 * the tool's Added or Updated signal, which clears mPending while that call is still running;
 * accept closes the window only then. The user tool's signals refresh the picker buttons, and the
 * path verifier's results drive the red error text.
 */
#include "admin/views/GCVAVEditGroupDialog.h"

#include "admin/records/AdminMetaTypes.h"
#include "admin/tools/GCVATGroupTool.h"
#include "admin/tools/GCVATMainTool.h"
#include "admin/tools/GCVATPathVerifier.h"
#include "admin/tools/GCVATUserTool.h"
#include "admin/views/GCVAVEditGroupDialogTracker.h"
#include "admin/views/GCVAVListSelectionDialog.h"
#include "admin/views/GCVAVPathVerifierModel.h"
#include "admin/views/GCVAVUserGroupModel.h"

#include "qtui/text/QtPathConversions.h"
#include "qtui/text/QtTextConversions.h"

#include "foundation/core/GUserMessage.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GFileType.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace
{
// The comment goes to Qt as the disambiguation, so that a one-letter text such as "G" can be
// translated apart from other uses of the same letter.
QString Tr(const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate("GCVAVEditGroupDialog", text, comment);
}

GCVATMainTool* Tools()
{
    return GCVATMainTool::Get();
}

// Holds the option to the two values the combo box offers, on loading as well as on saving. 1
// comes back as 1, while 2, or the -1 of a combo box without a current item, logs a warning and
// becomes 0.
int CheckedIncludeOption(int option)
{
    if (option == 0 || option == 1)
        return option;
    qWarning("unsupported group info type, defaulting to everybody");
    return 0;
}
} // namespace

// SetupForm fills these pointers. The widgets and layouts belong to the dialog through Qt's parent
// ownership, so Form deletes none of them.
struct GCVAVEditGroupDialog::Form
{
    QVBoxLayout* mMainLyt = nullptr;
    QHBoxLayout* mHeaderLayout = nullptr;
    QLabel* mMainLabel = nullptr;
    QLineEdit* mGroupNameTextEdit = nullptr;
    QGridLayout* mUserLayout = nullptr;
    QLabel* mIncludeLabel = nullptr;
    QComboBox* mIncludeBox = nullptr;
    QListView* mIncludeList = nullptr;
    QHBoxLayout* mIncludeButtonLayout = nullptr;
    QToolButton* mIncludeRemoveButton = nullptr;
    QToolButton* mIncludeUserButton = nullptr;
    QToolButton* mIncludeGroupButton = nullptr;
    QLabel* mExcludeLabel = nullptr;
    QListView* mExcludeList = nullptr;
    QHBoxLayout* mExcludeButtonLayout = nullptr;
    QToolButton* mExcludeRemoveButton = nullptr;
    QToolButton* mExcludeUserButton = nullptr;
    QToolButton* mExcludeGroupButton = nullptr;
    QVBoxLayout* mSettingsLayout = nullptr;
    QLabel* mPathLabel = nullptr;
    QListView* mPathList = nullptr;
    QHBoxLayout* mPathButtonLayout = nullptr;
    QToolButton* mRefreshPaths = nullptr;
    QToolButton* mPathRemoveButton = nullptr;
    QToolButton* mFilesAddButton = nullptr;
    QToolButton* mPathAddButton = nullptr;
    QToolButton* mPathEditButton = nullptr;
    QLabel* mPresetTypesLabel = nullptr;
    QGridLayout* mPresetTypesLayout = nullptr;
    QHBoxLayout* mButtonLayout = nullptr;
    QLabel* mErrorLabel = nullptr;
    QDialogButtonBox* mButtonBox = nullptr;
    // The preset boxes with their keys, in the order the keys are saved.
    std::vector<std::pair<QCheckBox*, QString>> mPresetBoxes;
};

// The order matters: SetupForm creates the lists, setModel gives them the selection models that
// Connect attaches to, and Connect precedes LoadFromRecord so that filling the form already runs
// the handlers. The two button updates afterwards cover the case that loading changed no
// selection.
GCVAVEditGroupDialog::GCVAVEditGroupDialog(const QString& groupId, QWidget* parent)
    : GQUIWindow(GString(), kModeless, parent), mForm(std::make_unique<Form>()),
      mIncludeModel(new GCVAVUserGroupModel(this)), mExcludeModel(new GCVAVUserGroupModel(this)),
      mPathModel(new GCVAVPathVerifierModel(this)), mOpenedId(groupId)
{
    SetupForm();
    setAttribute(Qt::WA_DeleteOnClose);
    mForm->mIncludeList->setModel(mIncludeModel);
    mForm->mExcludeList->setModel(mExcludeModel);
    mForm->mPathList->setModel(mPathModel);

    GCVATGroupTool* groupTool = Tools()->GetGroupTool();
    // After a failed load there is nothing fit to save. The flag disables OK below and makes
    // accept return at once, so a record that was never properly filled can't replace the group on
    // the server.
    if (!groupId.isEmpty() && !groupTool->GetGroupInfo(groupId, mRecord))
        mLoadFailed = true;
    mForm->mGroupNameTextEdit->setText(mRecord.GetGroupName());
    setWindowTitle(Tr("Group Management Editor - %1").arg(mRecord.GetGroupName()));
    // One signal is enough, since an opened group is saved with UpdateGroupInfo and a new one with
    // AddGroup. Its handler is also what tells accept that saving worked; without the connection
    // the window would stay open after OK.
    if (!groupId.isEmpty())
        connect(groupTool, &GCVATGroupTool::Updated, this, [this](QString id) { OnGroupUpdated(id); });
    else
        connect(groupTool, &GCVATGroupTool::Added, this, [this](QStringList ids) { OnGroupsAdded(ids); });
    Connect();
    LoadFromRecord();
    UpdateRemoveButtons();
    OnPathSelectionChanged();
    if (mLoadFailed)
        mForm->mButtonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
}

// Covers a dialog destroyed without a close event; after closeEvent this call finds no tracker and
// returns.
GCVAVEditGroupDialog::~GCVAVEditGroupDialog()
{
    LeaveTracker();
}

// The tracker is held by plain pointer and called back on leaving, so it must live until
// LeaveTracker has run or null has been set here.
void GCVAVEditGroupDialog::SetTracker(GCVAVEditGroupDialogTracker* tracker)
{
    mTracker = tracker;
}

// Tells the tracker once that this editor is gone. The pointer is cleared before the call, so
// closeEvent followed by the destructor, or a call coming back in from RemoveEditor, does nothing
// more. The id is the one the window was opened with: for a new group it stays empty even after
// OnGroupsAdded has put the server's id into mRecord.
void GCVAVEditGroupDialog::LeaveTracker()
{
    if (mTracker == nullptr)
        return;
    GCVAVEditGroupDialogTracker* tracker = mTracker;
    mTracker = nullptr;
    tracker->RemoveEditor(mOpenedId);
}

void GCVAVEditGroupDialog::closeEvent(QCloseEvent* event)
{
    LeaveTracker();
    QDialog::closeEvent(event);
}

void GCVAVEditGroupDialog::SetupForm()
{
    Form& f = *mForm;
    if (objectName().isEmpty())
        setObjectName("GCVAVEditGroupDialog");
    resize(500, 720);
    const auto makeButton =
        [this](const char* name, const char* icon, const QString& tip, const QString& text)
    {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setIcon(QIcon(QString(":/QCVAVResources/") + icon));
        button->setToolTip(tip);
        button->setText(text);
        return button;
    };
    // The ignored size policy lets a list shrink below its size hint, down to 80 pixels in height,
    // so the row stretches set further down decide how the space is shared.
    const auto makeUserList = [this](const char* name)
    {
        auto* list = new QListView(this);
        list->setObjectName(name);
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        policy.setHeightForWidth(list->sizePolicy().hasHeightForWidth());
        list->setSizePolicy(policy);
        list->setMinimumSize(0, 80);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        return list;
    };

    f.mMainLyt = new QVBoxLayout(this);
    f.mMainLyt->setObjectName("mMainLyt");

    f.mHeaderLayout = new QHBoxLayout();
    f.mHeaderLayout->setObjectName("mHeaderLayout");
    f.mMainLabel = new QLabel(Tr("Management for"), this);
    f.mMainLabel->setObjectName("mMainLabel");
    f.mHeaderLayout->addWidget(f.mMainLabel);
    f.mGroupNameTextEdit = new QLineEdit(this);
    f.mGroupNameTextEdit->setObjectName("mGroupNameTextEdit");
    f.mHeaderLayout->addWidget(f.mGroupNameTextEdit);
    f.mMainLyt->addLayout(f.mHeaderLayout);

    f.mUserLayout = new QGridLayout();
    f.mUserLayout->setObjectName("mUserLayout");
    f.mIncludeLabel = new QLabel(Tr("Include users:"), this);
    f.mIncludeLabel->setObjectName("mIncludeLabel");
    f.mUserLayout->addWidget(f.mIncludeLabel, 0, 0, 1, 2);
    f.mIncludeBox = new QComboBox(this);
    f.mIncludeBox->setObjectName("mIncludeBox");
    // The item positions are the stored include option, so adding or moving an item changes what
    // gets saved and what CheckedIncludeOption has to accept.
    f.mIncludeBox->addItem(Tr("Everybody"));
    f.mIncludeBox->addItem(Tr("These Users and Groups"));
    f.mUserLayout->addWidget(f.mIncludeBox, 0, 2, 1, 2);
    f.mIncludeList = makeUserList("mIncludeList");
    // List and buttons start disabled to match index 0. Loading a group whose option is 0 changes
    // no index, so OnIncludeKindChanged isn't called to bring about this state.
    f.mIncludeList->setEnabled(false);
    f.mUserLayout->addWidget(f.mIncludeList, 1, 0, 1, 4);
    f.mIncludeButtonLayout = new QHBoxLayout();
    f.mIncludeButtonLayout->setObjectName("mIncludeButtonLayout");
    f.mIncludeRemoveButton = makeButton("mIncludeRemoveButton", "RemoveItem.png", Tr("Remove"), QString());
    f.mIncludeUserButton = makeButton("mIncludeUserButton", "User.png", Tr("Add Users"), QString());
    f.mIncludeGroupButton =
        makeButton("mIncludeGroupButton", "Group.png", Tr("Add Groups"), Tr("G", "Short for 'Group'"));
    for (QToolButton* button : {f.mIncludeRemoveButton, f.mIncludeUserButton, f.mIncludeGroupButton})
    {
        button->setEnabled(false);
        f.mIncludeButtonLayout->addWidget(button);
    }
    f.mUserLayout->addLayout(f.mIncludeButtonLayout, 2, 3);
    f.mExcludeLabel = new QLabel(Tr("Exclude users:"), this);
    f.mExcludeLabel->setObjectName("mExcludeLabel");
    f.mUserLayout->addWidget(f.mExcludeLabel, 3, 0, 1, 3);
    f.mExcludeList = makeUserList("mExcludeList");
    f.mUserLayout->addWidget(f.mExcludeList, 4, 0, 1, 4);
    f.mExcludeButtonLayout = new QHBoxLayout();
    f.mExcludeButtonLayout->setObjectName("mExcludeButtonLayout");
    f.mExcludeRemoveButton = makeButton("mExcludeRemoveButton", "RemoveItem.png", Tr("Remove"), QString());
    f.mExcludeUserButton = makeButton("mExcludeUserButton", "User.png", Tr("Add Users"), Tr("U"));
    f.mExcludeGroupButton = makeButton("mExcludeGroupButton", "Group.png", Tr("Add Groups"), "G");
    for (QToolButton* button : {f.mExcludeRemoveButton, f.mExcludeUserButton, f.mExcludeGroupButton})
        f.mExcludeButtonLayout->addWidget(button);
    f.mUserLayout->addLayout(f.mExcludeButtonLayout, 5, 3);
    // Rows 1 and 4 hold the two lists and share the spare height; the label and button rows get
    // none of it.
    f.mUserLayout->setRowStretch(1, 1);
    f.mUserLayout->setRowStretch(4, 1);
    f.mUserLayout->setColumnStretch(2, 1);
    f.mMainLyt->addLayout(f.mUserLayout);

    f.mSettingsLayout = new QVBoxLayout();
    f.mSettingsLayout->setObjectName("mSettingsLayout");
    const QString pathTip = Tr(
        "These presets will be available to everyone in the group, regardless of the restrictions imposed to "
        "groups.");
    f.mPathLabel = new QLabel(Tr("Paths to presets to be distributed:"), this);
    f.mPathLabel->setObjectName("mPathLabel");
    f.mPathLabel->setToolTip(pathTip);
    f.mSettingsLayout->addWidget(f.mPathLabel);
    f.mPathList = new QListView(this);
    f.mPathList->setObjectName("mPathList");
    f.mPathList->setToolTip(pathTip);
    f.mPathList->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    f.mPathList->setMinimumSize(0, 80);
    f.mPathList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    f.mSettingsLayout->addWidget(f.mPathList);
    f.mPathButtonLayout = new QHBoxLayout();
    f.mPathButtonLayout->setObjectName("mPathButtonLayout");
    f.mRefreshPaths = makeButton("mRefreshPaths", "Refresh.png", Tr("Check if paths are valid"), QString());
    f.mPathButtonLayout->addWidget(f.mRefreshPaths);
    f.mPathButtonLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.mPathRemoveButton = makeButton("mPathRemoveButton", "RemoveItem.png", Tr("Remove"), QString());
    f.mFilesAddButton = makeButton("mFilesAddButton", "AddFile.png", Tr("Add Files"), Tr("+"));
    f.mPathAddButton = makeButton("mPathAddButton", "AddFolder.png", Tr("Add Folder"), Tr("+"));
    f.mPathEditButton = makeButton("mPathEditButton", "EditItem.png", Tr("Edit"), Tr("E"));
    for (QToolButton* button : {f.mPathRemoveButton, f.mFilesAddButton, f.mPathAddButton, f.mPathEditButton})
        f.mPathButtonLayout->addWidget(button);
    f.mSettingsLayout->addLayout(f.mPathButtonLayout);
    f.mPresetTypesLabel = new QLabel(Tr("Restrict available presets to the distributed presets for:"), this);
    f.mPresetTypesLabel->setObjectName("mPresetTypesLabel");
    f.mPresetTypesLabel->setWordWrap(true);
    f.mSettingsLayout->addWidget(f.mPresetTypesLabel);
    f.mPresetTypesLayout = new QGridLayout();
    f.mPresetTypesLayout->setObjectName("mPresetTypesLayout");
    // The order of the table is the order in which ticked keys are saved, while row and column
    // only place the box. Workspaces is thus saved before Variable Sets although it is shown one
    // row below it.
    const struct
    {
        const char* mName;
        const char* mText;
        const QString& mKey;
        int mRow;
        int mColumn;
    } kBoxes[] = {
        {"mActionListsCheckBox", "Action Lists", kPresetActionLists, 0, 0},
        {"mColorLibrariesCheckBox", "Color Libraries", kPresetColorLibraries, 1, 0},
        {"mColorManagementPresetsCheckBox", "Color Management Presets", kPresetColorManagementPresets, 2, 0},
        {"mDesignLayoutsCheckBox", "Design Layouts", kPresetDesignLayouts, 3, 0},
        {"mGlobalChangesCheckBox", "Global Changes", kPresetGlobalChanges, 4, 0},
        {"mOutputIntentsCheckBox", "Output Intents", kPresetOutputIntents, 5, 0},
        {"mPreflightProfileComparisonsCheckBox", "Preflight Profile Comparison",
         kPresetPreflightProfileComparisons, 0, 1},
        {"mPreflightProfilesCheckBox", "Preflight Profiles", kPresetPreflightProfiles, 1, 1},
        {"mTembolosCheckBox", "Tembolos", kPresetTembolos, 2, 1},
        {"mWorkspacesCheckBox", "Workspaces", kPresetWorkspaces, 4, 1},
        {"mVariableSetsCheckBox", "Variable Sets", kPresetVariableSets, 3, 1},
    };
    for (const auto& box : kBoxes)
    {
        auto* check = new QCheckBox(Tr(box.mText), this);
        check->setObjectName(box.mName);
        f.mPresetTypesLayout->addWidget(check, box.mRow, box.mColumn);
        f.mPresetBoxes.emplace_back(check, box.mKey);
    }
    f.mSettingsLayout->addLayout(f.mPresetTypesLayout);
    // Item 1 is the path list, the part of the settings that grows with the window.
    f.mSettingsLayout->setStretch(1, 1);
    f.mMainLyt->addLayout(f.mSettingsLayout);

    f.mButtonLayout = new QHBoxLayout();
    f.mButtonLayout->setObjectName("mButtonLayout");
    f.mButtonLayout->setContentsMargins(0, 0, 0, 0);
    f.mErrorLabel = new QLabel(this);
    f.mErrorLabel->setObjectName("mErrorLabel");
    f.mErrorLabel->setStyleSheet("QLabel { color: red }");
    f.mButtonLayout->addWidget(f.mErrorLabel, 1);
    f.mButtonBox = new QDialogButtonBox(this);
    f.mButtonBox->setObjectName("mButtonBox");
    f.mButtonBox->setOrientation(Qt::Horizontal);
    f.mButtonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    f.mButtonLayout->addWidget(f.mButtonBox);
    f.mMainLyt->addLayout(f.mButtonLayout);
    // Items 1 and 2 of the main layout are the user grid and the settings, which share the spare
    // height equally. These are positions, so an item added before them shifts the numbers here.
    f.mMainLyt->setStretch(1, 1);
    f.mMainLyt->setStretch(2, 1);
}

// Called once, after the lists have their models, because setModel is what creates the selection
// models used here. The connections have the dialog as receiver or context, so Qt drops them when
// it is destroyed while the shared tools live on.
void GCVAVEditGroupDialog::Connect()
{
    Form& f = *mForm;
    connect(f.mButtonBox, &QDialogButtonBox::accepted, this, &GCVAVEditGroupDialog::accept);
    connect(f.mButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(f.mIncludeBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { OnIncludeKindChanged(index); });
    connect(f.mIncludeRemoveButton, &QToolButton::clicked, this, [this] { RemoveEntries(true); });
    connect(f.mIncludeUserButton, &QToolButton::clicked, this, [this] { AddUsers(true); });
    connect(f.mIncludeGroupButton, &QToolButton::clicked, this, [this] { AddGroups(true); });
    connect(f.mExcludeRemoveButton, &QToolButton::clicked, this, [this] { RemoveEntries(false); });
    connect(f.mExcludeUserButton, &QToolButton::clicked, this, [this] { AddUsers(false); });
    connect(f.mExcludeGroupButton, &QToolButton::clicked, this, [this] { AddGroups(false); });
    connect(f.mRefreshPaths, &QToolButton::clicked, this, [this] { CheckPaths(); });
    connect(f.mPathRemoveButton, &QToolButton::clicked, this, [this] { RemovePaths(); });
    connect(f.mFilesAddButton, &QToolButton::clicked, this, [this] { AddFiles(); });
    connect(f.mPathAddButton, &QToolButton::clicked, this, [this] { AddFolder(); });
    connect(f.mPathEditButton, &QToolButton::clicked, this, [this] { ReplacePath(); });
    // The include list gets a new selection model when its model is detached and set again, so its
    // connection is kept apart and can be renewed. The other two lists keep theirs, and one plain
    // connection is enough.
    FollowIncludeSelection(true);
    connect(f.mExcludeList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateRemoveButtons(); });
    connect(f.mPathList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnPathSelectionChanged(); });

    GCVATMainTool* tools = Tools();
    // The picker buttons depend on how many users the server has, so they are worked out again
    // when users come or go while the window is open.
    connect(tools->GetUserTool(), &GCVATUserTool::Added, this, [this] { UpdatePickerButtons(); });
    connect(tools->GetUserTool(), &GCVATUserTool::Removed, this, [this] { UpdatePickerButtons(); });
    // A queued signal stores copies of its arguments, for which Qt must know their types, hence
    // the registration before the connection. Being queued, the label update runs from the event
    // loop on the dialog's thread, after the verifier's emit has returned.
    RegisterAdminMetaTypes();
    connect(
        tools->GetPathVerifier(), &GCVATPathVerifier::Updated, this, [this] { OnPathsChecked(); },
        Qt::QueuedConnection);
    connect(mPathModel, &GCVAVPathVerifierModel::changed, this, [this] { OnPathsChecked(); });

    FollowModel(f.mIncludeList, mIncludeModel, false);
    FollowModel(f.mExcludeList, mExcludeModel, false);
    FollowModel(f.mPathList, mPathModel, true);
}

// Lets the selection of a view follow changes in its model, so that there is a current row near
// the change. Each handler first checks that the view still shows this model: the include list is
// detached while Everybody is chosen, yet mIncludeModel may be filled in that state, as
// LoadFromRecord does.
void GCVAVEditGroupDialog::FollowModel(QListView* view, QAbstractItemModel* model, bool resetSelectsFirst)
{
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [view, model](const QModelIndex&, int first, int last)
            {
                if (view->model() != model)
                    return;
                QItemSelectionModel* selection = view->selectionModel();
                selection->select(QItemSelection(model->index(first, 0), model->index(last, 0)),
                                  QItemSelectionModel::Select);
                view->setCurrentIndex(model->index(last, 0));
            });
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [view, model](const QModelIndex&, int first, int)
            {
                if (view->model() != model)
                    return;
                // Picks the row that moved up into the gap, or the new last row when the end was
                // removed. Taking rows 2 and 3 from four leaves a count of 2, so min(2, 1) gives
                // row 1; an emptied model gives -1 and nothing is selected.
                const int row = std::min(first, model->rowCount() - 1);
                if (row < 0)
                    return;
                view->selectionModel()->select(model->index(row, 0), QItemSelectionModel::Select);
                view->setCurrentIndex(model->index(row, 0));
            });
    // The path list is the one caller that asks for this; after a reset the user lists are left as
    // the view has them.
    if (resetSelectsFirst)
        connect(model, &QAbstractItemModel::modelReset, this,
                [view, model]
                {
                    if (view->model() != model || model->rowCount() == 0)
                        return;
                    view->selectionModel()->select(model->index(0, 0), QItemSelectionModel::Select);
                    view->setCurrentIndex(model->index(0, 0));
                });
}

// Keeps at most one connection to the include list's selection. The old one is dropped first, so
// calling this twice with true doesn't make UpdateRemoveButtons run twice per change;
// disconnecting an empty connection does no harm.
void GCVAVEditGroupDialog::FollowIncludeSelection(bool on)
{
    disconnect(mIncludeSelection);
    if (on && mForm->mIncludeList->selectionModel() != nullptr)
        mIncludeSelection =
            connect(mForm->mIncludeList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                    [this] { UpdateRemoveButtons(); });
}

// The include button also needs its list to be enabled, since a disabled list can still hold a
// selection. The exclude list is not switched off in this window, so its selection alone decides.
void GCVAVEditGroupDialog::UpdateRemoveButtons()
{
    const Form& f = *mForm;
    const auto hasSelection = [](QListView* list)
    { return list->selectionModel() != nullptr && list->selectionModel()->hasSelection(); };
    f.mIncludeRemoveButton->setEnabled(f.mIncludeList->isEnabled() && hasSelection(f.mIncludeList));
    f.mExcludeRemoveButton->setEnabled(hasSelection(f.mExcludeList));
}

// Puts the record into the form, at opening and again when the tool reports this group as updated.
// Whatever the form held before is replaced.
void GCVAVEditGroupDialog::LoadFromRecord()
{
    Form& f = *mForm;
    // Changing the index runs OnIncludeKindChanged at once, which attaches or detaches
    // mIncludeModel. The model is filled below in either case, so the entries are there if the
    // administrator switches the box later.
    f.mIncludeBox->setCurrentIndex(CheckedIncludeOption(mRecord.GetIncludeOption()));
    mIncludeModel->SetUsers(mRecord.GetIncludeUsers());
    mIncludeModel->SetGroups(mRecord.GetIncludeGroups());
    mExcludeModel->SetUsers(mRecord.GetExcludeUsers());
    mExcludeModel->SetGroups(mRecord.GetExcludeGroups());
    mPathModel->SetPaths(mRecord.GetDatabasePaths());
    // Hands the paths over for checking; the outcome arrives later through the verifier's Updated
    // signal and OnPathsChecked.
    Tools()->GetPathVerifier()->AddPaths(mRecord.GetDatabasePaths());
    const QStringList& keys = mRecord.GetRestrictedPresetTypes();
    for (const auto& [box, key] : f.mPresetBoxes)
        box->setChecked(keys.contains(key, Qt::CaseSensitive));
    // Needed after the models are filled: the update made by an index change above still saw the
    // former lists, and an unchanged index made none.
    UpdatePickerButtons();
}

// Offers a picker only while there seems to be something left to pick, judged by counts alone:
// with five users on the server and five in the list the button is off, with four it is on. Asking
// the user tool may load its list first, so this can cost a server call after users were added or
// removed.
void GCVAVEditGroupDialog::UpdatePickerButtons()
{
    const Form& f = *mForm;
    const int allUsers = Tools()->GetUserTool()->GetUsers().GetCount();
    const int allGroups = static_cast<int>(Tools()->GetGroupTool()->GetGroupIds().size());
    GTable<GCVASUser> users;
    QStringList groups;
    mIncludeModel->GetUsers(users);
    mIncludeModel->GetGroups(groups);
    const bool listed = f.mIncludeList->isEnabled();
    f.mIncludeUserButton->setEnabled(listed && users.GetCount() != allUsers);
    f.mIncludeGroupButton->setEnabled(listed && groups.size() != allGroups);
    // The same two variables serve both sides, so this counts on GetUsers and GetGroups replacing
    // what they are given rather than adding to it.
    mExcludeModel->GetUsers(users);
    mExcludeModel->GetGroups(groups);
    f.mExcludeUserButton->setEnabled(users.GetCount() != allUsers);
    f.mExcludeGroupButton->setEnabled(groups.size() != allGroups);
}

// Index 0 detaches the model, so the list shows empty and ApplyChanges saves no include entries,
// while mIncludeModel itself keeps them for a switch back. Another index attaches the model again
// if it was detached.
void GCVAVEditGroupDialog::OnIncludeKindChanged(int index)
{
    Form& f = *mForm;
    const bool listed = index != 0;
    // The view makes a new selection model at each setModel and keeps the
    // old one, so that one goes here.
    QItemSelectionModel* previous = f.mIncludeList->selectionModel();
    if (listed)
    {
        // When the model is still attached, as after opening a group with option 0, the selection
        // model stays in use and must not be deleted.
        if (f.mIncludeList->model() == nullptr)
        {
            // Disconnect, replace, delete, in this order: the view must have moved on to its new
            // selection model before the old one goes.
            FollowIncludeSelection(false);
            f.mIncludeList->setModel(mIncludeModel);
            delete previous;
        }
        FollowIncludeSelection(true);
    }
    else
    {
        FollowIncludeSelection(false);
        f.mIncludeList->setModel(nullptr);
        delete previous;
    }
    // Has to come before the two updates, which read isEnabled to decide about the include
    // buttons.
    f.mIncludeList->setEnabled(listed);
    UpdateRemoveButtons();
    UpdatePickerButtons();
}

// Takes the selected users and groups out of one list. What remains is worked out on copies first
// and then set in both the record and the model, so the selection is read before the model changes
// under it. Nothing reaches the server until OK.
void GCVAVEditGroupDialog::RemoveEntries(bool include)
{
    QListView* list = include ? mForm->mIncludeList : mForm->mExcludeList;
    GCVAVUserGroupModel* model = include ? mIncludeModel : mExcludeModel;
    if (list->selectionModel() == nullptr)
        return;
    GTable<GCVASUser> selectedUsers;
    QStringList selectedIds;
    model->SplitSelection(list->selectionModel()->selectedIndexes(), selectedUsers, selectedIds);
    GTable<GCVASUser> users;
    QStringList ids;
    model->GetUsers(users);
    model->GetGroups(ids);
    // Runs from the end because Remove moves later entries down; going upwards, the entry after a
    // removed one would be skipped.
    for (int i = users.GetCount() - 1; i >= 0; --i)
        if (selectedUsers.Find(users[i]) >= 0)
            users.Remove(i);
    for (const QString& id : selectedIds)
        ids.removeAll(id);
    if (include)
    {
        mRecord.SetIncludeUsers(users);
        mRecord.SetIncludeGroups(ids);
    }
    else
    {
        mRecord.SetExcludeUsers(users);
        mRecord.SetExcludeGroups(ids);
    }
    model->SetUsers(users);
    model->SetGroups(ids);
    UpdatePickerButtons();
}

// Offers the server's users that are not yet in this list. The other list isn't looked at, so a
// user can be both included and excluded. The choice goes into the model alone; ApplyChanges
// carries it into the record on saving.
void GCVAVEditGroupDialog::AddUsers(bool include)
{
    GCVAVUserGroupModel* model = include ? mIncludeModel : mExcludeModel;
    GTable<GCVASUser> listed;
    model->GetUsers(listed);
    std::vector<GCVASUser> candidates;
    for (const GCVASUser& user : Tools()->GetUserTool()->GetUsers())
        if (listed.Find(user) < 0)
            candidates.push_back(user);
    // Sorted by the shown text in the order of the user's locale, then copied into the table type
    // the picker takes.
    std::sort(candidates.begin(), candidates.end(),
              [](const GCVASUser& a, const GCVASUser& b)
              {
                  return QString::localeAwareCompare(GStringToQString(a.GetDisplayText()),
                                                     GStringToQString(b.GetDisplayText())) < 0;
              });
    GTable<GCVASUser> table;
    for (const GCVASUser& user : candidates)
        table.Append(user);
    GCVAVUserSelectionDialog picker(include ? Tr("Select users to include") : Tr("Select users to exclude"),
                                    table, this);
    // 1 is QDialog::Accepted; any other result leaves the list as it was.
    if (picker.exec() != 1)
        return;
    model->AddUsers(picker.GetSelectedUsers());
    UpdatePickerButtons();
}

// The counterpart of AddUsers for groups, working with ids throughout. Ids already in this list
// are left out, and the rest are sorted by the id itself, not by locale.
void GCVAVEditGroupDialog::AddGroups(bool include)
{
    GCVAVUserGroupModel* model = include ? mIncludeModel : mExcludeModel;
    QStringList listed;
    model->GetGroups(listed);
    QStringList candidates;
    for (const QString& id : Tools()->GetGroupTool()->GetGroupIds())
        if (!listed.contains(id))
            candidates.append(id);
    std::sort(candidates.begin(), candidates.end());
    GCVAVGroupSelectionDialog picker(include ? Tr("Select groups to include")
                                             : Tr("Select groups to exclude"),
                                     candidates, QStringList(), nullptr);
    if (picker.exec() != 1)
        return;
    model->AddGroups(picker.GetSelectedItems());
    UpdatePickerButtons();
}

// Looks the row up by its path, since row numbers taken before a sort no longer hold. The row is
// added to the selection, so callers clear it first; a path the model doesn't have is passed over.
void GCVAVEditGroupDialog::SelectPathRow(const GPathName& path)
{
    const QModelIndex row = mPathModel->FindPath(GPathNameToQString(path), GCVAVPathVerifierModel::kPathRole);
    if (row.isValid())
        mForm->mPathList->selectionModel()->select(row, QItemSelectionModel::Select);
}

void GCVAVEditGroupDialog::AddFolder()
{
    GPathName chosen;
    if (!GUserMessage::GetInstance()->ChooseFolder(QStringToGString(Tr("Choose a folder to distribute")),
                                                   GPathName(), chosen))
        return;
    mPathModel->AddPath(chosen);
    mPathModel->sort(0, Qt::AscendingOrder);
    // Clears the earlier selection along with what the FollowModel handlers chose during the
    // insertion, so that just the chosen folder ends up selected.
    mForm->mPathList->selectionModel()->clearSelection();
    SelectPathRow(chosen);
}

void GCVAVEditGroupDialog::AddFiles()
{
    GTable<GPathName> chosen;
    // The result reads the other way round from ChooseFolder: true means stop here, while false
    // goes on with the chosen files. An empty choice also leaves the list unchanged.
    if (GUserMessage::GetInstance()->ChooseFiles(QStringToGString(Tr("Choose files to distribute")),
                                                 GTable<GFileType>(), GPathName(), chosen) ||
        chosen.IsEmpty())
        return;
    mPathModel->AddPaths(chosen);
    mPathModel->sort(0, Qt::AscendingOrder);
    mForm->mPathList->selectionModel()->clearSelection();
    for (const GPathName& path : chosen)
        SelectPathRow(path);
}

// Swaps the one selected path for a newly chosen one. It works by path instead of by row, as
// removing, adding and sorting all move rows.
void GCVAVEditGroupDialog::ReplacePath()
{
    const QModelIndexList selected = mForm->mPathList->selectionModel()->selectedRows();
    if (selected.size() != 1)
        return;
    const GPathName old =
        QStringToGPathName(selected.first().data(GCVAVPathVerifierModel::kPathRole).toString());
    GPathName chosen;
    bool picked = false;
    // The kind of the old path decides which chooser opens. A path that isn't found as an existing
    // folder, including a folder that is gone, gets the file chooser, whose result is negated
    // because true means nothing was picked.
    if (GFileSystem::FolderExistsNoThrow(old))
        picked = GUserMessage::GetInstance()->ChooseFolder(
            QStringToGString(Tr("Choose a folder to distribute")), GPathName(), chosen);
    else
        picked = !GUserMessage::GetInstance()->ChooseFile(QStringToGString(Tr("Choose a file to distribute")),
                                                          GTable<GFileType>(), GPathName(), chosen);
    // Choosing the same path again ends here, before the old entry is removed.
    if (!picked || chosen == old)
        return;
    mPathModel->RemovePath(old);
    mPathModel->AddPath(chosen);
    mPathModel->sort(0, Qt::AscendingOrder);
    mForm->mPathList->selectionModel()->clearSelection();
    SelectPathRow(chosen);
}

void GCVAVEditGroupDialog::RemovePaths()
{
    mPathModel->RemoveIndexes(mForm->mPathList->selectionModel()->selectedIndexes());
}

// Has the paths now in the list checked again, including ones not saved yet.
void GCVAVEditGroupDialog::CheckPaths()
{
    Tools()->GetPathVerifier()->AddPaths(mPathModel->GetPaths());
}

// Removing works with one or more rows, editing with exactly one. Selecting a path also hands it
// to the verifier, so its state is looked at again when the administrator turns to it.
void GCVAVEditGroupDialog::OnPathSelectionChanged()
{
    const QModelIndexList selected = mForm->mPathList->selectionModel()->selectedRows();
    mForm->mPathRemoveButton->setEnabled(!selected.isEmpty());
    mForm->mPathEditButton->setEnabled(selected.size() == 1);
    for (const QModelIndex& index : selected)
        Tools()->GetPathVerifier()->AddPath(
            QStringToGPathName(index.data(GCVAVPathVerifierModel::kPathRole).toString()));
}

// A bad path is only reported: the label changes, but OK stays available and the paths are saved
// as listed.
void GCVAVEditGroupDialog::OnPathsChecked()
{
    if (Tools()->GetPathVerifier()->HasAnyError(mPathModel->GetPaths()))
        mForm->mErrorLabel->setText(Tr("(Invalid path to presets)"));
    else
        mForm->mErrorLabel->clear();
}

// Relies on the group tool emitting its signal before AddGroup or UpdateGroupInfo returns.
// OnGroupsAdded or OnGroupUpdated then clears mPending inside ApplyChanges and the window closes;
// without the signal it stays open with the input intact.
void GCVAVEditGroupDialog::accept()
{
    if (mLoadFailed)
        return;
    mPending = true;
    ApplyChanges();
    if (!mPending)
        QDialog::accept();
    // Stops a group added later from elsewhere being taken for this one after a save that failed.
    // The member is still there after QDialog::accept, since closing deletes the dialog through
    // the event loop.
    mPending = false;
}

// Collects the form into the record and sends it, returning no result; success shows only in
// mPending.
void GCVAVEditGroupDialog::ApplyChanges()
{
    Form& f = *mForm;
    mRecord.SetGroupName(f.mGroupNameTextEdit->text());
    mRecord.SetIncludeOption(CheckedIncludeOption(f.mIncludeBox->currentIndex()));
    GTable<GCVASUser> users;
    QStringList ids;
    // A detached model leaves both lists empty, so switching to Everybody saves no include
    // entries. A group opened with option 0 and left alone still has its model attached, and its
    // stored entries go back unchanged.
    if (f.mIncludeList->model() == mIncludeModel)
    {
        mIncludeModel->GetUsers(users);
        mIncludeModel->GetGroups(ids);
    }
    mRecord.SetIncludeUsers(users);
    mRecord.SetIncludeGroups(ids);
    mExcludeModel->GetUsers(users);
    mExcludeModel->GetGroups(ids);
    mRecord.SetExcludeUsers(users);
    mRecord.SetExcludeGroups(ids);
    mRecord.SetDatabasePaths(mPathModel->GetPaths());

    QStringList keys;
    for (const auto& [box, key] : f.mPresetBoxes)
        if (box->isChecked())
            keys.append(key);
    // Keys no box stands for (a kind this window does not offer, or one a
    // later server knows) go back as they came, after the ticked ones.
    for (const QString& key : mRecord.GetRestrictedPresetTypes())
    {
        const bool offered = std::any_of(f.mPresetBoxes.begin(), f.mPresetBoxes.end(),
                                         [&key](const auto& box) { return box.second == key; });
        if (!offered && !keys.contains(key))
            keys.append(key);
    }
    // Must follow the loop above, which reads the former keys from the record. With former keys A,
    // which has a box now unticked, and B, which has none, A is dropped and B is kept.
    mRecord.SetRestrictedPresetTypes(keys);

    GCVATGroupTool* tool = Tools()->GetGroupTool();
    // The id in the record, not the one the window was opened with, decides between adding and
    // updating.
    if (mRecord.GetGroupId().isEmpty())
        tool->AddGroup(mRecord);
    else
        tool->UpdateGroupInfo(mRecord);
}

void GCVAVEditGroupDialog::OnGroupsAdded(const QStringList& ids)
{
    // Only the editor's own AddGroup is running while it is pending, so the
    // group it reports is this one; its name is not asked again, since a
    // failed look-up would leave the window open over an added group.
    if (!mPending || ids.isEmpty())
        return;
    // With the id stored, another ApplyChanges would update this group instead of adding a second
    // one.
    mRecord.SetGroupId(ids.first());
    mPending = false;
}

void GCVAVEditGroupDialog::OnGroupUpdated(const QString& id)
{
    // Groups the record only lists keep their ids; their names follow in
    // the list models, and the administrator's edits stay.
    if (id != mRecord.GetGroupId())
        return;
    // Fetches the group afresh and refills the form, whether the update came from this window's OK
    // or from elsewhere; in the latter case unsaved edits here give way to the fetched record.
    Tools()->GetGroupTool()->GetGroupInfo(mRecord.GetGroupId(), mRecord);
    LoadFromRecord();
    // Tells a waiting accept that its update arrived; without a save under way the flag is already
    // false.
    mPending = false;
}

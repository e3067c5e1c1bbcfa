#pragma once

// The window in which the administrator defines one group, or a new one
// (empty id): name, who is included and excluded, the preset paths it
// distributes and the preset kinds restricted to them. It edits its own copy
// of the group record and sends it at OK; the window closes when the group
// tool confirms the change during that call.

#include "admin/records/GCVATClientGroupInfo.h"

#include "qtui/windows/GQUIWindow.h"

#include <memory>

class GCVAVEditGroupDialogTracker;
class GCVAVPathVerifierModel;
class GCVAVUserGroupModel;
class QAbstractItemModel;
class QCloseEvent;
class QListView;

class GCVAVEditGroupDialog : public GQUIWindow
{
public:
    GCVAVEditGroupDialog(const QString& groupId, QWidget* parent);
    ~GCVAVEditGroupDialog() override;

    // The tracker that the editor leaves when it closes; null: none.
    void SetTracker(GCVAVEditGroupDialogTracker* tracker);

    void accept() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Form;

    void SetupForm();
    void Connect();
    void LoadFromRecord();
    void ApplyChanges();
    void UpdatePickerButtons();
    void OnIncludeKindChanged(int index);
    void FollowIncludeSelection(bool on);
    void UpdateRemoveButtons();
    void RemoveEntries(bool include);
    void AddUsers(bool include);
    void AddGroups(bool include);
    void AddFolder();
    void AddFiles();
    void ReplacePath();
    void RemovePaths();
    void CheckPaths();
    void OnPathSelectionChanged();
    void OnPathsChecked();
    void OnGroupsAdded(const QStringList& ids);
    void OnGroupUpdated(const QString& id);
    void SelectPathRow(const GPathName& path);
    void FollowModel(QListView* view, QAbstractItemModel* model, bool resetSelectsFirst);
    void LeaveTracker();

    std::unique_ptr<Form> mForm;
    GCVAVUserGroupModel* mIncludeModel = nullptr;
    GCVAVUserGroupModel* mExcludeModel = nullptr;
    GCVAVPathVerifierModel* mPathModel = nullptr;
    GCVAVEditGroupDialogTracker* mTracker = nullptr;
    GCVATClientGroupInfo mRecord;
    bool mPending = false;
    // The id the editor was opened for; the tracker knows it under it.
    QString mOpenedId;
    // The group could not be read: OK would add or overwrite a group with an
    // empty record, so it stays disabled.
    bool mLoadFailed = false;
    QMetaObject::Connection mIncludeSelection;
};

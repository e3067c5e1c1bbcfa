#pragma once

// The Groups tab: the server's groups by name, the summary of the one
// selected group, and new, edit, duplicate and remove. Editors open through
// the tab's tracker, one per group; the list is rebuilt whenever the group
// tool reports groups added, removed or updated.

#include <QStringList>
#include <QWidget>

#include <memory>

class GCVAVEditGroupDialogTracker;
class QListWidgetItem;

class GCVAVMainGroupWidget : public QWidget
{
public:
    explicit GCVAVMainGroupWidget(QWidget* parent = nullptr);
    ~GCVAVMainGroupWidget() override;

    void Reload(const QStringList& selectIds);
    void ReloadKeepingSelection();
    QStringList GetSelectedGroupIds() const;
    void SelectGroups(const QStringList& ids);

    void UpdateButtonsAndSummary();
    void DuplicateSelectedGroups();
    void OpenNewGroupEditor();
    void RemoveSelectedGroups();
    void EditSelectedGroups();
    void OnGroupsRemoved(const QStringList& ids);
    void OnItemDoubleClicked(QListWidgetItem* item);
    void ShowContextMenu(const QPoint& position);

    GCVAVEditGroupDialogTracker* GetTracker() const { return mTracker; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Form;

    void SetupForm();

    std::unique_ptr<Form> mForm;
    GCVAVEditGroupDialogTracker* mTracker = nullptr;
};

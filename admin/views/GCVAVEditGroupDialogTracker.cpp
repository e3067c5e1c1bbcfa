/*
 * Maps each group id to its open editor, so a second request for the same id brings the existing
 * window forward. An editor gets a pointer to the tracker once it is built, and RemoveEditor drops
 * its entry when it leaves.
 */
#include "admin/views/GCVAVEditGroupDialogTracker.h"

#include "admin/views/GCVAVEditGroupDialog.h"

GCVAVEditGroupDialogTracker::GCVAVEditGroupDialogTracker(QWidget* parent) : QWidget(parent)
{
    // Explicitly hidden, so showing the parent does not show it over the
    // parent's own widgets, where it would take their clicks.
    hide();
}

GCVAVEditGroupDialogTracker::~GCVAVEditGroupDialogTracker()
{
    // The editors are children, deleted by the QWidget destructor after mEditors is gone. Clearing
    // their pointer first keeps them from calling RemoveEditor on a destroyed map.
    for (GCVAVEditGroupDialog* editor : mEditors)
        editor->SetTracker(nullptr);
    mEditors.clear();
}

void GCVAVEditGroupDialogTracker::OpenEditor(const QString& groupId)
{
    GCVAVEditGroupDialog* editor = mEditors.value(groupId, nullptr);
    if (editor != nullptr)
    {
        if (editor->isMinimized())
            editor->showNormal();
    }
    else
    {
        editor = new GCVAVEditGroupDialog(groupId, this);
        editor->SetTracker(this);
        mEditors.insert(groupId, editor);
        editor->show();
    }
    editor->activateWindow();
}

bool GCVAVEditGroupDialogTracker::HasOpenEditor(const QString& groupId) const
{
    return mEditors.contains(groupId);
}

bool GCVAVEditGroupDialogTracker::CloseEditor(const QString& groupId)
{
    GCVAVEditGroupDialog* editor = mEditors.value(groupId, nullptr);
    return editor == nullptr || editor->close();
}

void GCVAVEditGroupDialogTracker::RemoveEditor(const QString& groupId)
{
    mEditors.remove(groupId);
}

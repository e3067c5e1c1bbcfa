#pragma once

// The open group editors, at most one per group id (the empty id: the new
// group), so that editing a group that is being edited brings its window
// back. The editors are its children and top-level windows; the tracker
// itself draws nothing and stays hidden, so it never covers its parent.

#include <QHash>
#include <QString>
#include <QWidget>

class GCVAVEditGroupDialog;

class GCVAVEditGroupDialogTracker : public QWidget
{
public:
    explicit GCVAVEditGroupDialogTracker(QWidget* parent);
    ~GCVAVEditGroupDialogTracker() override;

    void OpenEditor(const QString& groupId);
    bool HasOpenEditor(const QString& groupId) const;
    // True when no editor is open for the id or the open one closed.
    bool CloseEditor(const QString& groupId);
    // Called by the editor as it leaves.
    void RemoveEditor(const QString& groupId);

private:
    QHash<QString, GCVAVEditGroupDialog*> mEditors;
};

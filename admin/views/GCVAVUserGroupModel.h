#pragma once

// The users and groups of one include or exclude list of the group editor,
// in ascending order of their shown text (case-sensitive), each row once.
// A group row keeps its name, fetched when the row is inserted and again
// when the group tool reports the group updated, so painting and inserting
// make no server call.

#include "protocol/management/conversions/GCVASUser.h"

#include "foundation/core/GTable.h"

#include <QAbstractListModel>
#include <QModelIndexList>
#include <QStringList>

#include <memory>
#include <vector>

class GCVAVUserGroupModel : public QAbstractListModel
{
public:
    explicit GCVAVUserGroupModel(QObject* parent = nullptr);
    ~GCVAVUserGroupModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Removes the user rows the table does not hold, then adds its users.
    void SetUsers(const GTable<GCVASUser>& users);
    void AddUsers(const GTable<GCVASUser>& users);
    void GetUsers(GTable<GCVASUser>& outUsers) const;
    // Removes the group rows whose ids are not listed, then adds the ids.
    void SetGroups(const QStringList& ids);
    void AddGroups(const QStringList& ids);
    void GetGroups(QStringList& outIds) const;
    bool IsGroup(const QModelIndex& index) const;
    // Appends the selected rows' users and group ids; the outputs are not
    // emptied first.
    void SplitSelection(const QModelIndexList& indexes, GTable<GCVASUser>& outUsers,
                        QStringList& outIds) const;

protected:
    // The group's name from the group tool; empty when it cannot be had.
    virtual QString FetchGroupName(const QString& id);

private:
    struct Row
    {
        GCVASUser mUser;
        QString mGroupId;
        bool mIsGroup = false;
        // The shown text: the user's display text or the group's kept name.
        QString mText;
    };

    void InsertRow(std::unique_ptr<Row> row);
    void RemoveRow(int index);
    void OnGroupUpdated(const QString& id);
    static bool SameRow(const Row& a, const Row& b);

    std::vector<std::unique_ptr<Row>> mRows;
    // False once a renamed group left its row out of order: placing rows
    // then walks the list instead of halving it.
    bool mOrdered = true;
};

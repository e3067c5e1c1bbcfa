#pragma once

// The preset folders and files of one group as the group editor lists them.
// A row whose path the path verifier found faulty shows the warning icon, red
// text and the verifier's text as its tool tip; the verifier's results are
// read on every request, never kept here. changed() follows every completed
// change of the model. Paths compare exactly (case-sensitive).

#include "foundation/core/GTable.h"
#include "foundation/files/GPathName.h"

#include <QAbstractListModel>
#include <QModelIndexList>

class GCVAVPathVerifierModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // The path role: the path name's stored text.
    static constexpr int kPathRole = Qt::UserRole;

    explicit GCVAVPathVerifierModel(QObject* parent = nullptr);
    ~GCVAVPathVerifierModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::DropActions supportedDropActions() const override;
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void SetPaths(const GTable<GPathName>& paths);
    const GTable<GPathName>& GetPaths() const { return mPaths; }
    // Appends the path unless an equal one is listed.
    void AddPath(const GPathName& path);
    void AddPaths(const GTable<GPathName>& paths);
    void RemovePath(const GPathName& path);
    // Bottom up, so the rows still to go keep their numbers.
    void RemoveIndexes(const QModelIndexList& indexes);
    void RemoveIndex(const QModelIndex& index);
    // The first row whose value in the role is the value's text, exactly.
    QModelIndex FindPath(const QVariant& value, int role) const;
    // The verifier's current text for the row's path; empty when none.
    QString GetError(const QModelIndex& index) const;

signals:
    void changed();

private:
    void OnPathUpdated(const GPathName& path);

    GTable<GPathName> mPaths;
};

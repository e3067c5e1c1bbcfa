#pragma once

// The server's recent client connections, one row per connection, in five
// columns. Whether a row's user is on the server's users list is worked out
// when the rows are loaded and when the user tool reports a change, never
// while a view paints: the check may have to ask the server.

#include "admin/records/GCVATConnectionInfo.h"

#include <QAbstractItemModel>
#include <QList>
#include <QVector>

class GCVAVMainMonitorModel : public QAbstractItemModel
{
public:
    explicit GCVAVMainMonitorModel(QObject* parent = nullptr);
    ~GCVAVMainMonitorModel() override;

    // Reloads the rows from the server; a failure keeps the rows shown.
    void Refresh();
    // The empty record for an index outside the rows.
    const GCVATConnectionInfo& GetRow(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Persistent indexes follow their records, so a selection keeps its rows.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    static constexpr const char* kDateFormat = "dd/MM/yyyy HH:mm:ss";

private:
    struct Row
    {
        GCVATConnectionInfo mInfo;
        // The user is on the server's users list.
        bool mKnown = false;
    };

    // Sorts by the stored column and order; the result maps each old row
    // to its new row.
    QVector<int> SortRows();
    void UpdateKnownUsers();

    QList<Row> mRows;
    int mSortColumn = 0;
    Qt::SortOrder mSortOrder = Qt::AscendingOrder;
};

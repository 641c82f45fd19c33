#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>

// A read-only table of rows of values under a row of headers. Every cell is shown as the text
// the program writes everywhere: the first column (wavelengths) with one decimal, integers in
// plain decimal, reals in their shortest round-trip form ("12345.0", "1e-05").
class DataTable : public QAbstractTableModel {
    Q_OBJECT

public:
    DataTable(QList<QVariantList> rows, QStringList headers, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The text of a cell value in a column, as shown and copied.
    static QString cellText(const QVariant& value, int column);

private:
    QList<QVariantList> rows_;
    QStringList headers_;
};

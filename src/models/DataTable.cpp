/*
 * Serves a fixed grid of values to Qt views as display text. The row and header lists are set at
 * construction and not changed afterwards, so no change signals are needed. The header list sets
 * the column count, and data() passes each stored value through cellText().
 */
#include "DataTable.h"

#include "TavrelCommon/TextForm.h"

DataTable::DataTable(QList<QVariantList> rows, QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), rows_(std::move(rows)), headers_(std::move(headers)) {}

int DataTable::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DataTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QString DataTable::cellText(const QVariant& value, int column) {
    // The column is tested before the type, so an integer 450 reads "450.0" here but "450" in a
    // later column.
    if (column == 0)
        return QString::number(value.toDouble(), 'f', 1);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        return format_real(value.toDouble());
    default:
        return value.toString();
    }
}

QVariant DataTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= headers_.size())
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    const QVariantList& row = rows_[index.row()];
    // A row may be shorter than the header list; its remaining cells stay blank.
    if (index.column() >= row.size())
        return {};
    return cellText(row[index.column()], index.column());
}

QVariant DataTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < headers_.size())
        return headers_[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

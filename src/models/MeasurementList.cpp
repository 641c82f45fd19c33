/*
 * A flat Qt list model that gives views the text, colour, icon, check state and saved state of
 * each spectrum. The spectra and the measurement indexes they had when added sit in two parallel
 * lists, which addRow and removeRow keep in step while telling the views. Saved state is a
 * separate set of spectrum pointers.
 */
#include "MeasurementList.h"

#include <QColor>
#include <QFont>

#include <algorithm>

MeasurementList::MeasurementList(QObject* parent) : QAbstractListModel(parent) {}

int MeasurementList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(spectra_.size());
}

QVariant MeasurementList::data(const QModelIndex& index, int role) const {
    // An invalid index has row -1, for which getData gives null, so the lookup may come before the
    // validity check.
    const SpectrumPtr spectrum = getData(index);
    if (!index.isValid() || !spectrum)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return spectrum->is_reference ? spectrum->name + " (Reference)" : spectrum->name;
    case Qt::ForegroundRole:
        return QVariant::fromValue(QColor(spectrum->colour));
    case Qt::DecorationRole:
        return icon_maker_ ? icon_maker_(*spectrum) : QVariant();
    case Qt::CheckStateRole:
        return spectrum->displayed ? Qt::Checked : Qt::Unchecked;
    case Qt::FontRole: {
        if (isSaved(spectrum))
            return {};
        QFont font;
        font.setItalic(true);
        return QVariant::fromValue(font);
    }
    case Qt::ToolTipRole:
        return isSaved(spectrum) ? QVariant() : QVariant(tr("Not saved yet"));
    default:
        return {};
    }
}

bool MeasurementList::setData(const QModelIndex& index, const QVariant& value, int role) {
    const SpectrumPtr spectrum = getData(index);
    if (role != Qt::CheckStateRole || !index.isValid() || !spectrum)
        return false;
    // Any non-zero state, partly checked included, counts as displayed. The flag is set before
    // either signal goes out, so receivers read the new value.
    spectrum->displayed = value.toInt() != 0;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit check_state_changed(spectrum);
    return true;
}

Qt::ItemFlags MeasurementList::flags(const QModelIndex& index) const {
    return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
}

void MeasurementList::addRow(const SpectrumPtr& spectrum) {
    const int row = rowCount();
    beginInsertRows({}, row, row);
    spectra_ << spectrum;
    // The index is copied at this point; getPositionByMeasureIndex does not see a later change to
    // the spectrum's own index.
    indexes_ << spectrum->index;
    endInsertRows();
}

void MeasurementList::removeRow(int row) {
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    // Must precede removeAt, while the row still leads to this spectrum; a leftover entry could
    // mark a later spectrum at the same address as saved.
    saved_.remove(spectra_[row].get());
    spectra_.removeAt(row);
    indexes_.removeAt(row);
    endRemoveRows();
}

void MeasurementList::removeRows(const QModelIndexList& indexes) {
    QList<int> rows;
    for (const QModelIndex& index : indexes)
        rows << index.row();
    // Each removal shifts the later rows up by one, so going from the highest down keeps the
    // remaining numbers right: 1, 3, 3, 5 become 5, 3, 1. If the repeat stayed, the second 3 would
    // remove the next spectrum.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows)
        removeRow(row);
}

SpectrumPtr MeasurementList::getData(int row) const {
    if (row < 0 || row >= spectra_.size())
        return nullptr;
    return spectra_[row];
}

std::optional<QModelIndex> MeasurementList::getPositionByMeasureIndex(int index) const {
    // A row stored without an index never matches, since an int equals only a filled optional;
    // among duplicates the first row wins.
    const qsizetype row = indexes_.indexOf(index);
    if (row < 0)
        return std::nullopt;
    return this->index(static_cast<int>(row));
}

SpectrumPtr MeasurementList::getDataByMeasureIndex(int index) const {
    const auto position = getPositionByMeasureIndex(index);
    return position ? getData(*position) : nullptr;
}

QList<SpectrumPtr> MeasurementList::getMultiple(const QModelIndexList& indexes) const {
    QList<SpectrumPtr> spectra;
    for (const QModelIndex& index : indexes)
        if (SpectrumPtr spectrum = getData(index))
            spectra << spectrum;
    return spectra;
}

QList<SpectrumPtr> MeasurementList::getCheckedSpectra() const {
    QList<SpectrumPtr> checked;
    for (const SpectrumPtr& spectrum : spectra_)
        if (spectrum->displayed)
            checked << spectrum;
    return checked;
}

void MeasurementList::refresh(const SpectrumPtr& spectrum) {
    const qsizetype row = spectra_.indexOf(spectrum);
    if (row >= 0)
        emit dataChanged(index(int(row)), index(int(row)));
}

void MeasurementList::setSaved(const SpectrumPtr& spectrum) {
    // Entered before the refresh, because views then ask again for the font and tooltip, which
    // depend on this set.
    saved_.insert(spectrum.get());
    refresh(spectrum);
}

bool MeasurementList::hasUnsaved() const {
    return std::any_of(spectra_.begin(), spectra_.end(),
                       [this](const SpectrumPtr& spectrum) { return !isSaved(spectrum); });
}

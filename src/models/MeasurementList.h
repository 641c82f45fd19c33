#pragma once

#include "models/data_models/MeasurementData.h"

#include <QAbstractListModel>
#include <QModelIndexList>
#include <QSet>

#include <functional>
#include <optional>

// The finished spectra of the measurement tab, in the order they were added, with a check box
// each for whether the spectrum is on the plot.
class MeasurementList : public QAbstractListModel {
    Q_OBJECT

public:
    // Draws a spectrum's list icon (the type's icon in its colour). The model holds no widget
    // code, so the presenter supplies it.
    using IconMaker = std::function<QVariant(const Spectrum&)>;

    explicit MeasurementList(QObject* parent = nullptr);

    void setIconMaker(IconMaker maker) { icon_maker_ = std::move(maker); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void addRow(const SpectrumPtr& spectrum);
    void removeRow(int row);
    // Removes the rows of the indexes, highest row first.
    void removeRows(const QModelIndexList& indexes);
    SpectrumPtr getData(int row) const;
    SpectrumPtr getData(const QModelIndex& index) const { return getData(index.row()); }
    std::optional<QModelIndex> getPositionByMeasureIndex(int index) const;
    SpectrumPtr getDataByMeasureIndex(int index) const;
    // The spectra of the rows in the given order; rows out of range are left out.
    QList<SpectrumPtr> getMultiple(const QModelIndexList& indexes) const;
    QList<SpectrumPtr> getCheckedSpectra() const;
    // Repaints the row of the spectrum (after its name, colour or check state changed).
    void refresh(const SpectrumPtr& spectrum);
    const QList<SpectrumPtr>& spectra() const { return spectra_; }
    // Spectra not yet written to a file are shown in italics.
    void setSaved(const SpectrumPtr& spectrum);
    bool isSaved(const SpectrumPtr& spectrum) const { return saved_.contains(spectrum.get()); }
    bool hasUnsaved() const;

signals:
    void check_state_changed(const SpectrumPtr& spectrum);

private:
    QList<SpectrumPtr> spectra_;
    QList<std::optional<int>> indexes_;
    IconMaker icon_maker_;
    QSet<const Spectrum*> saved_;
};

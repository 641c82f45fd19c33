#pragma once

#include "models/data_models/MeasurementData.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class InfiniteLine;
class MeasurePlotBox;
class PlotCurve;
class DoubleYPlot;

// Drives the measurement plot: the live curve of the running scan, the curves of the spectra
// whose list entries are checked, the lines that keep the x range over all of them, and the
// left axis title of the type on show.
class MeasurePlotHandler : public QObject {
    Q_OBJECT

public:
    explicit MeasurePlotHandler(MeasurePlotBox* view, QObject* parent = nullptr);

    void initialisePlot(double start, double end);
    void newMeasurement(const QString& colour, bool is_reference);
    void plotData(double wavelength, double value);
    void measurementFinished(const SpectrumPtr& spectrum);
    void toggleSpectrum(const SpectrumPtr& spectrum);
    void addSpectrum(const SpectrumPtr& spectrum);
    void removeSpectrum(const SpectrumPtr& spectrum);
    void measurementTypeChanged(const QString& type);
    // The left axis title of a type; "Counts" for any other text.
    QString yLabel(const QString& type) const;

    enum class LineMode { Override, Narrow, Widen };
    void moveLines(double a, double b, LineMode mode = LineMode::Widen);

    MeasurePlotBox* const view;
    DoubleYPlot* const plot;
    InfiniteLine* const min_line;
    InfiniteLine* const max_line;
    PlotCurve* current_curve;
    const QMap<QString, QString> y_labels;
    double min_wavelength = 1000;
    double max_wavelength = 380;
    QList<double> current_wavelengths;
    QList<double> current_counts;

signals:
    void co_ords_signal(const QList<double>& coordinates);
    void curve_clicked_signal(int index);

private:
    void _clearLiveCurves();
};

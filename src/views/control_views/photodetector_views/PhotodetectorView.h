#pragma once

#include "TavrelWidgets/OutputLCD.h"

#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QString>

#include <memory>

class AutoSizeControlButton;
class BoundedSpinBox;
class CheckableControlButton;
class InfiniteLine;
class PlotCurve;
class RollingSeries;
class SingleYPlot;
class TitleLabel;

// A caption above a readout; bold through the style sheets.
class ResultTitleLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;
};

// A readout of detector counts: nine digits, 0 at start.
class CountLCD : public OutputLCD {
    Q_OBJECT

public:
    explicit CountLCD(QWidget* parent = nullptr);
};

// The live, maximum, minimum and cursor readouts of a detector panel.
class DataDisplay : public QGroupBox {
    Q_OBJECT

public:
    explicit DataDisplay(QWidget* parent = nullptr);

    CountLCD* measure_lcd;
    CountLCD* max_lcd;
    CountLCD* min_lcd;
    CountLCD* cursor_lcd;
};

// The rolling count plot with its cross-hair. The plot itself is built when the panel is first
// shown (or first asked for): most sessions never open the control tab, and the plots are the
// costliest part of it. What is set before then (series, colours, grid) is kept and given to the
// plot when it is built.
class DataPlotWidget : public QGroupBox {
    Q_OBJECT

public:
    explicit DataPlotWidget(QWidget* parent = nullptr);

    // Axes, background, frame, curve and cross-hair in the colours of the theme ("dark", "light").
    void setPlotColours(const QString& theme);
    // Puts the cross-hair at data coordinates (x, y); it is hidden until the cursor first
    // comes onto the plot.
    void moveCrossHair(double x, double y);
    // The counts the curve draws (see PlotCurve::setSeries) and the redraw after they changed.
    void setSeries(std::shared_ptr<const RollingSeries> series);
    void seriesChanged();
    void showGrid(bool shown);

    bool plotBuilt() const { return signal_plot_ != nullptr; }
    // The parts of the plot, built on the first call when the panel has not been shown yet.
    SingleYPlot* signalPlot();
    PlotCurve* dataCurve();
    InfiniteLine* hLine();
    InfiniteLine* vLine();

signals:
    // Data coordinates under the cursor: [x, y].
    void cursor_signal(const QList<double>& coordinates);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _buildPlot();
    void _applyColours();

    SingleYPlot* signal_plot_ = nullptr;
    PlotCurve* data_curve_ = nullptr;
    InfiniteLine* h_line_ = nullptr;
    InfiniteLine* v_line_ = nullptr;
    QString theme_ = QStringLiteral("dark");
    std::shared_ptr<const RollingSeries> series_;
    bool grid_shown_ = false;
};

// The buffer length field and the detector's buttons.
class PlotControlWidget : public QGroupBox {
    Q_OBJECT

public:
    static inline const QString START_TIP = QStringLiteral("Start reading from the SiPM.");
    static inline const QString STOP_TIP = QStringLiteral("Stop reading from the SiPM.");
    static inline const QString SAVE_FILTERS =
        QStringLiteral("CSV (Comma delimited) (*.csv);;Text (Tab delimited) (*.txt)");

    explicit PlotControlWidget(QWidget* parent = nullptr);

    // Re-draws the icons in the palette's button-text colour, the two-state ones for their state.
    void updateTheme();
    // Asks whether to clear the held counts; true for Yes.
    bool showConfirmDeleteDialog();
    // A save-file dialog starting in `start_dir`; the chosen path, or empty when cancelled.
    // A chosen name without a ".csv" or ".txt" suffix gets the suffix of the chosen filter.
    QString showSaveDialog(const QString& start_dir);

    QLabel* data_points_label;
    BoundedSpinBox* data_points_box;
    CheckableControlButton* play_pause_button;
    AutoSizeControlButton* auto_baseline_button;
    CheckableControlButton* temp_compensation_button;
    CheckableControlButton* grid_button;
    AutoSizeControlButton* save_button;
    AutoSizeControlButton* clear_button;
};

// One detector panel: device 1 the absorption detector, any other the emission detector.
class PhotodetectorWidget : public QGroupBox {
    Q_OBJECT

public:
    explicit PhotodetectorWidget(int device_no, QWidget* parent = nullptr);

    void updateTheme(const QString& theme);

    TitleLabel* title_label;
    DataDisplay* data_display;
    PlotControlWidget* plot_control;
    DataPlotWidget* plot_widget;
};

// The suffix a save-file name must carry for the chosen filter: ".csv" or ".txt"; a name that
// already ends in either keeps its own.
QString with_filter_suffix(const QString& path, const QString& selected_filter);

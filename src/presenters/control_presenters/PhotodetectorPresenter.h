#pragma once

#include "TavrelCommon/Logging.h"
#include "TavrelDeviceFinder/DeviceDetails.h"
#include "models/RollingCounts.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

#include <memory>
#include <optional>

class DataDisplay;
class DataPlotWidget;
class PhotodetectorWidget;
class SavedFilesRecorder;
class PlotControlWidget;
class RateLimiter;
class RollingSeries;

// The presenter of one detector panel: the live count with the maximum and minimum of the counts
// held, the rolling plot, the cross-hair, clearing and saving the counts, and the user's requests
// to read, zero and compensate, which the control presenter passes to the worker. Its panel may
// come later (the control tab built when first shown): the counts and what the readouts and the
// compensation button show are held here and shown once it is attached.
class PhotodetectorPresenter : public QObject {
    Q_OBJECT

public:
    static constexpr int MAX_SENTINEL = -100000000;
    static constexpr int MIN_SENTINEL = 100000000;
    // "Data saved to {path}, but ...: {reason}"
    static constexpr const char* NOT_LOGGED =
        "Data saved to %1, but it could not be recorded in the log of saved files: %2";

    // `view` may be null until `attachView`.
    explicit PhotodetectorPresenter(PhotodetectorWidget* view, QObject* parent = nullptr);

    // The panel, built now: it shows the counts held and its controls reach the presenter.
    void attachView(PhotodetectorWidget* view);

    // One new count from the worker. The read-outs and the plot show it at their next frame.
    void receiveData(int count);
    // Empties the panel; for a new device also switches reading off and sets the compensation
    // button, neither reaching the worker.
    void resetDisplay(bool new_device = false, bool temp_comp = true);
    void uncheckReadingButton();
    void pauseReading();
    void newCursorPosition(const QList<double>& coordinates);
    void clearData();
    void saveData();
    // Hands the held counts to the curve and the read-outs now rather than at the next frame.
    void flushPlot();

    QString last_dir() const { return last_dir_; }
    void set_last_dir(const QString& directory);
    // The instrument whose counts the panel shows, recorded with every file it saves.
    void setInstrument(const std::optional<TavrelFluorometerDetails>& instrument);
    const std::optional<TavrelFluorometerDetails>& instrument() const { return instrument_; }
    int data_length() const { return data_length_; }
    const RollingCounts& signal_data() const { return signal_data_; }
    int max_count() const { return max_count_; }
    int min_count() const { return min_count_; }

    PhotodetectorWidget* view = nullptr;
    DataPlotWidget* plot_view = nullptr;
    PlotControlWidget* control_view = nullptr;
    DataDisplay* data_view = nullptr;

signals:
    void read_toggle_signal(bool read);
    void auto_baseline_signal();
    void temp_comp_signal(bool state);
    // "Data saved to {path}", "Error saving data to {path}", or NOT_LOGGED once the log has
    // refused the file's entry (recorded off the GUI thread, after "Data saved to").
    void message_signal(const QString& message);
    // A save that failed, as a message for the user's warning dialog.
    void save_failed_signal(const QString& message);

private:
    void _connectView();
    void _readToggled(bool read);
    void _changeBufferLength();
    void _showGrid(bool shown);
    void _redrawPlot();
    void _notLogged(const QString& path, const QString& reason);
    void _showReadouts();

    QString last_dir_;
    std::optional<TavrelFluorometerDetails> instrument_;
    int data_length_ = 1000;
    RollingCounts signal_data_{1000};
    int max_count_ = MAX_SENTINEL;
    int min_count_ = MIN_SENTINEL;
    // The newest count, as the live readout shows it (0 after a reset).
    int last_count_ = 0;
    // The instrument's compensation setting at connection; none told yet.
    std::optional<bool> temp_comp_;
    // What the extremes' read-outs show (none while no panel is built): they follow the counts
    // once a frame, with the curve.
    std::optional<int> shown_max_;
    std::optional<int> shown_min_;
    // The held counts as the curve draws them (x = 1, 2, ...), following the buffer's capacity
    // from the next count on.
    std::shared_ptr<RollingSeries> plotted_;
    bool plot_stale_ = false;
    RateLimiter* plot_limiter_;
    SavedFilesRecorder* recorder_;
    Logger logger_;
};

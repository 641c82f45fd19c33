#pragma once

#include "TavrelDeviceFinder/DeviceDetails.h"
#include "TavrelWidgets/LongTime.h"
#include "models/MeasurementKind.h"
#include "models/UnsavedJournals.h"
#include "models/data_models/MeasurementData.h"

#include <QObject>

#include <memory>
#include <optional>

class AutoSaveBar;
struct UnfinishedScans;
class MeasurePlotPresenter;
class MeasurementListPresenter;
class MeasurementTab;
class MeasurementToolBar;
class OptionsToolBar;
class ProcessMenu;
class ProcessingPresenter;
class PeriodicMeasureToolBar;
class RateWindowsPresenter;
class QThreadPool;
class ScanRunPresenter;
class SpectrumImport;

// The presenter of the measurement tab: the choice of measurement type and the bars it shows, the
// axis labels and the cursor readout, the spectra that come from files and from unfinished scans,
// the tab's settings, and the joins between its parts: the list and plot presenters and the
// scan-run presenter (ScanRunPresenter), which turns the bars into scans. The main window talks
// to the tab through this presenter only.
class MeasurementPresenter : public QObject {
    Q_OBJECT

public:
    MeasurementPresenter(MeasurementTab* view, QThreadPool* thread_pool, QObject* parent = nullptr);
    ~MeasurementPresenter() override;

    void deviceChanged(const std::optional<TavrelFluorometerDetails>& device);
    void setMeasurementType(const QString& type);
    void togglePeriodicMeasurement();
    void toggleAutoSave();
    // Starts the scan asked for (see ScanRunPresenter::startMeasurement).
    void startMeasurement();
    void stopMeasurement();
    void measurementTypeChanged(const QString& type);
    void updateReference(const SpectrumPtr& spectrum);
    void deleteSpectra(const QList<SpectrumPtr>& spectra);
    void updateTheme(const QString& theme);
    void writeTabConfig();
    void readTabConfig();

    // Whether a scan task is held (from its start until its finish has been handled).
    bool isRunning() const;
    // At start-up: reads the journals of scans that never finished (the program was killed, the
    // power failed) on the thread pool, then offers them for recovery into the list; journals
    // that cannot be read are set aside and reported. Each journal stays locked by this process
    // from its reading until the user's decision, and a recovered one until its spectrum is
    // saved or deleted.
    void recoverUnfinishedScans();
    // The user chose to close without saving: the journals of the unsaved spectra go as well.
    void discardJournals();
    // File menu "Open Spectra…": asks for spectrum files and opens them.
    void openSpectra();
    // Reads spectrum files (CSV, as the program saves them) off the GUI thread and adds each to
    // the list, shown on the plot, as saved. Files that cannot be read change nothing and are
    // named, each with the line at fault, in one warning.
    void openFiles(const QStringList& paths);
    // The menu that derives spectra from the selected ones; the new spectra join the list
    // unsaved, numbered as opened files are.
    void attachProcessMenu(ProcessMenu* menu);

    // Whether the list holds spectra that were never written to a file.
    bool hasUnsavedSpectra() const;
    // For the close sequence, once the pool has no task left: hands the stopped scan's last
    // signals (its spectrum, auto-saved when that is on, and its end) to this presenter.
    void deliverPendingResults();

    // The text of a cursor value with the kind's digits (see ReadoutDigits), scientific from
    // 10000 up; a space in place of the sign of a value that is not negative.
    static QString _formatValue(double value, ReadoutDigits readout);

    MeasurementListPresenter* listPresenter() const { return list_presenter; }
    MeasurePlotPresenter* plotPresenter() const { return plot_presenter; }
    RateWindowsPresenter* ratesPresenter() const { return rates_presenter; }
    ScanRunPresenter* scanRun() const { return scan_run; }
    ProcessingPresenter* processingPresenter() const { return processing_presenter; }
    // The bar of the chosen type, which the next scan is read from.
    MeasurementToolBar* currentBar() const;

signals:
    void comm_error_signal();
    void finish_signal();
    void message_signal(const QString& message);
    void start_signal();
    void time_signal(const LongTime& remaining, const LongTime& next);
    void warning_signal(const QString& message);
    // A running scan's progress: point `done` of `total` and the estimated time left.
    void progress_signal(int done, int total, const LongTime& left);
    // Whether the kind on the toolbar can repeat: spectra can, traces cannot.
    void periodic_available_signal(bool available);

private:
    void _connectView();
    void _connectScanRun();
    void _connectImport();
    void _connectRates();
    void _switchToolbar(const QString& type, bool checked);
    // Whether the kind on the toolbar can repeat.
    bool _periodicAvailable() const;
    // The periodic bar is shown while periodic runs are chosen and available.
    void _showPeriodicBar();
    // Titles the plot and the cursor readout for the type; the x quantity stays that of the
    // running scan while one runs.
    void _updateAxisLabels(const QString& type);
    // The plot shows the x quantity of the kind on the toolbar (when it showed the other's).
    void _showToolbarQuantity();
    // The rate lines of the selected trace are shown while its curve is drawn.
    void _showRateLines();
    // Adds spectra that did not come from a scan (reopened files, recovered scans, numbered by
    // SpectrumImport) to the list, the plot and, for references, the reference boxes.
    void _addSpectra(const QList<SpectrumPtr>& spectra, bool saved);
    void _offerRecovery(const std::shared_ptr<UnfinishedScans>& found);
    // The journal of a listed spectrum goes once the spectrum is on disk or deleted.
    void _spectrumSaved(const SpectrumPtr& spectrum);
    void _openingDone(int opened, const QStringList& failures);
    void _coordinates(const QList<double>& coordinates);

    MeasurementTab* const view;
    OptionsToolBar* const options_bar;
    PeriodicMeasureToolBar* const periodic_bar;
    AutoSaveBar* const auto_save_bar;
    MeasurementListPresenter* const list_presenter;
    MeasurePlotPresenter* const plot_presenter;
    RateWindowsPresenter* const rates_presenter;
    // The journals of listed spectra not saved yet; declared before the presenters that use it.
    UnsavedJournals journals;
    ScanRunPresenter* const scan_run;
    SpectrumImport* const import;
    ProcessingPresenter* processing_presenter = nullptr; // once the menu is attached
    // Where the processing presenter runs its derivations.
    QThreadPool* const thread_pool_;
    // The digits of the measured value in the cursor readout: those of the kind on show.
    ReadoutDigits readout_ = measurement_kinds().first().readout;
};

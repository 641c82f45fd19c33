#pragma once

#include "models/UserTexts.h"
#include "models/data_models/MeasurementData.h"

#include <QHash>
#include <QItemSelection>
#include <QObject>
#include <QPersistentModelIndex>
#include <QStringList>

#include "TavrelProcessing/PeakFinder.h"

#include <memory>
#include <optional>

class MeasurementDetailsPresenter;
class SavedFilesRecorder;
class SpectrumSaver;
class MeasurementList;
class MeasurementListSideBar;
class MeasurementListView;
class ListToolBar;
class QTableView;

// The spectrum list of the measurement tab: selection, check boxes, the edits made in the
// details panel, deleting, copying table data and saving spectra as CSV files.
class MeasurementListPresenter : public QObject {
    Q_OBJECT

public:
    static constexpr const char* SELF_REFERENCE_WARNING = "A spectrum cannot reference itself.";
    static constexpr const char* LENGTH_WARNING =
        "Selected reference spectrum length does not match measurement length.";
    static constexpr const char* WAVELENGTH_WARNING =
        "Selected reference spectrum was measured at other wavelengths than this measurement.";
    static constexpr const char* NAME_REFUSED = "The name cannot be used: %1.";
    static constexpr const char* NOTES_REFUSED = "The notes cannot be kept: %1.";
    static constexpr const char* PEAKS_REFUSED = "No peaks can be found: %1";
    // "{names}" are the spectra saved but not recorded, "{reason}" the log's failure.
    static constexpr const char* NOT_LOGGED_WARNING = user_texts::SPECTRA_NOT_RECORDED;

    explicit MeasurementListPresenter(MeasurementListSideBar* view, QObject* parent = nullptr);

    void newSpectrum(const SpectrumPtr& spectrum);
    // Appends spectra that did not come from a scan (reopened files, recovered scans) and
    // selects the last; `saved`: they are on disk already.
    void addSpectra(const QList<SpectrumPtr>& spectra, bool saved);
    void measurementStarted();
    void measurementTypeChanged(const QString& type);
    SpectrumPtr getReference(int index) const;
    void setSelected(int index);
    // Saves the spectra of the measurement indexes (none: the selected ones) into the folder
    // (none: asked for). True when every spectrum was written.
    bool saveSpectraData(const std::optional<QList<int>>& indexes = std::nullopt,
                         const std::optional<QString>& folder = std::nullopt);
    void deleteSpectra();
    // The selected cells of the data table, row by row: tabs between the cells of a row, line
    // feeds between rows, nothing after the last. For a time trace an empty line and the table
    // of its rate windows' results follow.
    void copyTableData();
    // The selected entries of the list as shown, one a line, in list order.
    void copyListEntries();
    // Asks how to look for peaks (unless `search` is given) and finds those of the current
    // spectrum; they replace any it had.
    void findPeaks(const std::optional<PeakSearch>& search = std::nullopt);
    // Takes the current spectrum's peaks off.
    void clearPeaks();
    // The current spectrum's peaks as a table (peak_table_text, tab-separated).
    void copyPeaks();
    // Writes the selected spectra into one JCAMP-DX file at `path` (none: asked for). True when
    // the file was written (or nothing was asked for).
    bool exportSpectra(const std::optional<QString>& path = std::nullopt);
    void writeSidebarConfig();
    void readSidebarConfig();
    // Whether any listed spectrum has not been written to a file yet.
    bool hasUnsavedSpectra() const;

    void nameChanged(const QString& new_name);
    void colourChanged(const QString& new_colour);
    void notesChanged(const QString& text);
    void referenceChanged(int index);
    // Recomputes the spectrum's values for its reference (see Spectrum::recomputeValues) and
    // tells the plot.
    void recalculatePlot(const SpectrumPtr& spectrum);

    SpectrumPtr current_spectrum() const;

    MeasurementListSideBar* const view;
    ListToolBar* const tool_bar;
    MeasurementListView* const list_view;
    QTableView* const data_table;
    MeasurementDetailsPresenter* const details_presenter;
    MeasurementList* const list_model;
    QPersistentModelIndex current_index;
    QString last_dir;

signals:
    void deleted_signal(const QList<SpectrumPtr>& spectra);
    // The spectrum the details panel shows now.
    void current_signal(const SpectrumPtr& spectrum);
    // The spectrum's file is on disk.
    void saved_signal(const SpectrumPtr& spectrum);
    void ref_updated_signal(const SpectrumPtr& spectrum);
    void spectrum_state_signal(const SpectrumPtr& spectrum);
    // The plot is to show this type: a checked spectrum of it was selected, chosen or checked.
    void type_signal(const QString& type);
    void warning_signal(const QString& message);
    // The curve of the spectrum is to be drawn `width` wide (4 selected, 2 otherwise), in the
    // spectrum's colour.
    void pen_signal(const SpectrumPtr& spectrum, int width);
    // The spectrum's values changed.
    void values_signal(const SpectrumPtr& spectrum);
    // The spectrum's peaks were found, found again or taken off.
    void peaks_signal(const SpectrumPtr& spectrum);

private:
    void _selectionChanged(const QModelIndexList& selected, const QModelIndexList& deselected);
    void _checkStateChanged(const SpectrumPtr& spectrum);
    // An entry clicked or activated, selected already or not.
    void _entryChosen(const QModelIndex& index);
    void _spectrumSaved(const SpectrumPtr& spectrum, const QString& path);
    void _recordFinished(const QString& path, const QString& failure);

    QList<SpectrumPtr> _selectedSpectra() const;

    SpectrumSaver* saver_;
    SavedFilesRecorder* export_recorder_;
    QStringList not_saved_; // names of the spectra of the current save that failed
    int records_pending_ = 0;
    QHash<QString, QString> recording_names_; // path -> spectrum name, until recorded
    QStringList unlogged_;
    QString log_failure_;
};

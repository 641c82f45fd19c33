/*
 * Runs the list of measured spectra: it adds, selects, edits, deletes, saves and exports them, and
 * tells the plot side what changed through signals. Most edits apply to current_spectrum(), the
 * entry last selected, so an edit still being typed is committed before new entries move the
 * selection. A changed reference goes through recalculatePlot, which renews values and peaks
 * before anyone is told. Saving has two stages: the file is written first, and its record follows
 * later, so records_pending_, recording_names_ and unlogged_ carry the state between them.
 */
#include "MeasurementListPresenter.h"

#include "MeasurementDetailsPresenter.h"
#include "TavrelWidgets/IconProvider.h"
#include "models/DataTable.h"
#include "models/MeasurementKind.h"
#include "models/MeasurementList.h"
#include "models/ReferenceFit.h"
#include "models/SavedFilesRecorder.h"
#include "models/SavedScanFile.h"
#include "models/SpectrumJcamp.h"
#include "models/SpectrumPeaks.h"
#include "models/SpectrumSaver.h"
#include "models/TraceRates.h"
#include "models/data_models/SpectrumText.h"
#include "presenters/measurement_presenters/TabSettings.h"
#include "util/UtilityFunctions.h"
#include "views/measurement_views/DetailsView.h"
#include "views/measurement_views/MeasurementListView.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QSplitter>
#include <QTableView>

#include <algorithm>

MeasurementListPresenter::MeasurementListPresenter(MeasurementListSideBar* view, QObject* parent)
    : QObject(parent), view(view), tool_bar(view->list_tool_bar), list_view(view->list_view),
      data_table(view->data_table),
      details_presenter(new MeasurementDetailsPresenter(view->details_view, view->settings_view,
                                                        view->data_table, this)),
      list_model(new MeasurementList(this)), last_dir(QDir::homePath()),
      saver_(new SpectrumSaver(SpectrumSaver::Recording::OffThread, this)),
      export_recorder_(new SavedFilesRecorder(this)) {
    // The model asks for icons through this function. An unknown kind gets an empty icon name
    // instead of a null access.
    list_model->setIconMaker([](const Spectrum& spectrum) -> QVariant {
        const MeasurementKindInfo* kind = find_kind(spectrum.measurement_type);
        return QVariant::fromValue(
            make_icon(kind ? kind->icon : QString(), QColor(spectrum.colour)));
    });
    list_view->setModel(list_model);

    connect(view, &MeasurementListSideBar::copy_data_signal, this,
            &MeasurementListPresenter::copyTableData);
    connect(view, &MeasurementListSideBar::copy_list_signal, this,
            &MeasurementListPresenter::copyListEntries);
    connect(list_view, &MeasurementListView::selected_index_changed, this,
            &MeasurementListPresenter::_selectionChanged);
    // Choosing an entry that is already selected changes no selection, so clicks and activations
    // are followed as well.
    connect(list_view, &QAbstractItemView::clicked, this, &MeasurementListPresenter::_entryChosen);
    connect(list_view, &QAbstractItemView::activated, this,
            &MeasurementListPresenter::_entryChosen);
    connect(list_model, &MeasurementList::check_state_changed, this,
            &MeasurementListPresenter::_checkStateChanged);
    connect(tool_bar->delete_action, &QAction::triggered, this,
            &MeasurementListPresenter::deleteSpectra);
    connect(tool_bar->deselect_all_action, &QAction::triggered, list_view,
            &MeasurementListView::clearSelection);
    connect(tool_bar->select_all_action, &QAction::triggered, list_view,
            &MeasurementListView::selectAll);
    connect(tool_bar->save_action, &QAction::triggered, this, [this] { saveSpectraData(); });
    connect(details_presenter, &MeasurementDetailsPresenter::name_signal, this,
            &MeasurementListPresenter::nameChanged);
    connect(details_presenter, &MeasurementDetailsPresenter::colour_signal, this,
            &MeasurementListPresenter::colourChanged);
    connect(details_presenter, &MeasurementDetailsPresenter::notes_signal, this,
            &MeasurementListPresenter::notesChanged);
    connect(details_presenter, &MeasurementDetailsPresenter::reference_signal, this,
            &MeasurementListPresenter::referenceChanged);
    connect(view->find_peaks_action, &QAction::triggered, this, [this] { findPeaks(); });
    connect(view->copy_peaks_action, &QAction::triggered, this,
            &MeasurementListPresenter::copyPeaks);
    connect(view->clear_peaks_action, &QAction::triggered, this,
            &MeasurementListPresenter::clearPeaks);
    connect(view->export_action, &QAction::triggered, this, [this] { exportSpectra(); });
    connect(export_recorder_, &SavedFilesRecorder::failed_signal, this,
            [this](const QString& path, const QString& reason) {
                // The export itself has succeeded by then; this warning concerns its record alone.
                emit warning_signal(QString(user_texts::NOT_RECORDED).arg(path, reason));
            });
    connect(saver_, &SpectrumSaver::saved_signal, this, &MeasurementListPresenter::_spectrumSaved);
    // saveSpectraData empties this list before its loop and reads it straight after, so a failure
    // has to be reported while save() is running.
    connect(saver_, &SpectrumSaver::save_failed_signal, this,
            [this](const SpectrumPtr& spectrum) { not_saved_ << spectrum->name; });
    // Success is passed on as an empty failure text, so that both outcomes count down the same
    // number of pending records.
    connect(saver_, &SpectrumSaver::recorded_signal, this,
            [this](const QString& path) { _recordFinished(path, {}); });
    connect(saver_, &SpectrumSaver::not_recorded_signal, this,
            &MeasurementListPresenter::_recordFinished);
}

// Null until an entry has been selected; callers test for that.
SpectrumPtr MeasurementListPresenter::current_spectrum() const {
    return current_index.isValid() ? list_model->getData(current_index.row()) : nullptr;
}

void MeasurementListPresenter::newSpectrum(const SpectrumPtr& spectrum) {
    // A name or note being typed belongs to the spectrum shown now, not to the new one.
    details_presenter->commitEdits();
    // The row must exist before it can be made current. Making it current fills the details
    // through _selectionChanged.
    list_model->addRow(spectrum);
    list_view->setCurrentIndex(list_model->index(list_model->rowCount() - 1));
    list_view->scrollToBottom();
    if (spectrum->is_reference)
        details_presenter->addReference(spectrum);
}

// Adds all rows first and selects once at the end, so the panels are filled for the last spectrum
// rather than for each one in turn. With saved set, spectra that come from a file do not count as
// unsaved work.
void MeasurementListPresenter::addSpectra(const QList<SpectrumPtr>& spectra, bool saved) {
    if (spectra.isEmpty())
        return;
    details_presenter->commitEdits();
    for (const SpectrumPtr& spectrum : spectra) {
        list_model->addRow(spectrum);
        if (saved)
            list_model->setSaved(spectrum);
        if (spectrum->is_reference)
            details_presenter->addReference(spectrum);
    }
    list_view->setCurrentIndex(list_model->index(list_model->rowCount() - 1));
    list_view->scrollToBottom();
}

void MeasurementListPresenter::_selectionChanged(const QModelIndexList& selected,
                                                 const QModelIndexList& deselected) {
    // Curves that lose the selection are thinned to 2 before the newly selected ones are drawn 4
    // wide.
    for (const SpectrumPtr& spectrum : list_model->getMultiple(deselected))
        emit pen_signal(spectrum, 2);
    for (const SpectrumPtr& spectrum : list_model->getMultiple(selected))
        emit pen_signal(spectrum, 4);
    // Clearing the selection leaves current_index alone, so the details go on showing, and
    // editing, the spectrum selected last.
    if (selected.isEmpty())
        return;
    current_index = selected.first();
    const SpectrumPtr spectrum = current_spectrum();
    if (!spectrum)
        return;
    details_presenter->setNewDetails(spectrum);
    emit current_signal(spectrum);
    // A view does not delete the model it is given in exchange for another, and the old one is a
    // child of data_table. Without this, each selection would leave a table behind for as long as
    // the view lives.
    QAbstractItemModel* old = data_table->model();
    data_table->setModel(
        new DataTable(spectrum->dataAsRows(), spectrum->getHeaders(false), data_table));
    if (old)
        old->deleteLater();
    // Selecting an unchecked entry shows its details but leaves the plot's type as it is.
    if (spectrum->displayed)
        emit type_signal(spectrum->measurement_type);
}

void MeasurementListPresenter::_entryChosen(const QModelIndex& index) {
    // The plot may show the other x quantity since the entry was selected (a trace checked
    // meanwhile): choosing it again brings its own back.
    const SpectrumPtr spectrum = index.isValid() ? list_model->getData(index.row()) : nullptr;
    if (spectrum && spectrum->displayed)
        emit type_signal(spectrum->measurement_type);
}

// The running scan is drawn 4 wide, so the selected curves are thinned to 2 to let it stand out.
// The selection itself stays.
void MeasurementListPresenter::measurementStarted() {
    for (const SpectrumPtr& spectrum :
         list_model->getMultiple(list_view->selectionModel()->selectedIndexes()))
        emit pen_signal(spectrum, 2);
}

// The plot hears of the changed entry first and of the type second. A newly checked entry brings
// its own type to the plot.
void MeasurementListPresenter::_checkStateChanged(const SpectrumPtr& spectrum) {
    emit spectrum_state_signal(spectrum);
    if (spectrum->displayed) {
        emit type_signal(spectrum->measurement_type);
        return;
    }
    const QList<SpectrumPtr> checked = list_model->getCheckedSpectra();
    if (checked.isEmpty())
        return;
    // After an entry is unchecked, the type follows the remaining ones only if they agree. Two
    // left of the same type switch to that type; two of different types give no clear answer, and
    // the plot keeps what it shows.
    for (const SpectrumPtr& other : checked)
        if (other->measurement_type != checked.first()->measurement_type)
            return;
    emit type_signal(checked.first()->measurement_type);
}

// Unchecks the spectra of all other types, leaving those of the given type checked.
void MeasurementListPresenter::measurementTypeChanged(const QString& type) {
    for (const SpectrumPtr& spectrum : list_model->getCheckedSpectra()) {
        if (spectrum->measurement_type == type)
            continue;
        // Changed before the signal, because a receiver reads this flag to decide between showing
        // and hiding the curve.
        spectrum->displayed = false;
        list_model->refresh(spectrum);
        emit spectrum_state_signal(spectrum);
    }
}

SpectrumPtr MeasurementListPresenter::getReference(int index) const {
    return list_model->getDataByMeasureIndex(index);
}

void MeasurementListPresenter::setSelected(int index) {
    if (const auto position = list_model->getPositionByMeasureIndex(index))
        list_view->setCurrentIndex(*position);
}

void MeasurementListPresenter::deleteSpectra() {
    const QModelIndexList rows = list_view->selectionModel()->selectedRows();
    // The confirmation is not asked for when nothing is selected.
    if (rows.isEmpty() || !view->showDeleteConfirmation())
        return;
    // Fetched before the rows are removed, since the indexes no longer point to these spectra
    // afterwards. The shared pointers also keep the spectra alive until deleted_signal has been
    // handled.
    const QList<SpectrumPtr> spectra = list_model->getMultiple(rows);
    // A deleted reference must leave the box of its type, or it could still be chosen there.
    for (const SpectrumPtr& spectrum : spectra)
        if (spectrum->is_reference)
            details_presenter->deleteReference(spectrum->measurement_type,
                                               spectrum->index.value_or(0));
    list_model->removeRows(rows);
    list_view->clearSelection();
    emit deleted_signal(spectra);
}

void MeasurementListPresenter::nameChanged(const QString& new_name) {
    const SpectrumPtr spectrum = current_spectrum();
    if (!spectrum || new_name.isEmpty())
        return;
    // The name arrives trimmed, so this also covers a field where only spaces were added: " A "
    // comes in as "A", equals the old name, and the field is set back to "A".
    if (new_name == spectrum->name) {
        details_presenter->setName(spectrum->name);
        return;
    }
    if (const auto problem = spectrum_name_problem(new_name)) {
        // The field returns to the valid name before the warning is shown, so that it matches the
        // spectrum again.
        details_presenter->setName(spectrum->name);
        emit warning_signal(QString(NAME_REFUSED).arg(*problem));
        return;
    }
    spectrum->name = new_name;
    list_model->refresh(spectrum);
    // A reference is also listed by name in the details, and others may be told of it through
    // ref_updated_signal.
    if (spectrum->is_reference) {
        details_presenter->updateReferenceName(spectrum->index.value_or(0), new_name);
        emit ref_updated_signal(spectrum);
    }
}

void MeasurementListPresenter::colourChanged(const QString& new_colour) {
    const SpectrumPtr spectrum = current_spectrum();
    // An unchanged colour stops here, so setting the widget to the spectrum's own colour causes no
    // redraw.
    if (!spectrum || new_colour.isEmpty() || new_colour == spectrum->colour)
        return;
    spectrum->colour = new_colour;
    // The current spectrum counts as selected, hence the width of 4.
    emit pen_signal(spectrum, 4);
    list_model->refresh(spectrum);
    if (spectrum->is_reference) {
        details_presenter->updateReferenceColour(spectrum->measurement_type,
                                                 spectrum->index.value_or(0), new_colour);
        emit ref_updated_signal(spectrum);
    }
}

void MeasurementListPresenter::notesChanged(const QString& text) {
    const SpectrumPtr spectrum = current_spectrum();
    if (!spectrum || text == spectrum->notes)
        return;
    // The field keeps the text, so that the user can mend it.
    if (const auto problem = spectrum_notes_problem(text)) {
        emit warning_signal(QString(NOTES_REFUSED).arg(*problem));
        return;
    }
    spectrum->notes = text;
}

// Sets, replaces or drops the current spectrum's reference. A refused choice changes nothing in
// the spectrum and puts the box back. Spectra that hold values only are left alone, as they have
// nothing to divide by a reference.
void MeasurementListPresenter::referenceChanged(int index) {
    const SpectrumPtr spectrum = current_spectrum();
    if (!spectrum || spectrum->valuesOnly())
        return;
    // The value sent for "None".
    if (index == -1) {
        spectrum->reference.reset();
        recalculatePlot(spectrum);
        return;
    }
    const SpectrumPtr reference = getReference(index);
    QString warning;
    // Tested before the fit, so that the spectrum itself gets a warning of its own instead of a
    // remark on its wavelengths.
    if (reference == spectrum)
        warning = SELF_REFERENCE_WARNING;
    else if (reference)
        switch (reference_fit(*reference, spectrum->wavelengths)) {
        case ReferenceFit::Fits:
            break;
        case ReferenceFit::OtherLength:
            warning = LENGTH_WARNING;
            break;
        case ReferenceFit::OtherWavelengths:
            warning = WAVELENGTH_WARNING;
            break;
        }
    // The box already shows the refused entry, so it is set back to the reference still in use, or
    // to "None" if there is none. An index that matches no spectrum is undone in the same way, but
    // without a warning.
    if (!reference || !warning.isEmpty()) {
        details_presenter->setReference(spectrum->measurement_type, spectrum->reference
                                                                        ? spectrum->reference->index
                                                                        : std::nullopt);
        if (!warning.isEmpty())
            emit warning_signal(warning);
        return;
    }
    // Stored first, because the recalculation below works from the spectrum's reference.
    spectrum->reference = reference;
    recalculatePlot(spectrum);
}

// The order matters: the peaks are renewed from the new values, and values_signal goes out when
// both are ready, since the curve and its labels are redrawn together. The details list is touched
// only if it shows this spectrum.
void MeasurementListPresenter::recalculatePlot(const SpectrumPtr& spectrum) {
    spectrum->recomputeValues();
    refresh_peaks(*spectrum);
    emit values_signal(spectrum);
    if (spectrum == current_spectrum())
        details_presenter->showPeaks(spectrum);
}

// A search passed in skips the dialog. Otherwise the dialog opens with the spectrum's last search,
// or with the default one, and cancelling it leaves the peaks as they were.
void MeasurementListPresenter::findPeaks(const std::optional<PeakSearch>& search) {
    const SpectrumPtr spectrum = current_spectrum();
    if (!spectrum)
        return;
    const std::optional<PeakSearch> asked =
        search ? search
               : view->askPeakSearch(spectrum->peaks ? spectrum->peaks->search : PeakSearch{});
    if (!asked)
        return;
    try {
        // If the search is refused, the exception leaves before the assignment, so the former
        // peaks stay in place and on show.
        spectrum->peaks = find_spectrum_peaks(*spectrum, *asked);
    } catch (const ValueError& error) {
        emit warning_signal(QString(PEAKS_REFUSED).arg(error.message()));
        return;
    }
    details_presenter->showPeaks(spectrum);
    emit peaks_signal(spectrum);
}

void MeasurementListPresenter::clearPeaks() {
    const SpectrumPtr spectrum = current_spectrum();
    if (!spectrum || !spectrum->peaks)
        return;
    spectrum->peaks.reset();
    details_presenter->showPeaks(spectrum);
    emit peaks_signal(spectrum);
}

void MeasurementListPresenter::copyPeaks() {
    const SpectrumPtr spectrum = current_spectrum();
    if (!spectrum || !spectrum->peaks)
        return;
    // The second header titles the value column; value(1) gives an empty text rather than failing
    // if there is none.
    QApplication::clipboard()->setText(
        peak_table_text(spectrum->peaks->found, spectrum->getHeaders(true).value(1), '\t'));
}

// The selection model gives rows in the order they were picked. Sorting brings back list order:
// rows picked as 5, 2, 3 come out as 2, 3, 5.
QList<SpectrumPtr> MeasurementListPresenter::_selectedSpectra() const {
    QModelIndexList rows = list_view->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return list_model->getMultiple(rows);
}

// Returns false only when writing failed. An empty selection and a cancelled dialog count as true,
// since there is nothing to report.
bool MeasurementListPresenter::exportSpectra(const std::optional<QString>& path) {
    const QList<SpectrumPtr> spectra = _selectedSpectra();
    if (spectra.isEmpty())
        return true;
    QString target = path.value_or(QString());
    if (!path) {
        // One spectrum suggests its own file name without the last ending, so "run.1.txt" would
        // become "run.1" before the JCAMP suffix is added. Three spectra suggest "3 spectra".
        const QString name =
            spectra.size() == 1 ? QFileInfo(spectrum_file_name(*spectra.front())).completeBaseName()
                                : QString("%1 spectra").arg(spectra.size());
        target = view->showExportDialog(QDir(last_dir).filePath(name + JCAMP_SUFFIX));
        if (target.isEmpty())
            return true;
    }
    // The dialog asked before an existing file was chosen; a link there is never replaced or
    // written through, since it may lead to a file elsewhere.
    const QFileInfo info(target);
    QString written;
    try {
        // Tested before exists(), which looks at the file a link leads to and not at the link.
        if (info.isSymLink())
            throw FileError(QString("%1 is a symbolic link; choose another name").arg(target));
        // Replacing needs both an existing file and a choice made in the dialog. A path passed in
        // by the caller was confirmed by nobody, so an existing file there is refused.
        written = export_jcamp(
            spectra, target, info.exists() && !path ? ExistingFile::Replace : ExistingFile::Refuse);
    } catch (const TavrelError& error) {
        emit warning_signal(QString(user_texts::NOT_SAVED).arg(target, error.message()));
        return false;
    }
    // Reached only after the file is written. A failed record does not turn the result into false;
    // it arrives as a separate warning.
    export_recorder_->record(written, std::nullopt, std::nullopt);
    return true;
}

// Takes the listed measurement indexes, or the selected rows in list order if none are given.
// Returns true when all were saved and also when there was nothing to save or the dialog was
// cancelled.
bool MeasurementListPresenter::saveSpectraData(const std::optional<QList<int>>& indexes,
                                               const std::optional<QString>& folder) {
    QList<SpectrumPtr> spectra;
    if (!indexes) {
        QModelIndexList rows = list_view->selectionModel()->selectedRows();
        std::sort(rows.begin(), rows.end(),
                  [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        spectra = list_model->getMultiple(rows);
    } else {
        // An index that no longer matches a spectrum is passed over, and the others are still
        // saved.
        for (int index : *indexes)
            if (SpectrumPtr spectrum = list_model->getDataByMeasureIndex(index))
                spectra << spectrum;
    }
    if (spectra.isEmpty())
        return true;
    QString target = folder.value_or(QString());
    if (!folder) {
        target = view->showSaveDialog(last_dir);
        if (target.isEmpty())
            return true;
        // The next Save dialog starts where the user last chose, never in an auto-save folder.
        last_dir = target;
        TabSettings().setLastDir(last_dir);
    }

    // Names left from an earlier save would otherwise appear in this warning. One failure does not
    // stop the loop, so a single message can name all the spectra that were not saved.
    not_saved_.clear();
    for (const SpectrumPtr& spectrum : spectra)
        saver_->save(spectrum, target);
    if (not_saved_.isEmpty())
        return true;
    emit warning_signal(QString(user_texts::SPECTRA_NOT_SAVED).arg(not_saved_.join(", ")));
    return false;
}

// The file exists at this point, so the spectrum counts as saved even if its record fails later.
// The name is kept under the path, as the record's answer brings back nothing else to identify it.
// Each call here must be matched by one call of _recordFinished, or the pending count never
// returns to zero.
void MeasurementListPresenter::_spectrumSaved(const SpectrumPtr& spectrum, const QString& path) {
    list_model->setSaved(spectrum);
    emit saved_signal(spectrum);
    ++records_pending_;
    recording_names_.insert(path, spectrum->name);
}

// Gathers the failures of a batch into one warning. With three files pending and the second one
// failing, the count goes 2, 1, 0; the first two calls return early, and the third, though a
// success itself, sends the warning for the second. If several fail, the reason shown is the last
// one.
void MeasurementListPresenter::_recordFinished(const QString& path, const QString& failure) {
    const QString name = recording_names_.take(path);
    if (!failure.isEmpty()) {
        unlogged_ << name;
        log_failure_ = failure;
    }
    // The count has to be lowered first: the right side of the test is skipped while records are
    // pending, but the left side runs on each call.
    if (--records_pending_ > 0 || unlogged_.isEmpty())
        return;
    emit warning_signal(QString(NOT_LOGGED_WARNING).arg(unlogged_.join(", "), log_failure_));
    unlogged_.clear();
}

bool MeasurementListPresenter::hasUnsavedSpectra() const {
    return list_model->hasUnsaved();
}

void MeasurementListPresenter::copyTableData() {
    // The table has no selection model until its first data model is set, which happens on the
    // first selection.
    if (!data_table->selectionModel())
        return;
    QModelIndexList cells = data_table->selectionModel()->selectedIndexes();
    if (cells.isEmpty())
        return;
    // Row by row whatever way the selection was made (columns picked by their headers, cells
    // added one by one), so that the tabs and line feeds rebuild the table.
    std::sort(cells.begin(), cells.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return std::pair(a.row(), a.column()) < std::pair(b.row(), b.column());
    });
    QString text;
    // The separator depends on the next cell: a tab within a row, a line feed before a new one,
    // and nothing after the last. Cells (0,0), (0,1) and (1,0) give "a\tb\nc". A skipped column
    // leaves no gap, so (0,0) and (0,2) stand one tab apart.
    for (qsizetype i = 0; i < cells.size(); ++i) {
        text += cells[i].data().toString();
        if (i + 1 < cells.size())
            text += cells[i + 1].row() == cells[i].row() ? "\t" : "\n";
    }
    // For a trace the rate results follow the copied cells after an empty line, whichever cells
    // were selected.
    if (const SpectrumPtr spectrum = current_spectrum(); spectrum && has_time_axis(*spectrum))
        text +=
            "\n\n" + rate_results_table(trace_rate_results(*spectrum), trace_value_unit(*spectrum));
    QApplication::clipboard()->setText(text);
}

// Copies the names in list order, whatever order the rows were picked in. With no selection the
// clipboard keeps its content.
void MeasurementListPresenter::copyListEntries() {
    QModelIndexList rows = list_view->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList names;
    for (const QModelIndex& row : rows)
        names << row.data().toString();
    QApplication::clipboard()->setText(names.join('\n'));
}

void MeasurementListPresenter::writeSidebarConfig() {
    TabSettings settings;
    settings.setLastDir(last_dir);
    settings.setSidebarSplitter(view->splitter->sizes());
}

// Replaces the home folder set by the constructor with the stored one. Without stored sizes the
// splitter keeps the layout it has.
void MeasurementListPresenter::readSidebarConfig() {
    TabSettings settings;
    last_dir = settings.lastDir();
    if (const auto sizes = settings.sidebarSplitter())
        view->splitter->setSizes(*sizes);
}

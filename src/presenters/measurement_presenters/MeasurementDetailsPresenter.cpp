/*
 * Passes data both ways between the selected spectrum and the panels that show it. Edits in the
 * name, colour, notes and reference fields leave as signals without touching a spectrum, since
 * this class keeps none; the receiver decides which spectrum they belong to. For that reason
 * commitEdits has to run before another spectrum is selected. References are listed in one box per
 * measurement type, with the measurement index as each entry's data, and later changes find their
 * row by that index.
 */
#include "MeasurementDetailsPresenter.h"

#include "TavrelWidgets/IconProvider.h"
#include "TavrelWidgets/SaveLineEdit.h"
#include "models/MeasurementKind.h"
#include "models/SpectrumPeaks.h"
#include "views/measurement_views/DetailsView.h"

#include <QTextDocument>

MeasurementDetailsPresenter::MeasurementDetailsPresenter(DetailsView* details_view,
                                                         SettingsView* settings_view,
                                                         QTableView* data_table, QObject* parent)
    : QObject(parent), details_view(details_view), settings_view(settings_view),
      data_table(data_table) {
    connect(details_view->name_line, &SaveLineEdit::editingFinished, this,
            &MeasurementDetailsPresenter::_nameEdited);
    // The colour is read from the widget when the signal arrives.
    connect(details_view->colour_widget, &ColourWidget::changed_signal, this,
            [this] { emit colour_signal(this->details_view->colour_widget->colour()); });
    connect(details_view->notes_text, &TextEditEditingFinished::editing_finished, this,
            &MeasurementDetailsPresenter::_notesEdited);
    connect(details_view, &DetailsView::reference_activated, this,
            &MeasurementDetailsPresenter::_referenceChosen);
}

// Sends -1 when "None" is chosen, which the list presenter takes as the order to drop the
// reference.
void MeasurementDetailsPresenter::_referenceChosen(int row) {
    ReferenceComboBox* box = details_view->reference_box();
    if (!box)
        return;
    // "None" has no data; a listed reference carries its measurement index.
    const QVariant data = box->itemData(row);
    emit reference_signal(data.isValid() ? data.toInt() : -1);
}

void MeasurementDetailsPresenter::_nameEdited() {
    // The flag is cleared before the signal goes out, so that commitEdits does not report the same
    // edit a second time.
    details_view->name_line->setModified(false);
    emit name_signal(details_view->name_line->text().trimmed());
}

void MeasurementDetailsPresenter::_notesEdited() {
    details_view->notes_text->document()->setModified(false);
    emit notes_signal(details_view->notes_text->toPlainText());
}

// Typed text is normally reported when its field finishes editing. This catches text still being
// typed, and the modified flags keep untouched fields quiet.
void MeasurementDetailsPresenter::commitEdits() {
    if (details_view->name_line->isModified())
        _nameEdited();
    if (details_view->notes_text->document()->isModified())
        _notesEdited();
}

void MeasurementDetailsPresenter::setNewDetails(const SpectrumPtr& spectrum) {
    details_view->setDetails(spectrum);
    settings_view->setSettings(spectrum->settings);
    showPeaks(spectrum);
}

// A dash means that no search was made. A search without a result shows its own line followed by
// "none found", so the two cases can be told apart.
void MeasurementDetailsPresenter::showPeaks(const SpectrumPtr& spectrum) {
    QString text = "-";
    if (spectrum->peaks) {
        QStringList lines{peak_search_text(spectrum->peaks->search)};
        for (const Peak& peak : spectrum->peaks->found)
            lines << peak_label(*spectrum, peak);
        if (spectrum->peaks->found.empty())
            lines << tr("none found");
        text = lines.join('\n');
    }
    details_view->peaks_value->setText(text);
}

void MeasurementDetailsPresenter::setName(const QString& name) {
    details_view->name_line->setText(name);
}

// Without an index the box goes to row 0, the entry for no reference.
void MeasurementDetailsPresenter::setReference(const QString& type, std::optional<int> index) {
    ReferenceComboBox* box = details_view->getReferenceBox(type);
    box->setCurrentIndex(index ? box->rowOf(*index) : 0);
}

// The index stored with the entry is what _referenceChosen sends and rowOf looks for. The type
// must be one that find_kind knows, as its icon is used.
void MeasurementDetailsPresenter::addReference(const SpectrumPtr& spectrum) {
    details_view->getReferenceBox(spectrum->measurement_type)
        ->addItem(make_icon(find_kind(spectrum->measurement_type)->icon, QColor(spectrum->colour)),
                  spectrum->name, spectrum->index.value_or(0));
}

void MeasurementDetailsPresenter::deleteReference(const QString& type, int index) {
    ReferenceComboBox* box = details_view->getReferenceBox(type);
    const int row = box->rowOf(index);
    // An index that is not listed leaves the box as it is.
    if (row >= 0)
        box->removeItem(row);
}

// Works on the box on show, unlike the colour update, which is told the type.
void MeasurementDetailsPresenter::updateReferenceName(int index, const QString& name) {
    ReferenceComboBox* box = details_view->reference_box();
    if (!box)
        return;
    const int row = box->rowOf(index);
    if (row >= 0)
        box->setItemText(row, name);
}

void MeasurementDetailsPresenter::updateReferenceColour(const QString& type, int index,
                                                        const QString& colour) {
    ReferenceComboBox* box = details_view->getReferenceBox(type);
    const int row = box->rowOf(index);
    if (row >= 0)
        box->setItemIcon(row, make_icon(find_kind(type)->icon, QColor(colour)));
}

/*
 * Shows a spectrum's details and the settings it was measured with. The text in type_value doubles
 * as state: measurement_type() reads it back, and reference_box() uses it to choose among boxes
 * that are built on demand and kept by kind. The settings panel instead has a fixed list of rows,
 * addressed by position, and hides those without a value. Edits leave through signals; nothing
 * here writes to the spectrum.
 */
#include "DetailsView.h"

#include "TavrelCommon/Errors.h"
#include "TavrelWidgets/ColourSpinBox.h"
#include "TavrelWidgets/IconButton.h"
#include "TavrelWidgets/IconProvider.h"
#include "TavrelWidgets/SaveLineEdit.h"
#include "models/MeasurementKind.h"
#include "util/Defaults.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QTextDocument>

ReferenceComboBox::ReferenceComboBox(QWidget* parent) : QComboBox(parent) {
    // "None" takes row 0 and the separator row 1, so entries appended later start at row 2.
    addItem(tr("None"));
    insertSeparator(1);
}

int ReferenceComboBox::rowOf(int index) const {
    for (int row = 0; row < count(); ++row) {
        const QVariant data = itemData(row);
        // The type check matters because "None" and the separator carry no data, and an empty
        // variant converts to 0, which would pass for measurement index 0.
        if (data.typeId() == QMetaType::Int && data.toInt() == index)
            return row;
    }
    return -1;
}

ColourWidget::ColourWidget(QWidget* parent)
    : QFrame(parent), colour_box(new ColourSpinBox(this)),
      picker(new IconButton(make_icon("mdi6.square", QColor("#000000")), 15, this)) {
    // A typed colour is reported once the entry is finished, not at each keystroke.
    colour_box->setKeyboardTracking(false);
    colour_box->setAccessibleName(tr("Colour"));
    picker->setAccessibleName(tr("Pick a colour"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(colour_box, 1);
    layout->addWidget(picker);
    const QSize hint = picker->sizeHint();
    picker->setIconSize(
        QSize(std::min(hint.width(), hint.height()), std::min(hint.width(), hint.height())));
    // The picker works through the spin box, so typed and picked colours both reach _valueChanged
    // and the square icon follows either.
    connect(colour_box, &ColourSpinBox::valueChanged, this, &ColourWidget::_valueChanged);
    connect(picker, &IconButton::clicked, colour_box, &ColourSpinBox::pickColour);
}

QString ColourWidget::colour() const {
    return colour_box->text();
}

void ColourWidget::set_colour(const QString& colour) {
    // Accepts the colour with or without the leading "#": "00FF00" becomes "#00FF00".
    colour_box->setValue(colour.startsWith('#') ? colour : "#" + colour);
}

void ColourWidget::_valueChanged(int value) {
    // Padding to six hex digits keeps small values valid: 255 becomes "#0000ff", where "#ff" would
    // not be a colour.
    const QString colour = QString("#%1").arg(value, 6, 16, QChar('0'));
    picker->setIcon(make_icon("mdi6.square", QColor(colour)));
    emit changed_signal();
}

void TextEditEditingFinished::focusOutEvent(QFocusEvent* event) {
    // The base class handles the event first, so its own focus handling is done when receivers
    // run. The signal comes even if the text was not edited.
    QTextEdit::focusOutEvent(event);
    emit editing_finished();
}

SelectableLabel::SelectableLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

DetailsView::DetailsView(QWidget* parent)
    : QFrame(parent), name_line(new SaveLineEdit({}, this)), type_value(new QLabel(this)),
      time_value(new QLabel(this)), colour_widget(new ColourWidget(this)),
      reference_box_layout(new QStackedLayout), origin_label(new QLabel(tr("Origin:"), this)),
      origin_value(new SelectableLabel({}, this)), peaks_value(new SelectableLabel("-", this)),
      notes_text(new TextEditEditingFinished(this)) {
    // No accessible name of its own: assistive technology reads the recipe itself.
    origin_value->setWordWrap(true);
    peaks_value->setWordWrap(true);
    name_line->setPlaceholderText(tr("Enter measurement name"));
    name_line->setAccessibleName(tr("Name"));
    notes_text->setPlaceholderText(tr("Enter notes here"));
    notes_text->setAccessibleName(tr("Notes"));
    // The first kind's box stands in the layout from the start, as every box did.
    getReferenceBox(measurement_kinds().front().text);

    auto* layout = new QGridLayout(this);
    const auto addRow = [&](int row, const QString& label) {
        layout->addWidget(new QLabel(label, this), row, 0);
    };
    addRow(0, tr("Name:"));
    layout->addWidget(name_line, 0, 1);
    addRow(1, tr("Measurement:"));
    layout->addWidget(type_value, 1, 1);
    addRow(2, tr("Timestamp:"));
    layout->addWidget(time_value, 2, 1);
    addRow(3, tr("Colour:"));
    layout->addWidget(colour_widget, 3, 1);
    addRow(4, tr("Reference:"));
    // The stacked layout was created without a parent; adding it here hands it to the grid.
    layout->addLayout(reference_box_layout, 4, 1);
    // Where a spectrum that was not measured here came from; hidden for measured ones.
    layout->addWidget(origin_label, 5, 0, Qt::AlignTop);
    layout->addWidget(origin_value, 5, 1);
    origin_label->hide();
    origin_value->hide();
    addRow(6, tr("Peaks:"));
    layout->addWidget(peaks_value, 6, 1);
    // The caption has row 7 to itself; the notes field below spans both columns and takes the
    // spare height.
    addRow(7, tr("Notes:"));
    layout->addWidget(notes_text, 8, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(8, 1);
}

std::optional<QString> DetailsView::measurement_type() const {
    if (type_value->text().isEmpty())
        return std::nullopt;
    return type_value->text();
}

// Looks in the cache first, then checks the type before building, so an unknown type throws
// without leaving a widget or a cache entry behind.
ReferenceComboBox* DetailsView::getReferenceBox(const QString& type) {
    if (ReferenceComboBox* box = reference_boxes_.value(type))
        return box;
    if (!find_kind(type))
        throw ValueError(QString("Unknown measurement type: %1").arg(type));
    auto* box = new ReferenceComboBox(this);
    box->setAccessibleName(tr("Reference"));
    reference_box_layout->addWidget(box);
    reference_boxes_.insert(type, box);
    // Each box forwards to the same signal. QComboBox emits activated only for a user's choice, so
    // the setCurrentIndex calls in setDetails do not come back as edits.
    connect(box, &ReferenceComboBox::activated, this, &DetailsView::reference_activated);
    return box;
}

ReferenceComboBox* DetailsView::getReferenceBox(MeasurementKind kind) {
    return getReferenceBox(kind_info(kind).text);
}

ReferenceComboBox* DetailsView::reference_box() {
    const auto type = measurement_type();
    // The kind is checked here so that an unknown type gives null instead of the exception
    // getReferenceBox would throw.
    return type && find_kind(*type) ? getReferenceBox(*type) : nullptr;
}

void DetailsView::setDetails(const SpectrumPtr& spectrum) {
    name_line->setText(spectrum->name);
    // This must come before reference_box() below, which picks the box by this label's text.
    type_value->setText(spectrum->measurement_type);
    time_value->setText(spectrum->timestamp);
    colour_widget->set_colour(spectrum->colour);
    notes_text->setPlainText(spectrum->notes);
    // From here on, a modified document means the notes were edited after this spectrum was shown.
    notes_text->document()->setModified(false);
    origin_value->setText(spectrum->origin ? spectrum->origin->toText() : QString());
    origin_label->setVisible(spectrum->valuesOnly());
    origin_value->setVisible(spectrum->valuesOnly());
    ReferenceComboBox* box = reference_box();
    if (!box)
        return;
    reference_box_layout->setCurrentWidget(box);
    // A values-only spectrum has no counts for a reference to divide.
    if (spectrum->is_reference || spectrum->valuesOnly()) {
        box->setCurrentIndex(0);
        box->setEnabled(false);
    } else if (spectrum->reference) {
        // If the box has no row for the reference, rowOf returns -1 and the combo box shows no
        // entry at all, which differs from an explicit "None".
        box->setCurrentIndex(box->rowOf(spectrum->reference->index.value_or(-1)));
        box->setEnabled(true);
    } else {
        box->setCurrentIndex(0);
        box->setEnabled(true);
    }
}

// The order of this list is a contract: setSettings addresses the rows by number, 0 for the start
// wavelength up to 11 for the total duration. A label inserted in the middle shifts the numbers
// after it.
SettingsView::SettingsView(QWidget* parent) : QFrame(parent), layout_(new QFormLayout(this)) {
    for (const QString& label :
         {tr("Start wavelength:"), tr("End wavelength:"), tr("Wavelength step:"), tr("Delay:"),
          tr("Accumulations:"), tr("Averaging:"), tr("Light power:"), tr("Light source:"),
          tr("Excitation wavelength:"), tr("Measurement wavelength:"), tr("Time interval:"),
          tr("Total duration:")}) {
        auto* value = new SelectableLabel("-", this);
        layout_->addRow(label, value);
        rows_.append({label, value});
    }
}

// The search uses the translated labels the rows were created with. The first row is still found
// as "Start wavelength:" while its visible title reads "Wavelength:".
SelectableLabel* SettingsView::value(const QString& label) const {
    for (const auto& [text, value] : rows_)
        if (text == label)
            return value;
    return nullptr;
}

bool SettingsView::isRowShown(const QString& label) const {
    SelectableLabel* label_value = value(label);
    return label_value && layout_->isRowVisible(label_value);
}

void SettingsView::setSettings(const MeasurementSettings& settings) {
    const auto show = [this](int row, const std::optional<QString>& text) {
        // A missing value hides the row but leaves its old text in the label, so check isRowShown
        // before relying on value().
        if (text)
            rows_[row].second->setText(*text);
        layout_->setRowVisible(row, text.has_value());
    };
    // A trace stays at one wavelength: it has no end, step or delay.
    const bool trace = x_axis_of(settings.measurement_type) == XAxis::Time;
    // The title is set on both paths, so that going from a trace back to a spectrum restores the
    // stored label.
    if (auto* title = qobject_cast<QLabel*>(layout_->labelForField(rows_[0].second)))
        title->setText(trace ? tr("Wavelength:") : rows_[0].first);
    show(0, settings.start_wavelength_str());
    const auto unless_trace = [trace](const std::optional<QString>& text) {
        return trace ? std::optional<QString>() : text;
    };
    show(1, unless_trace(settings.end_wavelength_str()));
    show(2, unless_trace(settings.step_wavelength_str()));
    show(3, unless_trace(settings.delay_str()));
    show(4, settings.accumulation_str());
    show(5, settings.averaging_str());
    show(6, settings.light_power_str());
    show(7, settings.light_source_str());
    // The excitation wavelength appears only for light source 1; for any other the row is hidden
    // even if a value is stored.
    show(8, settings.light_source == 1 ? settings.excite_wavelength_str() : std::nullopt);
    show(9, settings.measure_wavelength_str());
    show(10, settings.time_interval_str());
    show(11, settings.total_duration_str());
}

/*
 * Holds the toolbars with which a measurement is set up: one per kind for its parameters, one for
 * choosing the kind and for run, repeat and autosave, and one each for periodic timing and the
 * save directory. A MeasurementToolBar makes just the fields its kind needs, and its methods then
 * test the field pointers, not the kind, to see what applies. getSettings and setSettings carry
 * the values between the fields and a MeasurementSettings. Half-typed numbers are committed before
 * they are read. OptionsToolBar keeps one checkable action per kind in an exclusive group.
 */
#include "MeasurementToolBars.h"

#include "TavrelCommon/Errors.h"
#include "TavrelWidgets/AccessibleText.h"
#include "TavrelWidgets/BoundedSpinBox.h"
#include "TavrelWidgets/DirectoryLineEdit.h"
#include "TavrelWidgets/IconProvider.h"
#include "TavrelWidgets/LongTime.h"
#include "TavrelWidgets/SaveLineEdit.h"
#include "TavrelWidgets/TimeWidget.h"
#include "TavrelWidgets/WidgetUtilities.h"
#include "models/MeasurementKind.h"
#include "models/data_models/TraceSettings.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

// An unknown type gets an icon with an empty name, so the kind must be tested before its icon is
// read.
QIcon typeIcon(const QString& type, const QString& colour) {
    const MeasurementKindInfo* kind = find_kind(type);
    return make_icon(kind ? kind->icon : QString(), QColor(colour));
}

} // namespace

// A spin box can show typed text that it has not yet taken as its value, for instance before Enter
// is pressed. interpretText takes it over now, so that value() matches what is on the screen. The
// search covers nested children, such as the boxes inside a TimeWidget.
void commit_spin_boxes(QWidget* widget) {
    for (QAbstractSpinBox* box : widget->findChildren<QAbstractSpinBox*>())
        box->interpretText();
}

MeasurementToolBar::MeasurementToolBar(const QString& measurement_type, QWidget* parent)
    : QToolBar(parent), measurement_type(measurement_type) {
    setContextMenuPolicy(Qt::PreventContextMenu);
    // A main window's saved layout finds its toolbars by object name, so the name must differ
    // between kinds and stay the same between sessions.
    setObjectName(measurement_type + " bar");
    setWindowTitle(measurement_type);
    // Looked up before the first field is made, since the choice of fields below depends on the
    // kind's row in the table.
    const MeasurementKindInfo* kind = find_kind(measurement_type);
    if (!kind)
        throw ValueError(QString("Unknown measurement type: %1").arg(measurement_type));

    addWidget(new ToolbarTitleLabel(kind->title, this));
    addSeparator();

    const Defaults::Limits wavelengths = kind->wavelengths;
    // One field with two roles: the start of a scan, or the single wavelength that a time trace
    // follows. The settings use start_wavelength for both.
    start_wavelength = new WavelengthSpinBox(wavelengths.minimum, wavelengths.maximum,
                                             Defaults::INPUT_MIN_WAVELENGTH, this);
    // Fixes the shape of the bar for its lifetime. A trace gets sample_interval, trace_duration
    // and until_stopped, and a scan gets end, step and delay. getSettings and setSettings later
    // tell the two apart by whether sample_interval exists.
    if (kind->x_axis == XAxis::Time) {
        _addField(kind->needs_fluorometer ? tr("Emission wavelength:") : tr("Wavelength:"),
                  start_wavelength, tr("Set the wavelength to follow over time."), false);
        _addTraceTiming();
    } else {
        _addField(tr("Start wavelength:"), start_wavelength,
                  tr("Set the start wavelength of the measurement."), false);
        end_wavelength = new WavelengthSpinBox(wavelengths.minimum, wavelengths.maximum,
                                               Defaults::INPUT_MIN_WAVELENGTH, this);
        _addField(tr("End wavelength:"), end_wavelength,
                  tr("Set the end wavelength of the measurement."), false);
        step_wavelength = new WavelengthSpinBox(Defaults::STEP_LIMITS.minimum,
                                                Defaults::STEP_LIMITS.maximum, 1, this);
        _addField(tr("Wavelength step:"), step_wavelength,
                  tr("Set the wavelength step size of the measurement."));

        delay = new BoundedDoubleSpinBox(this);
        delay->setRange(Defaults::DELAY_LIMITS.minimum, Defaults::DELAY_LIMITS.maximum);
        delay->setDecimals(2);
        delay->setSingleStep(1);
        delay->setSuffix(" s");
        _addField(tr("Delay:"), delay,
                  tr("Set the delay between changing the wavelength and measuring the signal."));
    }

    accumulation = new BoundedSpinBox(this);
    accumulation->setRange(int(Defaults::ACCUMULATION_LIMITS.minimum),
                           int(Defaults::ACCUMULATION_LIMITS.maximum));
    _addField(tr("Accumulation:"), accumulation,
              tr("Set the number of measurements to accumulate for each data point."));
    averaging = new BoundedSpinBox(this);
    averaging->setRange(int(Defaults::AVERAGING_LIMITS.minimum),
                        int(Defaults::AVERAGING_LIMITS.maximum));
    _addField(tr("Averaging:"), averaging,
              tr("Set the number of measurements to average for each data point."));

    if (kind->chooses_light_source) {
        // The frame is the shared parent of the two radio buttons, which makes them exclude each
        // other and nothing else in the bar.
        auto* frame = new QFrame(this);
        auto* layout = new QHBoxLayout(frame);
        // Asks for 20 pixels less height than the buttons alone would take.
        layout->setContentsMargins(0, -10, 0, -10);
        white_button = new QRadioButton(tr("White"), frame);
        uv_button = new QRadioButton(tr("UV"), frame);
        layout->addWidget(white_button);
        layout->addWidget(uv_button);
        const QString tip = tr("Select the light source for the emission measurement.");
        set_hover_tips(tip, white_button, uv_button);
        light_source_label = _addField(tr("Light source:"), frame, tip);

        excite_wavelength = new WavelengthSpinBox(Defaults::INPUT_WAVELENGTHS.minimum,
                                                  Defaults::INPUT_WAVELENGTHS.maximum,
                                                  Defaults::INPUT_MIN_WAVELENGTH, this);
        // Marks where the excitation group begins. _addField appends a title, a field and a
        // separator. With 20 actions before the call, these become actions 20, 21 and 22, and
        // mid(19) also takes the separator at 19. Dropping the last leaves 19 to 21, so hiding the
        // group leaves one separator, not two in a row. This relies on the preceding field having
        // ended with a separator.
        const qsizetype before = actions().size();
        excite_label = _addField(tr("Excitation wavelength:"), excite_wavelength,
                                 tr("Set the excitation wavelength for the emission measurement."));
        // The separator in front of the label belongs to the group too.
        excite_actions_ = actions().mid(before - 1);
        excite_actions_.removeLast(); // the separator after the field stays
        // Connected before the UV button is checked, so that the check below already hides the
        // excitation field.
        connect(uv_button, &QRadioButton::toggled, this, &MeasurementToolBar::_lightSourceChanged);
        uv_button->setChecked(true);
    }

    light_power = new BoundedSpinBox(this);
    light_power->setRange(int(Defaults::LIGHT_POWER_LIMITS.minimum),
                          int(Defaults::LIGHT_POWER_LIMITS.maximum));
    light_power->setSuffix("%");
    light_power->setValue(100);
    _addField(tr("Light power:"), light_power, tr("Set the light power for the measurement."));

    if (kind->holds_measure_wavelength) {
        measure_wavelength = new WavelengthSpinBox(Defaults::OUTPUT_WAVELENGTHS.minimum,
                                                   Defaults::OUTPUT_WAVELENGTHS.maximum,
                                                   Defaults::INPUT_MIN_WAVELENGTH, this);
        _addField(tr("Measurement wavelength:"), measure_wavelength,
                  tr("Set the wavelength to measure."));
    }

    // Row 0 measures the reference, row 1 is a separator, row 2 is None, and listed references
    // follow from row 3 on. removeReference counts on these three fixed rows.
    reference_box = new QComboBox(this);
    reference_box->addItem(kind->x_axis == XAxis::Time ? tr("Measure blank")
                                                       : tr("Measure reference"),
                           MEASURE_REFERENCE_MARKER);
    reference_box->insertSeparator(1);
    reference_box->addItem(tr("None"));
    // None is row 2, not row 1, because the separator takes a row as well.
    reference_box->setCurrentIndex(kind->measures_reference_by_default ? 0 : 2);
    if (kind->x_axis == XAxis::Time)
        _addField(tr("Blank:"), reference_box,
                  tr("Measure the blank at the start, or take it at the wavelength from a listed "
                     "reference spectrum."));
    else
        _addField(tr("Reference spectrum:"), reference_box,
                  tr("Select a reference measurement to use."));

    name_line = new SaveLineEdit({}, this);
    name_line->setPlaceholderText(tr("Enter measurement name"));
    _addField(tr("Measurement name:"), name_line,
              tr("Set the name for the measurement, if blank the measurement type will be used."));
}

// Appends exactly three actions, in the order title, field, separator, which the excitation group
// in the constructor counts on. The title is returned for callers that need to treat it together
// with its field.
QLabel* MeasurementToolBar::_addField(const QString& label, QWidget* field, const QString& tip,
                                      bool tip_on_label) {
    auto* title = new QLabel(label, this);
    addWidget(title);
    addWidget(field);
    addSeparator();
    if (!tip.isEmpty()) {
        set_hover_tips(tip, field);
        if (tip_on_label)
            set_hover_tips(tip, title);
    }
    // The field is announced by its label without the colon, so "Delay:" becomes "Delay".
    field->setAccessibleName(QString(label).remove(':'));
    return title;
}

void MeasurementToolBar::_addTraceTiming() {
    sample_interval = new BoundedDoubleSpinBox(this);
    sample_interval->setRange(0, MAX_TRACE_DURATION);
    sample_interval->setDecimals(2);
    sample_interval->setSingleStep(1);
    sample_interval->setSuffix(" s");
    sample_interval->setValue(1);
    _addField(tr("Interval:"), sample_interval,
              tr("Set the time between samples; 0 takes them as fast as the instrument reads."));

    trace_duration = new TimeWidget(this);
    // The limit is in seconds and the box counts hours: 86400 would give 24.
    trace_duration->hour_spinbox->setMaximum(static_cast<int>(MAX_TRACE_DURATION / 3600));
    trace_duration->setTime(600);
    trace_duration->setAccessibleName(tr("Duration"));
    _addField(tr("Duration:"), trace_duration, tr("Set how long the run lasts (at most 24 h)."));
    until_stopped = new QCheckBox(tr("Until stopped"), this);
    set_hover_tips(tr("Sample until the run is stopped (at most 24 h)."), until_stopped);
    addWidget(until_stopped);
    addSeparator();
    // Disabling the field leaves its duration in place, so it is there again when the box is
    // unticked.
    connect(until_stopped, &QCheckBox::toggled, trace_duration, &QWidget::setDisabled);
}

// A widget in a toolbar is shown and hidden through its action, since the toolbar's layout decides
// on the widget's own visibility. With white light the excitation wavelength appears, with UV it
// goes.
void MeasurementToolBar::_lightSourceChanged(bool uv) {
    for (QAction* action : excite_actions_)
        action->setVisible(!uv);
}

// Switches the fields one by one and skips those the kind lacks. It hides QWidget's method of the
// same name, which is not virtual, so a call through a QWidget pointer would switch the whole bar
// instead.
void MeasurementToolBar::setEnabled(bool enabled) {
    for (QWidget* field : std::initializer_list<QWidget*>{
             start_wavelength, end_wavelength, step_wavelength, delay, accumulation, averaging,
             light_power, reference_box, name_line, light_source_label, white_button, uv_button,
             excite_label, excite_wavelength, measure_wavelength, sample_interval, trace_duration,
             until_stopped})
        if (field)
            field->setEnabled(enabled);
}

QString MeasurementToolBar::measurement_name() const {
    return name_line->text();
}

void MeasurementToolBar::set_measurement_name(const QString& name) {
    name_line->setText(name);
}

MeasurementSettings MeasurementToolBar::getSettings() {
    // Comes before the first value is read, so that a number still being typed counts.
    commit_spin_boxes(this);
    MeasurementSettings settings;
    settings.measurement_type = measurement_type;
    if (sample_interval) {
        commit_spin_boxes(trace_duration);
        // This assignment replaces the whole record, so the fields shared by both shapes must be
        // set after it. A missing duration stands for a run that lasts until it is stopped.
        settings = trace_settings(
            measurement_type, start_wavelength->value(), sample_interval->value(),
            until_stopped->isChecked() ? std::nullopt
                                       : std::optional(trace_duration->getTimeInSeconds()));
    } else {
        settings.start_wavelength = start_wavelength->value();
        settings.end_wavelength = end_wavelength->value();
        settings.step_wavelength = step_wavelength->value();
        settings.delay = delay->value();
    }
    settings.accumulation = accumulation->value();
    settings.averaging = averaging->value();
    settings.light_power = light_power->value();
    // The source is 1 for white and 2 for UV. The excitation wavelength is passed on with white
    // light alone, as its field is hidden for UV.
    if (white_button) {
        if (white_button->isChecked()) {
            settings.light_source = 1;
            settings.excite_wavelength = excite_wavelength->value();
        } else {
            settings.light_source = 2;
        }
    }
    if (measure_wavelength)
        settings.measure_wavelength = measure_wavelength->value();
    return settings;
}

// The counterpart of getSettings. Optional values that are missing leave their fields as they
// were.
void MeasurementToolBar::setSettings(const MeasurementSettings& settings) {
    start_wavelength->setValue(settings.start_wavelength);
    if (sample_interval) {
        // Settings without a timing (a stored type's) leave the bar's as it is.
        if (settings.time_interval) {
            sample_interval->setValue(*settings.time_interval);
            // A timing without a duration means until stopped, and the duration field then keeps
            // its former value.
            until_stopped->setChecked(!settings.total_duration);
            if (settings.total_duration)
                trace_duration->setTime(*settings.total_duration);
        }
    } else {
        end_wavelength->setValue(settings.end_wavelength);
        step_wavelength->setValue(settings.step_wavelength);
        delay->setValue(settings.delay);
    }
    accumulation->setValue(settings.accumulation);
    averaging->setValue(settings.averaging);
    light_power->setValue(settings.light_power);
    if (white_button) {
        // Any source other than 1 selects UV. Changing the button also shows or hides the
        // excitation field, through the signal connected in the constructor.
        if (settings.light_source)
            (*settings.light_source == 1 ? white_button : uv_button)->setChecked(true);
        if (settings.excite_wavelength)
            excite_wavelength->setValue(*settings.excite_wavelength);
    }
    if (measure_wavelength && settings.measure_wavelength)
        measure_wavelength->setValue(*settings.measure_wavelength);
}

// Finds a listed spectrum by the index stored with its row, as row numbers shift when an entry is
// removed. Returns -1 when it is not listed.
int MeasurementToolBar::_referenceRow(int index) const {
    for (int row = 0; row < reference_box->count(); ++row) {
        const QVariant data = reference_box->itemData(row);
        // The type is tested because the separator and None carry no data, and an invalid variant
        // would convert to 0 and match index 0.
        if (data.typeId() == QMetaType::Int && data.toInt() == index)
            return row;
    }
    return -1;
}

// The stored index is what getReference later returns and _referenceRow looks for. The icon is
// that of the bar's own kind, in the spectrum's colour.
void MeasurementToolBar::addReference(const SpectrumPtr& spectrum) {
    reference_box->addItem(typeIcon(measurement_type, spectrum->colour), spectrum->name,
                           spectrum->index.value_or(0));
}

// A spectrum that is not listed removes nothing.
void MeasurementToolBar::removeReference(const SpectrumPtr& spectrum) {
    const int row = _referenceRow(spectrum->index.value_or(0));
    if (row >= 0)
        reference_box->removeItem(row);
    // Three rows are the fixed ones. With a single listed reference the box has 4 rows, and
    // removing it leaves 3 and selects row 0, the entry that measures a reference.
    if (reference_box->count() <= 3)
        reference_box->setCurrentIndex(0);
}

// Gives the marker for the measuring entry, the spectrum's index for a listed reference, and an
// invalid variant for None. Callers need to tell these three cases apart.
QVariant MeasurementToolBar::getReference() const {
    return reference_box->currentData();
}

// Changes the entry in place, so its row and the current selection stay. A spectrum that is not
// listed is ignored.
void MeasurementToolBar::updateReference(const SpectrumPtr& spectrum) {
    const int row = _referenceRow(spectrum->index.value_or(0));
    if (row < 0)
        return;
    reference_box->setItemText(row, spectrum->name);
    reference_box->setItemIcon(row, typeIcon(measurement_type, spectrum->colour));
}

OptionsToolBar::OptionsToolBar(QWidget* parent)
    : QToolBar(parent), measurement_type_group(new QActionGroup(this)) {
    setContextMenuPolicy(Qt::PreventContextMenu);
    setObjectName("Options bar");
    setWindowTitle(tr("Measurement options"));
    setMovable(false);
    setIconSize(QSize(40, 40));

    // The buttons follow the order of the table of kinds. Each is stored under the kind's text, by
    // which typeAction finds it.
    for (const MeasurementKindInfo& kind : measurement_kinds()) {
        const QString text = tr("Switch to %1 measurement").arg(kind.text.toLower());
        QAction* action = addAction(make_icon(kind.icon), text);
        action->setStatusTip(text);
        action->setCheckable(true);
        measurement_type_group->addAction(action);
        type_actions_.insert(kind.text, action);
    }
    // Checking one kind unchecks the previous one, and a click on the checked kind leaves it
    // checked.
    measurement_type_group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    addSeparator();

    repeat_action = addAction(make_icon("mdi6.repeat"), tr("Perform periodic measurements"));
    repeat_action->setStatusTip(tr("Enable or disable periodic measurements"));
    repeat_action->setCheckable(true);
    addSeparator();
    save_action = addAction(make_icon("mdi6.content-save-move"), tr("Show autosave settings"));
    save_action->setStatusTip(tr("Enable or disable autosaving of measurements"));
    save_action->setCheckable(true);
    addSeparator();
    run_action = addAction(make_icon("ph.play-fill"), tr("Start or stop a measurement"));
    run_action->setStatusTip(tr("Start a measurement."));
    run_action->setCheckable(true);
    addSeparator();
    progress_label = new QLabel(this);
    progress_label->setAccessibleDescription(tr("Measurement progress"));
    addWidget(progress_label);
    // toggled also fires when the state is set from code, so icon and tip follow without a click.
    connect(run_action, &QAction::toggled, this, &OptionsToolBar::_runStateChanged);
}

// Takes the stored theme colour, since this runs at each start and stop and not just when the
// theme changes.
void OptionsToolBar::_runStateChanged(bool running) {
    run_action->setIcon(make_icon(running ? "ph.stop-fill" : "ph.play-fill", icon_colour_));
    run_action->setStatusTip(running ? tr("Stop the measurement.") : tr("Start a measurement."));
}

void OptionsToolBar::setRunning(bool running) {
    {
        // Shows the state without sending toggled, so that nothing connected to the button takes
        // it for a click. The inner block ends the silence as soon as the state is set.
        const QSignalBlocker blocker(run_action);
        run_action->setChecked(running);
    }
    // The blocked signal did not reach this slot either, so it is called directly.
    _runStateChanged(running);
}

// A total of 0 clears the text. Otherwise 3, 20 and "5 min" give "Point 3 of 20, 5 min left" in
// the untranslated text.
void OptionsToolBar::setProgress(int done, int total, const QString& left) {
    const QString text =
        total > 0 ? tr("Point %1 of %2, %3 left").arg(done).arg(total).arg(left) : QString();
    progress_label->setText(text);
    show_accessible_text(progress_label, text);
}

// Reports the samples taken and the times, and names no total of points as setProgress does.
void OptionsToolBar::setTraceProgress(int samples, const LongTime& elapsed, const LongTime& left) {
    const QString text =
        tr("Sample %1, %2 run, %3 left").arg(samples).arg(elapsed.toString(), left.toString());
    progress_label->setText(text);
    show_accessible_text(progress_label, text);
}

// The run action is left out, so a measurement can still be stopped while the other choices are
// locked.
void OptionsToolBar::setEnabled(bool enable) {
    measurement_type_group->setEnabled(enable);
    save_action->setEnabled(enable);
    // Repeating needs both an enabled bar and a measurement that can be repeated. After
    // setPeriodicAvailable(false), enabling the bar leaves this button disabled.
    repeat_action->setEnabled(enable && periodic_available_);
}

void OptionsToolBar::setPeriodicAvailable(bool available) {
    periodic_available_ = available;
    // The group's state tells whether the bar is enabled, so the two setters give the same result
    // in either order.
    repeat_action->setEnabled(available && measurement_type_group->isEnabled());
}

void OptionsToolBar::enableFluoroscopy(bool enable) {
    // Set when the checked kind is among those being hidden. The switch waits until the loop is
    // done, when each action has its final visibility.
    bool leaving = false;
    for (const MeasurementKindInfo& kind : measurement_kinds()) {
        if (!kind.needs_fluorometer)
            continue;
        QAction* action = typeAction(kind.text);
        action->setVisible(enable);
        leaving = leaving || (!enable && action->isChecked());
    }
    // The table's first kind is the fallback. Checking it also unchecks the hidden one, as the
    // group is exclusive.
    if (leaving)
        setMeasurementType(measurement_kinds().first().text);
}

// Returns null for a text that no kind carries.
QAction* OptionsToolBar::typeAction(const QString& type) const {
    return type_actions_.value(type);
}

QAction* OptionsToolBar::typeAction(MeasurementKind kind) const {
    return typeAction(kind_info(kind).text);
}

// An unknown type leaves the selection alone. A hidden one is replaced by the table's first kind,
// so that kind should be one that needs no fluorometer.
void OptionsToolBar::setMeasurementType(const QString& type) {
    QAction* action = typeAction(type);
    if (!action)
        return;
    if (!action->isVisible())
        action = typeAction(measurement_kinds().first().text);
    // Sends toggled when the state changes, but not triggered, which is kept for the user's own
    // clicks.
    action->setChecked(true);
}

void OptionsToolBar::togglePeriodicMeasurement() {
    // setChecked would work on a disabled action too, so the test is what keeps repeating off when
    // it is not available.
    if (repeat_action->isEnabled())
        repeat_action->setChecked(!repeat_action->isChecked());
}

void OptionsToolBar::toggleAutoSave() {
    save_action->setChecked(!save_action->isChecked());
}

void OptionsToolBar::updateTheme() {
    // Stored because the run icon is made again at each later start and stop.
    icon_colour_ = default_icon_colour();
    for (const MeasurementKindInfo& kind : measurement_kinds())
        typeAction(kind.text)->setIcon(make_icon(kind.icon, icon_colour_));
    save_action->setIcon(make_icon("mdi6.content-save-move", icon_colour_));
    repeat_action->setIcon(make_icon("mdi6.repeat", icon_colour_));
    // Passing the current state makes the stop icon stay a stop icon when the theme changes during
    // a run.
    _runStateChanged(run_action->isChecked());
}

PeriodicMeasureToolBar::PeriodicMeasureToolBar(QWidget* parent) : QToolBar(parent) {
    setContextMenuPolicy(Qt::PreventContextMenu);
    setObjectName("Periodic bar");
    setWindowTitle(tr("Periodic Measurements"));
    addWidget(new ToolbarTitleLabel(tr("Periodic Measurements"), this));
    addSeparator();
    // Both time fields are built alike: a title, hours limited to PERIOD_MAX_HOURS, and an
    // accessible name without the colon.
    const auto addTime = [this](const QString& label, const QString& tip) {
        auto* title = new QLabel(label, this);
        auto* widget = new TimeWidget(this);
        widget->hour_spinbox->setMaximum(Defaults::PERIOD_MAX_HOURS);
        set_hover_tips(tip, title, widget);
        widget->setAccessibleName(QString(label).remove(':'));
        addWidget(title);
        addWidget(widget);
        addSeparator();
        return widget;
    };
    interval_widget =
        addTime(tr("Time interval:"),
                tr("Set the time interval between periodic measurements in seconds."));
    duration_widget = addTime(tr("Duration:"),
                              tr("Set the total duration for periodic measurements in seconds."));
}

// Reading first commits what is being typed, so a getter that is const for the bar can still
// change the value held by its child boxes. total_duration works the same way.
double PeriodicMeasureToolBar::time_interval() const {
    commit_spin_boxes(interval_widget);
    return interval_widget->getTimeInSeconds();
}

void PeriodicMeasureToolBar::set_time_interval(double seconds) {
    interval_widget->setTime(seconds);
}

double PeriodicMeasureToolBar::total_duration() const {
    commit_spin_boxes(duration_widget);
    return duration_widget->getTimeInSeconds();
}

void PeriodicMeasureToolBar::set_total_duration(double seconds) {
    duration_widget->setTime(seconds);
}

// Switches the two fields and leaves the bar itself enabled.
void PeriodicMeasureToolBar::setEnabled(bool enable) {
    interval_widget->setEnabled(enable);
    duration_widget->setEnabled(enable);
}

AutoSaveBar::AutoSaveBar(QWidget* parent)
    : QToolBar(parent), directory_line(new DirectoryLineEdit({}, this)) {
    setContextMenuPolicy(Qt::PreventContextMenu);
    setObjectName("Autosave bar");
    setWindowTitle(tr("Autosaving"));
    addWidget(new ToolbarTitleLabel(tr("Autosaving"), this));
    addSeparator();
    auto* title = new QLabel(tr("Save directory: "), this);
    set_hover_tips(tr("Set the directory to save measurement files to."), title, directory_line);
    directory_line->setAccessibleName(tr("Save directory"));
    addWidget(title);
    addWidget(directory_line);
    addSeparator();
    connect(directory_line->open, &QAction::triggered, this, &AutoSaveBar::_chooseDirectory);
}

// An empty line means that no directory is set and gives no value. Otherwise the text is returned
// as it stands in the line.
std::optional<QString> AutoSaveBar::save_directory() const {
    if (directory_line->text().isEmpty())
        return std::nullopt;
    return directory_line->text();
}

// An empty path is ignored and keeps the directory shown, so this method cannot clear the line.
void AutoSaveBar::set_save_directory(const QString& path) {
    if (!path.isEmpty())
        directory_line->setText(path);
}

void AutoSaveBar::setEnabled(bool enable) {
    directory_line->setEnabled(enable);
}

void AutoSaveBar::updateTheme() {
    directory_line->updateTheme();
}

void AutoSaveBar::_chooseDirectory() {
    // The dialog opens at the directory already set, or at the home directory when there is none.
    // Cancelling returns an empty string, which leaves the line unchanged.
    const QString start = save_directory().value_or(QDir::homePath());
    const QString chosen = QFileDialog::getExistingDirectory(this, tr("Save Plot Data"), start);
    if (!chosen.isEmpty())
        directory_line->setText(chosen);
}

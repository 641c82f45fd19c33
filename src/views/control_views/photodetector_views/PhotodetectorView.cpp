/*
 * Presents one photodetector: count displays, plot controls, and a plot that is created only when
 * it is first shown or asked for. Until then DataPlotWidget stores the series, grid state and
 * theme it is given, and _buildPlot applies them to the new plot; afterwards the same setters act
 * on it directly. The series is shared with its producer, so new data is announced through
 * seriesChanged and not passed again. The controls and dialogs only collect choices: clearing data
 * and writing files are left to the caller.
 */
#include "PhotodetectorView.h"

#include "util/Defaults.h"
#include "views/control_views/TitleLabel.h"

#include "TavrelPlotWidgets/InfiniteLine.h"
#include "TavrelPlotWidgets/PlotCurve.h"
#include "TavrelPlotWidgets/PlotView.h"
#include "TavrelPlotWidgets/SingleYPlot.h"
#include "TavrelWidgets/AutoSizeControlButton.h"
#include "TavrelWidgets/BoundedSpinBox.h"
#include "TavrelWidgets/CheckableControlButton.h"
#include "TavrelWidgets/IconProvider.h"
#include "TavrelWidgets/WidgetUtilities.h"

#include <QApplication>
#include <QColor>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QPalette>
#include <QPen>
#include <QVBoxLayout>

#include <utility>

namespace {

const QString CSV_SUFFIX = QStringLiteral(".csv");
const QString TXT_SUFFIX = QStringLiteral(".txt");

// Picks the icon from the current state and leaves that state alone, so a theme change does not
// look like a click.
void redraw_checkable(CheckableControlButton* button) {
    const bool checked = button->isChecked();
    button->setIcon(make_icon(checked ? button->true_icon() : button->false_icon()));
}

} // namespace

// A .csv or .txt ending in the path wins over the filter. Otherwise the filter decides: "scan"
// becomes "scan.txt" under a filter containing "*.txt" and "scan.csv" under another, and
// "scan.dat" becomes "scan.dat.csv". An empty path, meaning nothing was chosen, stays empty.
QString with_filter_suffix(const QString& path, const QString& selected_filter) {
    if (path.isEmpty() || path.endsWith(CSV_SUFFIX) || path.endsWith(TXT_SUFFIX))
        return path;
    return path + (selected_filter.contains("*.txt") ? TXT_SUFFIX : CSV_SUFFIX);
}

CountLCD::CountLCD(QWidget* parent) : OutputLCD("0", 9, parent) {}

DataDisplay::DataDisplay(QWidget* parent)
    : QGroupBox(parent), measure_lcd(new CountLCD(this)), max_lcd(new CountLCD(this)),
      min_lcd(new CountLCD(this)), cursor_lcd(new CountLCD(this)) {
    auto* layout = new QVBoxLayout(this);
    const std::pair<const char*, CountLCD*> rows[] = {{"Live Measurement", measure_lcd},
                                                      {"Maximum", max_lcd},
                                                      {"Minimum", min_lcd},
                                                      {"Cursor", cursor_lcd}};
    for (const auto& [caption, lcd] : rows) {
        auto* label = new ResultTitleLabel(tr(caption), this);
        // The label names the display; the display's own name is the count it shows.
        label->setBuddy(lcd);
        layout->addWidget(label);
        layout->addWidget(lcd);
    }
}

DataPlotWidget::DataPlotWidget(QWidget* parent) : QGroupBox(parent) {
    // The layout installs itself on this widget; _buildPlot reaches it through layout() to insert
    // the plot.
    new QVBoxLayout(this);
}

// Builds the plot before the base class handles the event, so the group box never appears without
// it.
void DataPlotWidget::showEvent(QShowEvent* event) {
    _buildPlot();
    QGroupBox::showEvent(event);
}

// Creates the plot once; signal_plot_ doubles as the flag that the plot, its curve and both lines
// exist. Later calls return at once, which lets the accessors and moveCrossHair call it freely.
void DataPlotWidget::_buildPlot() {
    if (signal_plot_)
        return;
    signal_plot_ = new SingleYPlot({.y_label = "Counts", .enable_menu = true}, this);
    layout()->addWidget(signal_plot_);
    data_curve_ = signal_plot_->main_view()->addCurve();
    h_line_ = signal_plot_->main_view()->addInfiniteLine(Qt::Horizontal, 0, QPen(), true);
    v_line_ = signal_plot_->main_view()->addInfiniteLine(Qt::Vertical, 0, QPen(), true);
    // The cross-hair stays hidden until moveCrossHair gives it a position.
    h_line_->setVisible(false);
    v_line_->setVisible(false);
    connect(signal_plot_, &SingleYPlot::coord_signal, this, &DataPlotWidget::cursor_signal);
    // From here the values stored before the build are applied: series, grid, then colours.
    if (series_)
        data_curve_->setSeries(series_);
    signal_plot_->showGrid(grid_shown_, grid_shown_);
    _applyColours();
}

// This and the next three accessors build the plot on demand, so they return a usable pointer even
// before the widget is shown. Calling one early gives up the delayed creation.
SingleYPlot* DataPlotWidget::signalPlot() {
    _buildPlot();
    return signal_plot_;
}

PlotCurve* DataPlotWidget::dataCurve() {
    _buildPlot();
    return data_curve_;
}

InfiniteLine* DataPlotWidget::hLine() {
    _buildPlot();
    return h_line_;
}

InfiniteLine* DataPlotWidget::vLine() {
    _buildPlot();
    return v_line_;
}

// Shares ownership of the series, so it stays alive while this widget holds it. Before the build
// it is only stored, and _buildPlot hands it to the curve.
void DataPlotWidget::setSeries(std::shared_ptr<const RollingSeries> series) {
    series_ = std::move(series);
    if (data_curve_)
        data_curve_->setSeries(series_);
}

// Can be skipped before the build, because the curve is given the series as it stands when it is
// created.
void DataPlotWidget::seriesChanged() {
    if (data_curve_)
        data_curve_->seriesChanged();
}

void DataPlotWidget::showGrid(bool shown) {
    grid_shown_ = shown;
    if (signal_plot_)
        signal_plot_->showGrid(shown, shown);
}

// Both lines are moved before they are shown, so they do not appear at their old place first.
void DataPlotWidget::moveCrossHair(double x, double y) {
    _buildPlot();
    v_line_->setPos(x);
    h_line_->setPos(y);
    v_line_->setVisible(true);
    h_line_->setVisible(true);
}

void DataPlotWidget::setPlotColours(const QString& theme) {
    theme_ = theme;
    if (signal_plot_)
        _applyColours();
}

// Needs the plot to exist. It reads the application's palette, so a new palette must be in place
// before setPlotColours is called. A theme other than "light", including an empty one, gets the
// dark colours.
void DataPlotWidget::_applyColours() {
    const QPalette palette = QApplication::palette();
    const bool light = theme_ == "light";
    const QColor axes = palette.color(light ? QPalette::Shadow : QPalette::BrightText);
    signal_plot_->setAxisColour(axes, 1);
    signal_plot_->setPlotBackground(palette.color(light ? QPalette::Light : QPalette::Dark));
    signal_plot_->setViewBorder(axes, 2);
    const QString key = light ? "light" : "dark";
    data_curve_->setPen(QPen(QColor(Defaults::PD_LINE_COLOUR.value(key)), 3));
    const QPen cross(QColor(Defaults::PD_CROSS_COLOUR.value(key)), 2);
    h_line_->setPen(cross);
    v_line_->setPen(cross);
}

PlotControlWidget::PlotControlWidget(QWidget* parent)
    : QGroupBox(parent), data_points_label(new QLabel(tr("Data Points:"), this)),
      data_points_box(new BoundedSpinBox(this)),
      play_pause_button(new CheckableControlButton("ph.play-fill", "ph.stop-fill", this)),
      auto_baseline_button(new AutoSizeControlButton(make_icon("ph.arrows-out-line-vertical-bold"),
                                                     {}, 50, 50, this)),
      temp_compensation_button(
          new CheckableControlButton("mdi6.thermometer", "mdi6.thermometer-off", this)),
      grid_button(new CheckableControlButton("mdi6.grid", "mdi6.grid-off", this)),
      save_button(new AutoSizeControlButton(make_icon("mdi6.content-save"), {}, 50, 50, this)),
      clear_button(new AutoSizeControlButton(make_icon("mdi6.delete-forever"), {}, 50, 50, this)) {
    data_points_box->setRange(10, 99999);
    data_points_box->setValue(1000);
    // Without this, typing 5000 would also report 50 and 500 on the way, since both lie within the
    // range.
    data_points_box->setKeyboardTracking(false);
    data_points_label->setBuddy(data_points_box);
    temp_compensation_button->setChecked(true);
    grid_button->setChecked(true);

    set_hover_tips(tr("Set the number of data points to display in the plots."), data_points_label,
                   data_points_box);
    set_hover_tips(START_TIP, play_pause_button);
    set_hover_tips(tr("Automatically set the baseline to zero the reading."), auto_baseline_button);
    set_hover_tips(tr("Toggle temperature compensation of the photodetector."),
                   temp_compensation_button);
    set_hover_tips(tr("Toggle the grid on the plot."), grid_button);
    set_hover_tips(tr("Save data displayed in the plots to file."), save_button);
    set_hover_tips(tr("Clear the data from the plots."), clear_button);
    // The buttons carry icons without text, so their tool tips serve as accessible names. These
    // are copies: a tip changed later leaves the name as it was.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             data_points_box, play_pause_button, auto_baseline_button, temp_compensation_button,
             grid_button, save_button, clear_button})
        widget->setAccessibleName(widget->toolTip());

    auto* layout = new QGridLayout(this);
    layout->addWidget(data_points_label, 0, 0);
    layout->addWidget(data_points_box, 0, 1);
    layout->setColumnStretch(1, 1);
    auto* buttons = new QGridLayout();
    buttons->addWidget(play_pause_button, 0, 0);
    buttons->addWidget(auto_baseline_button, 0, 1);
    buttons->addWidget(temp_compensation_button, 0, 2);
    buttons->addWidget(grid_button, 1, 0);
    buttons->addWidget(save_button, 1, 1);
    buttons->addWidget(clear_button, 1, 2);
    layout->addLayout(buttons, 1, 0, 1, 2);
}

// The plain buttons get the same icon drawn anew, while the checkable ones go through
// redraw_checkable, which picks the icon for their state.
void PlotControlWidget::updateTheme() {
    save_button->setIcon(make_icon("mdi6.content-save"));
    auto_baseline_button->setIcon(make_icon("ph.arrows-out-line-vertical-bold"));
    clear_button->setIcon(make_icon("mdi6.delete-forever"));
    for (CheckableControlButton* button :
         {play_pause_button, temp_compensation_button, grid_button})
        redraw_checkable(button);
}

// Only asks; the caller does the clearing. Anything but Yes returns false, and No is the default
// button, so pressing Enter or closing the box keeps the data.
bool PlotControlWidget::showConfirmDeleteDialog() {
    return QMessageBox::question(
               this, tr("Clear Data"), tr("Are you sure you want to clear the data?"),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

// Returns the path to write to, or an empty string if the user cancels or declines to replace a
// file. Nothing is written here.
QString PlotControlWidget::showSaveDialog(const QString& start_dir) {
    QFileDialog dialog(this, tr("Save Plot Data"), start_dir, SAVE_FILTERS);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    const QString path = with_filter_suffix(chosen, dialog.selectedNameFilter());
    // The dialog asked about the name as typed; the suffix added here may name another file.
    const QFileInfo added(path);
    // If "scan" was typed and became "scan.csv", the dialog never checked that second name, so it
    // is checked here. exists() follows links and is false for a link whose target is gone;
    // isSymLink() covers that case. An unchanged path is not asked about twice.
    if (path != chosen && (added.exists() || added.isSymLink()) &&
        QMessageBox::question(
            this, tr("Save Plot Data"),
            tr("%1 already exists.\nDo you want to replace it?").arg(added.fileName()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return {};
    return path;
}

PhotodetectorWidget::PhotodetectorWidget(int device_no, QWidget* parent)
    : QGroupBox(parent),
      title_label(
          new TitleLabel(tr("%1 Detector").arg(device_no == 1 ? "Absorption" : "Emission"), this)),
      data_display(new DataDisplay(this)), plot_control(new PlotControlWidget(this)),
      plot_widget(new DataPlotWidget(this)) {
    auto* layout = new QGridLayout(this);
    layout->addWidget(title_label, 0, 0);
    layout->addWidget(data_display, 1, 0);
    layout->addWidget(plot_control, 2, 0);
    // The plot spans all three rows of the second column, which takes the spare width, while spare
    // height goes to the count displays in row 1.
    layout->addWidget(plot_widget, 0, 1, 3, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);
    setAccessibleName(title_label->text());
    resize(sizeHint());
}

// The colours reach the plot at once if it exists; otherwise the theme is stored until it is
// built.
void PhotodetectorWidget::updateTheme(const QString& theme) {
    plot_control->updateTheme();
    plot_widget->setPlotColours(theme);
}

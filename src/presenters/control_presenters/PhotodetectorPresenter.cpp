#include "PhotodetectorPresenter.h"

#include "views/control_views/photodetector_views/PhotodetectorView.h"

#include "TavrelFileFunctions/TavrelFileFunctions.h"
#include "TavrelPlotWidgets/InfiniteLine.h"
#include "TavrelPlotWidgets/PlotCurve.h"
#include "TavrelPlotWidgets/RateLimiter.h"
#include "TavrelPlotWidgets/RollingSeries.h"
#include "TavrelPlotWidgets/SingleYPlot.h"
#include "TavrelWidgets/BoundedSpinBox.h"
#include "TavrelWidgets/CheckableControlButton.h"
#include "TavrelWidgets/WidgetUtilities.h"
#include "models/SavedFilesRecorder.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace {
// Counts reach the curve at most this often; the plot itself draws at the screen's rate.
constexpr double PLOT_UPDATES_PER_SECOND = 60;
} // namespace

PhotodetectorPresenter::PhotodetectorPresenter(PhotodetectorWidget* view, QObject* parent)
    : QObject(parent), last_dir_(QDir::homePath()),
      plotted_(std::make_shared<RollingSeries>(static_cast<std::size_t>(data_length_))),
      plot_limiter_(new RateLimiter(
          PLOT_UPDATES_PER_SECOND, [this] { _redrawPlot(); }, this)),
      recorder_(new SavedFilesRecorder(this)),
      logger_(get_logger("src.presenters.control_presenters.PhotodetectorPresenter")) {
    connect(recorder_, &SavedFilesRecorder::failed_signal, this,
            &PhotodetectorPresenter::_notLogged);
    if (view)
        attachView(view);
}

void PhotodetectorPresenter::attachView(PhotodetectorWidget* panel) {
    view = panel;
    plot_view = panel->plot_widget;
    control_view = panel->plot_control;
    data_view = panel->data_display;
    plot_view->setSeries(plotted_);
    _showGrid(control_view->grid_button->isChecked());
    _connectView();
    shown_max_.reset(); // a new panel shows nothing yet
    shown_min_.reset();
    _showReadouts();
    if (temp_comp_) {
        const QSignalBlocker blocker(control_view->temp_compensation_button);
        control_view->temp_compensation_button->setChecked(*temp_comp_);
    }
}

// The extremes change far less often than the newest count: their read-outs are repainted only
// when they do.
void PhotodetectorPresenter::_showReadouts() {
    if (!data_view)
        return;
    data_view->measure_lcd->display(last_count_);
    if (shown_max_ != max_count_) {
        shown_max_ = max_count_;
        data_view->max_lcd->display(max_count_ == MAX_SENTINEL ? 0 : max_count_);
    }
    if (shown_min_ != min_count_) {
        shown_min_ = min_count_;
        data_view->min_lcd->display(min_count_ == MIN_SENTINEL ? 0 : min_count_);
    }
}

void PhotodetectorPresenter::_connectView() {
    connect(control_view->auto_baseline_button, &QToolButton::clicked, this,
            &PhotodetectorPresenter::auto_baseline_signal);
    connect(control_view->clear_button, &QToolButton::clicked, this,
            &PhotodetectorPresenter::clearData);
    connect(control_view->data_points_box, &QSpinBox::editingFinished, this,
            &PhotodetectorPresenter::_changeBufferLength);
    connect(control_view->grid_button, &QToolButton::toggled, this,
            &PhotodetectorPresenter::_showGrid);
    // The buttons act on their state, so that assistive technology's "Toggle" (which does not
    // click) does what a click does; where the program sets a state it blocks these signals.
    connect(control_view->play_pause_button, &QToolButton::toggled, this,
            &PhotodetectorPresenter::_readToggled);
    connect(control_view->save_button, &QToolButton::clicked, this,
            &PhotodetectorPresenter::saveData);
    connect(control_view->temp_compensation_button, &QToolButton::toggled, this,
            &PhotodetectorPresenter::temp_comp_signal);
    connect(plot_view, &DataPlotWidget::cursor_signal, this,
            &PhotodetectorPresenter::newCursorPosition);
}

void PhotodetectorPresenter::set_last_dir(const QString& directory) {
    last_dir_ = QDir::cleanPath(directory);
}

void PhotodetectorPresenter::receiveData(int count) {
    signal_data_.append(count);
    if (plotted_->capacity() != signal_data_.capacity())
        plotted_->setCapacity(signal_data_.capacity());
    plotted_->append(count);
    last_count_ = count;
    max_count_ = *signal_data_.maximum();
    min_count_ = *signal_data_.minimum();
    // Thousands of counts a second arrive; a read-out repainted for each would cost the GUI
    // thread more than the frame that shows only the last of them.
    plot_stale_ = true;
    plot_limiter_->trigger();
}

void PhotodetectorPresenter::_redrawPlot() {
    if (!plot_stale_ || !plot_view)
        return;
    plot_stale_ = false;
    _showReadouts();
    plot_view->seriesChanged();
}

void PhotodetectorPresenter::flushPlot() {
    _redrawPlot();
}

void PhotodetectorPresenter::resetDisplay(bool new_device, bool temp_comp) {
    signal_data_.clear();
    plotted_->clear();
    plot_stale_ = false;
    max_count_ = MAX_SENTINEL;
    min_count_ = MIN_SENTINEL;
    last_count_ = 0;
    if (new_device)
        temp_comp_ = temp_comp;
    if (!view)
        return;
    plot_view->seriesChanged();
    _showReadouts();
    if (new_device) {
        uncheckReadingButton();
        // The instrument's own setting, shown; nothing is sent back to it.
        const QSignalBlocker blocker(control_view->temp_compensation_button);
        control_view->temp_compensation_button->setChecked(temp_comp);
    }
}

void PhotodetectorPresenter::uncheckReadingButton() {
    // Reading has stopped already (or never started): the button shows it, and tells no one.
    // Its icon follows; its tips follow the user's changes only.
    if (!control_view)
        return;
    const QSignalBlocker blocker(control_view->play_pause_button);
    control_view->play_pause_button->setChecked(false);
}

void PhotodetectorPresenter::pauseReading() {
    uncheckReadingButton();
}

void PhotodetectorPresenter::_readToggled(bool read) {
    set_hover_tips(read ? PlotControlWidget::STOP_TIP : PlotControlWidget::START_TIP,
                   control_view->play_pause_button);
    emit read_toggle_signal(read);
}

void PhotodetectorPresenter::_changeBufferLength() {
    data_length_ = control_view->data_points_box->value();
    signal_data_.setCapacity(static_cast<std::size_t>(data_length_));
}

void PhotodetectorPresenter::_showGrid(bool shown) {
    plot_view->showGrid(shown);
}

void PhotodetectorPresenter::newCursorPosition(const QList<double>& coordinates) {
    if (coordinates.size() < 2)
        return;
    double x = coordinates[0];
    double y = coordinates[1];
    const double truncated = std::trunc(x);
    const auto held = static_cast<double>(signal_data_.size());
    if (held > 0 && truncated > 0 && truncated < held) {
        const auto k = static_cast<std::size_t>(truncated);
        y = signal_data_.at(k);
        x = truncated + 1;
    }
    plot_view->moveCrossHair(x, y);
    // The readout holds nine digits; a cursor far off the data shows its bound.
    const double shown = std::isfinite(y) ? std::clamp(std::trunc(y), -99999999.0, 999999999.0) : 0;
    data_view->cursor_lcd->display(QString::number(static_cast<qint64>(shown)));
}

void PhotodetectorPresenter::clearData() {
    if (signal_data_.empty() || !control_view)
        return;
    if (control_view->showConfirmDeleteDialog())
        resetDisplay();
}

void PhotodetectorPresenter::saveData() {
    if (signal_data_.empty() || !control_view)
        return;
    const QString path = control_view->showSaveDialog(last_dir_);
    if (path.isEmpty())
        return;
    set_last_dir(QFileInfo(path).absolutePath());
    DataList rows;
    rows.reserve(static_cast<qsizetype>(signal_data_.size()));
    for (std::size_t i = 0; i < signal_data_.size(); ++i)
        rows.append(CellList{signal_data_.at(i)});
    try {
        // The save dialog has asked before an existing file is replaced.
        save_to_file(rows, path, ExistingFile::Replace);
    } catch (const FileError&) {
        log_traceback(logger_, ErrorInfo::current());
        const QString message = tr("Error saving data to %1").arg(path);
        emit message_signal(message);
        emit save_failed_signal(message);
        return;
    }
    recorder_->record(path, instrument_, std::nullopt);
    emit message_signal(tr("Data saved to %1").arg(path));
}

void PhotodetectorPresenter::_notLogged(const QString& path, const QString& reason) {
    const QString message = tr(NOT_LOGGED).arg(path, reason);
    emit message_signal(message);
    emit save_failed_signal(message);
}

void PhotodetectorPresenter::setInstrument(
    const std::optional<TavrelFluorometerDetails>& instrument) {
    instrument_ = instrument;
}

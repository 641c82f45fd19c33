/*
 * Assembles the panels into one window and keeps them in the same theme. The toolbar action calls
 * setTheme(), which recolours the application and then lets _updateTheme() pass the theme on to
 * the panels; the constructor runs only that second step. Both plots report coordinates to one
 * slot, which writes them to a label in the status bar.
 */
#include "GalleryWindow.h"

#include "GalleryButtons.h"
#include "GalleryDialogs.h"
#include "GalleryFields.h"
#include "GalleryLayout.h"
#include "GalleryPlots.h"
#include "GalleryReadouts.h"

#include "TavrelPlotWidgets/DoubleYPlot.h"
#include "TavrelWidgets/DefaultIcons.h"
#include "TavrelWidgets/IconProvider.h"
#include "TavrelWidgets/LongTime.h"
#include "TavrelWidgets/StatusBarSeparator.h"
#include "TavrelWidgets/Themes.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

// A QApplication must exist before this call, since the cast result is dereferenced. Any name
// other than LIGHT_THEME selects the dark theme.
void apply_theme(const QString& theme) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (theme == LIGHT_THEME)
        apply_light_theme(*app);
    else
        apply_dark_theme(*app);
}

GalleryWindow::GalleryWindow(const QString& theme, QWidget* parent)
    : QMainWindow(parent), theme_(theme), buttons_(new GalleryButtons(this)),
      fields_(new GalleryFields(this)), measurement_plot_(new GalleryMeasurementPlot(this)),
      detector_plot_(new GalleryDetectorPlot(this)), page_(new QWidget(this)),
      cursor_label_(new QLabel(this)) {
    setWindowTitle(tr("Lumivane Widget Gallery"));
    setWindowIcon(QIcon(":/tavrel-icon"));

    auto* toolbar = addToolBar(tr("Theme"));
    toolbar->setMovable(false);
    toolbar->setIconSize(QSize(24, 24));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    theme_action_ = toolbar->addAction(tr("Switch Theme"));
    theme_action_->setStatusTip(tr("Switch between the dark and the light theme."));
    theme_action_->setToolTip(theme_action_->statusTip());
    // The current theme is read at each click, so the action toggles: dark becomes light, and
    // anything else becomes dark.
    connect(theme_action_, &QAction::triggered, this,
            [this] { setTheme(theme_ == DARK_THEME ? LIGHT_THEME : DARK_THEME); });

    auto* controls = new QVBoxLayout;
    controls->setSpacing(gallery_layout::GROUP_SPACING);
    controls->addWidget(buttons_);
    controls->addWidget(fields_);
    controls->addWidget(new GalleryReadouts(this));
    controls->addWidget(new GalleryDialogs(this));
    // The stretch takes the spare height, which keeps the groups together at the top.
    controls->addStretch();

    auto* plots = new QVBoxLayout;
    plots->setSpacing(gallery_layout::GROUP_SPACING);
    // The factors share the height 3 to 2: 900 pixels would give about 540 to the measurement plot
    // and 360 to the detector plot.
    plots->addWidget(measurement_plot_, 3);
    plots->addWidget(detector_plot_, 2);

    auto* central = page_;
    // The style sheet in _updateTheme() selects the page by this name, so that the background
    // applies to the page and not to the widgets on it.
    central->setObjectName("galleryPage");
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(gallery_layout::GROUP_SPACING, gallery_layout::GROUP_SPACING,
                               gallery_layout::GROUP_SPACING, gallery_layout::GROUP_SPACING);
    layout->setSpacing(gallery_layout::GROUP_SPACING);
    // With factors 0 and 1, extra width goes to the plots and the controls keep their preferred
    // width.
    layout->addLayout(controls, 0);
    layout->addLayout(plots, 1);
    setCentralWidget(central);

    // The status bar of a running periodic scan: times between separators.
    statusBar()->showMessage(tr("Ready"));
    // The minimum width reserves room, so that short and long coordinates do not shift the widgets
    // beside the label.
    cursor_label_->setMinimumWidth(260);
    const auto addPermanent = [this](QWidget* widget) {
        statusBar()->addPermanentWidget(new StatusBarSeparator(this));
        statusBar()->addPermanentWidget(widget);
    };
    addPermanent(cursor_label_);
    // The sample times add up to one hour: 754 s is 12 min 34 s and 2846 s is 47 min 26 s.
    addPermanent(new QLabel(tr("Elapsed: %1").arg(LongTime::fromSeconds(754).toString()), this));
    addPermanent(new QLabel(tr("Remaining: %1").arg(LongTime::fromSeconds(2846).toString()), this));
    // The empty list shows a dash until a plot reports a position.
    _showCoordinates({});
    // The signal belongs to SingleYPlot, which DoubleYPlot extends, so one slot serves both plots
    // and the label shows whichever reported last.
    connect(measurement_plot_->plot(), &SingleYPlot::coord_signal, this,
            &GalleryWindow::_showCoordinates);
    connect(detector_plot_->plot(), &SingleYPlot::coord_signal, this,
            &GalleryWindow::_showCoordinates);

    // The plots gave themselves dark colours when constructed; this call brings them to `theme_`.
    // It uses the action and the panels, so it comes after all of them exist.
    _updateTheme();
    resize(1600, 1000);
}

// The order matters: _updateTheme() reads `theme_`, and the icons it rebuilds depend on the
// palette that apply_theme() has just set.
void GalleryWindow::setTheme(const QString& theme) {
    theme_ = theme;
    apply_theme(theme);
    _updateTheme();
}

void GalleryWindow::_updateTheme() {
    // The panels stand on the page as they do on the program's measurement tab.
    page_->setStyleSheet(QString("#galleryPage { background-color: palette(%1); }")
                             .arg(theme_ == LIGHT_THEME ? "base" : "dark"));
    theme_action_->setIcon(make_icon(default_icons::THEME_ICON));
    buttons_->updateTheme(theme_);
    fields_->updateTheme();
    measurement_plot_->updateTheme(theme_);
    detector_plot_->updateTheme(theme_);
}

void GalleryWindow::replotAll() {
    // The search is recursive and also finds subclasses, so it covers the DoubleYPlot and would
    // include a plot added to the window later.
    for (SingleYPlot* plot : findChildren<SingleYPlot*>())
        plot->replotNow();
}

void GalleryWindow::_showCoordinates(const QList<double>& coordinates) {
    // Values keep six significant digits: 512.3456 becomes 512.346, and 1234567 becomes
    // 1.23457e+06.
    QStringList values;
    for (const double value : coordinates)
        values.append(QString::number(value, 'g', 6));
    cursor_label_->setText(tr("Cursor: %1").arg(values.isEmpty() ? "–" : values.join(", ")));
}

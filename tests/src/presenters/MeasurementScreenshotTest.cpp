// Pictures of the measurement tab in both themes, for looking at: runs only when
// LUMIVANE_SCREENSHOT_DIR names a folder (best under Xvfb, QT_QPA_PLATFORM=xcb).
#include "support/MeasurementTestSupport.h"

#include "TavrelWidgets/ProgramFonts.h"
#include "TavrelWidgets/Themes.h"
#include "presenters/MeasurementPresenter.h"
#include "presenters/measurement_presenters/MeasurePlotPresenter.h"
#include "presenters/measurement_presenters/MeasurementListPresenter.h"
#include "views/measurement_views/MeasurementListView.h"
#include "views/measurement_views/MeasurementTab.h"

#include "TavrelPlotWidgets/DoubleYPlot.h"
#include "views/measurement_views/MeasurePlotView.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds a Gaussian curve on a flat background of 2000, one sample per step of wavelength, 301 in
// all from 400 to 700 with both ends included. With centre 520 and height 30000 the count is 32000
// at 520 and, 40 further on, 2000 + 30000/e, cut to 13036 by the integer cast.
SpectrumPtr peak(const QString& type, int index, double centre, double height, bool reference,
                 const QString& colour) {
    QList<qint64> counts;
    for (double wavelength = 400; wavelength <= 700; wavelength += 1)
        counts << qint64(2000 + height * std::exp(-std::pow((wavelength - centre) / 40, 2)));
    SpectrumPtr spectrum = makeSpectrum(type, index, 400, 700, reference, counts);
    spectrum->colour = colour;
    spectrum->notes = "Cuvette 2, 21 °C";
    return spectrum;
}

} // namespace

TEST(MeasurementScreenshot, TabWithSpectraInBothThemes) {
    const QString folder = qEnvironmentVariable("LUMIVANE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "LUMIVANE_SCREENSHOT_DIR not set";
    load_program_fonts(); // the program's own text font, as it starts with
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    for (const QString& theme : {DARK_THEME, LIGHT_THEME}) {
        // The application's theme is set before the tab is built; updateTheme further down passes
        // the same theme to the presenters separately.
        theme == DARK_THEME ? apply_dark_theme(*app) : apply_light_theme(*app);
        // Declared ahead of the tab and the presenter, which holds pointers to both, so in each
        // round the presenter is destroyed first and the pool last.
        QThreadPool pool;
        MeasurementTab tab;
        MeasurementPresenter handler(&tab, &pool);
        handler.readTabConfig();
        handler.updateTheme(theme);
        handler.setMeasurementType("Fluorescence Emission");
        const QList<SpectrumPtr> spectra = {
            peak("Fluorescence Emission", 1, 520, 30000, false, "#2f7ed8"),
            peak("Fluorescence Emission", 2, 528, 26000, false, "#c0392b"),
            peak("Fluorescence Emission", 3, 600, 15000, false, "#27ae60"),
        };
        // The plot and the list are fed separately, so a spectrum given to one presenter alone
        // would be missing from the other half of the picture.
        for (const SpectrumPtr& spectrum : spectra) {
            handler.plotPresenter()->measurementFinished(spectrum);
            handler.listPresenter()->newSpectrum(spectrum);
        }
        handler.measurementTypeChanged("Fluorescence Emission");
        // Peak labels on every curve: the first two close enough to need moving apart.
        for (int index = 1; index <= 3; ++index) {
            // findPeaks takes no index, so the selection made here decides which spectrum it
            // searches.
            handler.listPresenter()->setSelected(index);
            PeakSearch search;
            // Far below the lowest curve's height of 15000, so the single maximum of each curve
            // stands out enough to be found.
            search.prominence = 1000;
            handler.listPresenter()->findPeaks(search);
        }
        handler.listPresenter()->setSelected(2);
        tab.list_view->tab_view->setCurrentIndex(0);
        tab.resize(1600, 900);
        tab.show();
        // Grabbing waits until the window system has really shown the tab; if that times out, the
        // test stops here instead of saving a useless picture.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
        QCoreApplication::processEvents();
        // Draws the plot at once, after the pending layout events, so the grab does not depend on
        // a replot that is still queued.
        tab.plot_view->main_plot->replotNow();
        // save() returns false when the folder does not exist, so a mistyped folder fails the
        // test.
        ASSERT_TRUE(tab.grab().save(QDir(folder).filePath("measurement-" + theme + ".png")));
        tab.list_view->tab_view->setCurrentIndex(1);
        QCoreApplication::processEvents();
        ASSERT_TRUE(tab.grab().save(QDir(folder).filePath("measurement-" + theme + "-data.png")));

        // The cursor readout with long values, wide and at the narrowest the tab can be.
        tab.wavelength_value->setText("-1234.5");
        tab.measured_value->setText("-6.913e+05");
        tab.count_value->setText(" 6.913e+05");
        // The minimum width is read once, after the long texts are in place, so it takes in the
        // room they need.
        for (const int width : {1600, tab.minimumSizeHint().width()}) {
            tab.resize(width, 900);
            QCoreApplication::processEvents();
            ASSERT_TRUE(tab.grab().save(QDir(folder).filePath(
                QString("measurement-%1-readout-%2.png").arg(theme).arg(width))));
        }
    }
}

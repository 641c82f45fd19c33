// Kinetics traces through the whole main window, as a user takes them, against a simulated
// instrument holding a sample that fades at a known first-order rate.
#include "MainWindow.h"
#include "TavrelPlotWidgets/DoubleYPlot.h"
#include "TavrelPlotWidgets/PlotCanvas.h"
#include "TavrelPlotWidgets/PlotCurve.h"
#include "TavrelPlotWidgets/PlotView.h"
#include "TavrelPlotWidgets/RangeLines.h"
#include "TavrelPlotWidgets/RollingSeries.h"
#include "TavrelWidgets/BoundedSpinBox.h"
#include "TavrelWidgets/ProgramFonts.h"
#include "TavrelWidgets/TimeWidget.h"
#include "models/KineticsMeasurement.h"
#include "models/MeasurementList.h"
#include "models/SavedScanFile.h"
#include "models/settings/SettingsStore.h"
#include "presenters/ControlPresenter.h"
#include "presenters/MeasurementPresenter.h"
#include "presenters/measurement_presenters/MeasurePlotPresenter.h"
#include "presenters/measurement_presenters/MeasurementListPresenter.h"
#include "presenters/measurement_presenters/ScanRunPresenter.h"
#include "simulator/InstrumentSimulator.h"
#include "views/MainView.h"
#include "views/MenuBarView.h"
#include "views/ToolBarView.h"
#include "views/WavelengthSpinBox.h"
#include "views/measurement_views/CursorReadout.h"
#include "views/measurement_views/MeasurePlotView.h"
#include "views/measurement_views/MeasurementListView.h"
#include "views/measurement_views/MeasurementTab.h"
#include "views/measurement_views/MeasurementToolBars.h"

#include "support/AccessibilityWalk.h"
#include "support/GuiTestSupport.h"
#include "support/MainWindowFixture.h"
#include "support/MeasurementTestSupport.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <qcustomplot.h>

#include <gtest/gtest.h>

using namespace test_support;

namespace {

// Fast enough that a few seconds of simulated time show a clear fall.
constexpr double DYE_FADING_RATE = 0.5; // per s

class MainWindowKinetics : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(startConnected(5));
    }

    QLabel* progress() const { return tab()->options_bar->progress_label; }
    PlotCurve* liveCurve() const { return tab()->plot_view->current_data_curve; }
    // The samples the live curve shows (a trace's are drawn from a series).
    std::size_t liveSamples() const {
        const auto& series = liveCurve()->series();
        return series ? series->size() : static_cast<std::size_t>(liveCurve()->size());
    }

    // The trace's bar from the Measurement menu, sampling every `interval` s until stopped.
    MeasurementToolBar* chooseTrace(double wavelength, double interval) {
        window->menu_bar_view->typeAction(MeasurementKind::AbsorbanceKinetics)->trigger();
        MeasurementToolBar* bar = presenter()->currentBar();
        bar->start_wavelength->setValue(wavelength);
        bar->sample_interval->setValue(interval);
        bar->until_stopped->setChecked(true);
        return bar;
    }
    // Answers the blank question with the clear cuvette in the holder, then puts the fading dye
    // in before answering the sample question, as the user does between the two.
    void answerBlankThenSample(ModalAnswerer& answerer) {
        answerer.answerNext(accept_box);
        answerer.answerNext([this](QWidget* box) {
            instrument->setSample(sim::SimulatedSample::fadingDye(DYE_FADING_RATE));
            accept_box(box);
        });
    }
    // The periodic entry of the Measurement menu as assistive technology finds it.
    QAccessibleInterface* periodicMenuItem() const {
        QAccessibleInterface* menu = accessible(window->menu_bar_view->measurement_menu);
        for (int i = 0; i < menu->childCount(); ++i)
            if (menu->child(i)->text(QAccessible::Name) ==
                window->menu_bar_view->repeat_action->text())
                return menu->child(i);
        return nullptr;
    }
    // Whether the periodic toggle is usable: the toolbar's, the menu's and their accessible states
    // agree, or the text says where they do not.
    QString periodicState() const {
        QAction* bar_action = tab()->options_bar->repeat_action;
        QAction* menu_action = window->menu_bar_view->repeat_action;
        const bool button_disabled =
            accessible(tab()->options_bar->widgetForAction(bar_action))->state().disabled;
        QAccessibleInterface* item = periodicMenuItem();
        const bool item_disabled = item && item->state().disabled;
        const QString states = QString("bar %1, menu %2, button %3, item %4")
                                   .arg(bar_action->isEnabled())
                                   .arg(menu_action->isEnabled())
                                   .arg(!button_disabled)
                                   .arg(!item_disabled);
        if (states == "bar 1, menu 1, button 1, item 1")
            return "enabled";
        if (states == "bar 0, menu 0, button 0, item 0")
            return "disabled";
        return states;
    }
    // Takes a trace at 500 nm against its blank until `samples` are in, then stops it.
    SpectrumPtr takeTrace(int samples) {
        const qsizetype before = spectra().size();
        chooseTrace(500, 0.05);
        ModalAnswerer answerer;
        answerBlankThenSample(answerer);
        tab()->options_bar->run_action->trigger();
        if (!waitUntil([&] { return liveSamples() >= static_cast<std::size_t>(samples); },
                       std::chrono::seconds(60)))
            return nullptr;
        tab()->options_bar->run_action->trigger(); // stop
        return listed(before + 1) ? spectra().last() : nullptr;
    }
    // Takes an absorbance spectrum from 495 to 505 nm (with its reference).
    SpectrumPtr takeSpectrum() {
        const qsizetype before = spectra().size();
        window->menu_bar_view->typeAction(MeasurementKind::Absorbance)->trigger();
        presenter()->currentBar()->start_wavelength->setValue(495);
        presenter()->currentBar()->end_wavelength->setValue(505);
        ModalAnswerer answerer(accept_box);
        tab()->options_bar->run_action->trigger();
        return listed(before + 1) ? spectra().last() : nullptr;
    }
    void setChecked(const SpectrumPtr& spectrum, bool checked) {
        list()->list_model->setData(
            list()->list_model->index(static_cast<int>(spectra().indexOf(spectrum))),
            checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
    // Clicks the spectrum's entry in the list, as the user does (the window must be shown).
    void clickEntry(const SpectrumPtr& spectrum) {
        MeasurementListView* view = tab()->list_view->list_view;
        const QModelIndex index =
            list()->list_model->index(static_cast<int>(spectra().indexOf(spectrum)));
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }
    bool drawn(const SpectrumPtr& spectrum) const {
        return tab()->plot_view->curveOf(presenter()->plotPresenter()->itemOf(spectrum)) != nullptr;
    }
    QString bottomTitle() const { return tab()->plot_view->main_plot->axisTitle(PlotAxis::Bottom); }
    std::pair<double, double> xRange() const {
        const QCPRange range = tab()->plot_view->main_plot->axis(PlotAxis::Bottom)->range();
        return {range.lower, range.upper};
    }
    // The note on the plot, "" when hidden; its accessible text must be the same.
    QString note() const {
        QLabel* label = tab()->plot_view->waiting_note;
        const QString name = accessible(label)->text(QAccessible::Name);
        if (label->isHidden())
            return name.isEmpty() ? QString() : "<hidden, named " + name + ">";
        return name == label->text() ? label->text() : "<named " + name + ">";
    }
    // The live trace's first and newest sample times.
    std::pair<double, double> liveSpan() const {
        const auto& series = liveCurve()->series();
        if (!series || series->empty())
            return {-1, -1};
        return {series->x(0), series->x(series->size() - 1)};
    }
    // Where the window's widget lies, in the window's coordinates.
    QRect inWindow(const QWidget* widget) const {
        return {widget->mapTo(window.get(), QPoint(0, 0)), widget->size()};
    }
    bool listed(qsizetype count) const {
        return waitUntil([&] { return spectra().size() == count && !presenter()->isRunning(); },
                         std::chrono::seconds(60));
    }
};

} // namespace

// A reference spectrum, then a trace against a blank read at its start: the trace's bar offers the
// spectrum as its blank, the live trace grows against time with its progress shown and accessible,
// Stop keeps every sample, and the trace is listed beside the spectrum, saved and opened again.
TEST_F(MainWindowKinetics, ATraceIsTakenStoppedListedWithSpectraSavedAndReopened) {
    window->menu_bar_view->typeAction(MeasurementKind::Absorbance)->trigger();
    MeasurementToolBar* scan_bar = presenter()->currentBar();
    scan_bar->start_wavelength->setValue(495);
    scan_bar->end_wavelength->setValue(505);
    {
        ModalAnswerer unexpected(accept_box);
        tab()->options_bar->run_action->trigger();
        ASSERT_TRUE(listed(1));
        EXPECT_EQ(unexpected.texts, QStringList());
    }
    const SpectrumPtr reference = spectra().first();
    ASSERT_TRUE(reference->is_reference);

    MeasurementToolBar* bar = chooseTrace(500, 0.05);
    ASSERT_EQ(bar, tab()->getMeasurementBar(MeasurementKind::AbsorbanceKinetics));
    EXPECT_EQ(bar->end_wavelength, nullptr);
    EXPECT_FALSE(bar->trace_duration->isEnabled()); // until stopped
    // The absorbance reference spectrum can give the trace its blank at 500 nm.
    EXPECT_GE(bar->reference_box->findData(reference->index.value()), 0);
    EXPECT_EQ(bar->reference_box->currentData().toString(), MEASURE_REFERENCE_MARKER);

    ModalAnswerer answerer;
    answerBlankThenSample(answerer);
    tab()->options_bar->run_action->trigger();
    ASSERT_TRUE(waitUntil([&] { return liveSamples() >= 12; }, std::chrono::seconds(60)));
    EXPECT_EQ(answerer.texts, QStringList({KineticsMeasurement::INSERT_BLANK_QUESTION,
                                           KineticsMeasurement::INSERT_SAMPLE_QUESTION}));
    EXPECT_FALSE(bar->sample_interval->isEnabled());
    EXPECT_EQ(tab()->plot_view->main_plot->axisTitle(PlotAxis::Bottom), "Time (s)");
    EXPECT_EQ(tab()->wavelength_label->text(), "Time (s): ");
    const QString shown = progress()->text();
    EXPECT_TRUE(shown.startsWith("Sample ")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(" run, ")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(" left")) << shown.toStdString();
    QAccessibleInterface* readout = QAccessible::queryAccessibleInterface(progress());
    ASSERT_NE(readout, nullptr);
    EXPECT_TRUE(readout->text(QAccessible::Name).startsWith("Sample "))
        << readout->text(QAccessible::Name).toStdString();

    tab()->options_bar->run_action->trigger(); // stop
    ASSERT_TRUE(listed(2));
    const SpectrumPtr trace = spectra().last();
    EXPECT_EQ(trace->measurement_type, "Absorbance Kinetics");
    EXPECT_EQ(trace->name, "Absorbance Kinetics 2");
    EXPECT_FALSE(trace->incomplete);
    ASSERT_GE(trace->wavelengths.size(), 12);
    EXPECT_EQ(trace->values.size(), trace->wavelengths.size());
    // Each sample's real time is recorded: the first lies at the start, give or take the
    // microseconds a loaded machine takes to read it.
    EXPECT_GE(trace->wavelengths.first(), 0.0);
    EXPECT_LT(trace->wavelengths.first(), 0.1);
    EXPECT_TRUE(std::is_sorted(trace->wavelengths.begin(), trace->wavelengths.end()));
    // The dye fades against the clear blank: its absorbance falls over the run.
    EXPECT_GT(trace->values.first(), trace->values.last() + 0.05)
        << trace->values.first() << " " << trace->values.last();
    ASSERT_TRUE(trace->reference);
    EXPECT_EQ(trace->reference->counts.size(), 1);
    EXPECT_EQ(progress()->text(), "");
    EXPECT_EQ(liveSamples(), 0u);
    EXPECT_EQ(periodicState(), "disabled"); // the end of the run does not enable it again
    const PlotCurve* curve = tab()->plot_view->curveOf(presenter()->plotPresenter()->itemOf(trace));
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->xData(), trace->wavelengths);

    const QString folder = temporaryFolder();
    ASSERT_TRUE(list()->saveSpectraData(QList<int>{trace->index.value()}, folder));
    const QString path = QDir(folder).filePath(spectrum_file_name(*trace));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readLine().startsWith("Time (s),Absorbance Kinetics,Sample Counts"));
    file.close();
    presenter()->openFiles({path});
    ASSERT_TRUE(waitUntil([&] { return spectra().size() == 3; }));
    const SpectrumPtr reopened = spectra().last();
    EXPECT_EQ(reopened->measurement_type, "Absorbance Kinetics");
    EXPECT_EQ(reopened->wavelengths, trace->wavelengths);
    EXPECT_EQ(reopened->counts, trace->counts);
    ASSERT_EQ(reopened->values.size(), trace->values.size());
    for (qsizetype i = 0; i < trace->values.size(); ++i)
        EXPECT_NEAR(reopened->values[i], trace->values[i], 1e-9) << i;
}

// A list holding a spectrum and a trace: the plot shows one x quantity at a time, that of the kind
// on the toolbar or of the checked entry the user selects. The other's checked curves stay
// checked but are not drawn, a note on the plot says so, and ranges, peak labels and rate lines
// leave them out (peak labels: MeasurePlot.OneXQuantityIsDrawnAtATime).
TEST_F(MainWindowKinetics, ASpectrumAndATraceAreDrawnOneXQuantityAtATime) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const SpectrumPtr trace = takeTrace(12);
    ASSERT_TRUE(trace);
    const double run_end = trace->wavelengths.last();
    EXPECT_TRUE(tab()->plot_view->rate_lines->isVisible());

    // The spectrum kind on the toolbar: the selected trace waits, checked, with its rate lines
    // off the plot.
    window->menu_bar_view->typeAction(MeasurementKind::Absorbance)->trigger();
    EXPECT_EQ(bottomTitle(), "Wavelength (nm)");
    EXPECT_TRUE(trace->displayed);
    EXPECT_FALSE(drawn(trace));
    EXPECT_EQ(note(), "1 checked trace over time is not shown: select it to show it");
    EXPECT_FALSE(tab()->plot_view->rate_lines->isVisible());

    // A scan hides the other types as always; the trace checked again brings time back.
    const SpectrumPtr spectrum = takeSpectrum();
    ASSERT_TRUE(spectrum);
    EXPECT_FALSE(trace->displayed);
    EXPECT_EQ(note(), "");
    setChecked(trace, true);
    EXPECT_EQ(bottomTitle(), "Time (s)");
    EXPECT_TRUE(drawn(trace));
    EXPECT_FALSE(drawn(spectrum));
    EXPECT_TRUE(spectrum->displayed);
    EXPECT_EQ(note(), "1 checked spectrum over wavelength is not shown: select it to show it");
    EXPECT_EQ(tab()->wavelength_label->text(), "Time (s): ");
    tab()->plot_view->main_plot->replotNow();
    // The range covers the trace only: no wavelength of the spectrum stretches it.
    EXPECT_LT(xRange().second, run_end + 5) << xRange().first << " " << xRange().second;
    EXPECT_GT(xRange().second, run_end * 0.9);

    // A click on the selected spectrum brings wavelength back, and the trace waits.
    clickEntry(spectrum);
    EXPECT_EQ(bottomTitle(), "Wavelength (nm)");
    EXPECT_EQ(tab()->wavelength_label->text(), "Wavelength (nm): ");
    EXPECT_TRUE(drawn(spectrum));
    EXPECT_FALSE(drawn(trace));
    EXPECT_EQ(note(), "1 checked trace over time is not shown: select it to show it");
    tab()->plot_view->main_plot->replotNow();
    EXPECT_GE(xRange().first, 490.0);
    EXPECT_LE(xRange().second, 510.0);

    // Selecting the trace brings time and its rate lines back; the spectrum kind chosen again on
    // the toolbar takes them off.
    list()->setSelected(trace->index.value());
    EXPECT_EQ(bottomTitle(), "Time (s)");
    EXPECT_TRUE(drawn(trace));
    EXPECT_TRUE(tab()->plot_view->rate_lines->isVisible());
    tab()->options_bar->typeAction(MeasurementKind::Absorbance)->trigger();
    EXPECT_EQ(bottomTitle(), "Wavelength (nm)");
    EXPECT_TRUE(drawn(spectrum));
    EXPECT_FALSE(tab()->plot_view->rate_lines->isVisible());
    // Unchecked, the trace no longer waits.
    setChecked(trace, false);
    EXPECT_EQ(note(), "");
}

// The cursor readout lies under the plot, never over its axis title, whether it stands in one row
// or, in a narrow window, stacks its pairs; every pair stays in view.
TEST_F(MainWindowKinetics, TheCursorReadoutStaysClearOfThePlotAtAnyWidth) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    chooseTrace(500, 1); // the longer time labels
    auto* readout = tab()->findChild<CursorReadout*>();
    ASSERT_NE(readout, nullptr);
    const std::pair<const char*, QSize> cases[] = {{"default size", window->size()},
                                                   {"narrow", {800, 600}}};
    for (const auto& [name, size] : cases) {
        SCOPED_TRACE(name);
        // 800 px asked for; the toolbars' own minimum may keep the window a little wider.
        window->setMinimumSize(0, 0);
        window->resize(size);
        const QSize expected = size.expandedTo(window->minimumSizeHint());
        ASSERT_TRUE(waitUntil([&] { return window->size() == expected; }))
            << window->width() << "x" << window->height();
        QApplication::processEvents();
        const QRect plot = inWindow(tab()->plot_view->main_plot);
        const QRect values = inWindow(readout);
        EXPECT_FALSE(plot.intersects(values)) << values.y() << " " << plot.bottom();
        for (const QLabel* label :
             {tab()->wavelength_label, tab()->wavelength_value, tab()->measured_label,
              tab()->measured_value, tab()->count_label, tab()->count_value}) {
            const QRect shown = inWindow(label);
            EXPECT_TRUE(values.contains(shown)) << label->text().toStdString();
            EXPECT_TRUE(inWindow(tab()).contains(shown)) << label->text().toStdString();
        }
    }
    // The narrow window is the case that stacks the pairs.
    EXPECT_FALSE(readout->fitsInOneRow(readout->width()));
}

// While a trace runs, its rate lines mark the whole run so far (the default window): the end line
// follows each new sample and neither can be moved before the trace is listed. The listed trace's
// lines are movable again, and both span the data area's height whatever the axes' ranges.
TEST_F(MainWindowKinetics, RateLinesFollowARunningTraceAndSpanThePlotsHeight) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const SpectrumPtr first = takeTrace(6);
    ASSERT_TRUE(first);
    RangeLines* lines = tab()->plot_view->rate_lines;
    EXPECT_EQ(lines->range(),
              std::make_pair(first->wavelengths.first(), first->wavelengths.last()));

    chooseTrace(500, 0.05);
    ModalAnswerer answerer;
    answerBlankThenSample(answerer);
    tab()->options_bar->run_action->trigger();
    ASSERT_TRUE(waitUntil([&] { return liveSamples() >= 5; }, std::chrono::seconds(60)));
    EXPECT_TRUE(lines->isVisible());
    EXPECT_FALSE(lines->isMovable());
    EXPECT_EQ(lines->range(), liveSpan());
    ASSERT_TRUE(waitUntil([&] { return liveSamples() >= 15; }, std::chrono::seconds(60)));
    EXPECT_EQ(lines->range(), liveSpan()); // the end line moved on with the run
    // Neither the selected trace's window nor the lines move while the run goes on.
    const auto before = lines->range();
    QAccessible::queryAccessibleInterface(lines->handle(1))
        ->valueInterface()
        ->setCurrentValue(before.first + 0.1);
    EXPECT_EQ(lines->range(), before);
    EXPECT_TRUE(first->rate_windows.isEmpty());

    tab()->options_bar->run_action->trigger(); // stop
    ASSERT_TRUE(listed(2));
    const SpectrumPtr second = spectra().last();
    EXPECT_TRUE(lines->isMovable());
    EXPECT_EQ(lines->range(),
              std::make_pair(second->wavelengths.first(), second->wavelengths.last()));

    // Both lines from the top of the data area to its bottom after the axes' ranges change.
    DoubleYPlot* plot = tab()->plot_view->main_plot;
    plot->enableAutoRangeAllAxes(false);
    plot->axis(PlotAxis::Left)->setRange(10, 20); // no data in view
    plot->axis(PlotAxis::Bottom)->setRange(-1, second->wavelengths.last() + 1);
    plot->replotNow();
    const QImage image = plot->canvas()->grab().toImage();
    const QRect area = plot->axis(PlotAxis::Bottom)->axisRect()->rect();
    const QColor colour(window->theme() == "light" ? "#B35C00" : "#F2A900");
    const auto lineAt = [&](int x, int y) {
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor pixel = image.pixelColor(x + dx, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) <
                60)
                return true;
        }
        return false;
    };
    for (int index = 0; index < 2; ++index) {
        const int x = static_cast<int>(
            std::lround(plot->main_view()->mapFromData({lines->position(index), 0}).x()));
        for (const int y : {area.top() + 3, area.center().y(), area.bottom() - 3})
            EXPECT_TRUE(lineAt(x, y)) << "line " << index << " at x " << x << ", y " << y;
        const QRect grip = lines->handle(index)->geometry();
        EXPECT_EQ(grip.top(), area.top()) << index;
        EXPECT_EQ(grip.height(), area.height()) << index;
    }
}

// Periodic runs repeat spectra only: while a trace kind is on the toolbar the periodic toggle is
// disabled in the bar and the menu (and so to assistive technology), its bar hidden and its
// choice kept for the next spectrum kind.
TEST_F(MainWindowKinetics, PeriodicRunsAreUnavailableWhileATraceKindIsChosen) {
    QAction* menu_repeat = window->menu_bar_view->repeat_action;
    PeriodicMeasureToolBar* periodic_bar = tab()->periodic_bar;
    window->menu_bar_view->typeAction(MeasurementKind::Absorbance)->trigger();
    ASSERT_EQ(periodicState(), "enabled");
    menu_repeat->trigger();
    EXPECT_TRUE(tab()->options_bar->repeat_action->isChecked());
    EXPECT_FALSE(periodic_bar->isHidden());

    for (const MeasurementKind kind :
         {MeasurementKind::AbsorbanceKinetics, MeasurementKind::TransmissionKinetics}) {
        window->menu_bar_view->typeAction(kind)->trigger();
        EXPECT_EQ(periodicState(), "disabled") << kind_info(kind).text.toStdString();
        EXPECT_TRUE(periodic_bar->isHidden());
    }
    menu_repeat->trigger();
    presenter()->togglePeriodicMeasurement();
    EXPECT_TRUE(tab()->options_bar->repeat_action->isChecked()); // kept, untouched
    EXPECT_TRUE(periodic_bar->isHidden());

    window->menu_bar_view->typeAction(MeasurementKind::Transmission)->trigger();
    EXPECT_EQ(periodicState(), "enabled");
    EXPECT_FALSE(periodic_bar->isHidden());
    menu_repeat->trigger();
    EXPECT_TRUE(periodic_bar->isHidden());
}

// The detector stops answering part way: the warning is shown and the samples taken so far are
// kept as an incomplete trace, never lost.
TEST_F(MainWindowKinetics, ACommunicationFailureKeepsTheSamplesAsAnIncompleteTrace) {
    MeasurementToolBar* bar = chooseTrace(500, 0);
    bar->reference_box->setCurrentIndex(bar->reference_box->findText("None"));
    instrument->setSample(sim::SimulatedSample::fadingDye(DYE_FADING_RATE));
    ModalAnswerer answerer(accept_box);
    instrument->injectFault({sim::FaultKind::NoResponse, "PD1 read", -1, 40});
    tab()->options_bar->run_action->trigger();
    ASSERT_TRUE(waitUntil([&] { return answerer.answered() > 0; }, std::chrono::seconds(60)));
    EXPECT_EQ(answerer.texts.value(0), ScanRunPresenter::COMM_ERROR_MESSAGE);
    instrument->clearFaults();
    ASSERT_TRUE(waitUntil([&] { return spectra().size() == 1; }, std::chrono::seconds(60)));
    const SpectrumPtr trace = spectra().first();
    EXPECT_TRUE(trace->incomplete);
    EXPECT_TRUE(trace->name.endsWith(" (incomplete)")) << trace->name.toStdString();
    EXPECT_GT(trace->wavelengths.size(), 0);
    EXPECT_EQ(trace->counts.size(), trace->wavelengths.size());
}

// Settings no trace can run with are refused before the run, saying why.
TEST_F(MainWindowKinetics, ATimingNoTraceCanRunWithIsRefusedWithItsReason) {
    MeasurementToolBar* bar = chooseTrace(500, 0.1);
    bar->until_stopped->setChecked(false);
    bar->trace_duration->setTime(86'400);
    ModalAnswerer answerer(accept_box);
    tab()->options_bar->run_action->trigger();
    ASSERT_TRUE(waitUntil([&] { return answerer.answered() > 0 && !presenter()->isRunning(); }));
    EXPECT_TRUE(answerer.texts.value(0).contains("takes more than the 100000 samples"))
        << answerer.texts.join(" | ").toStdString();
    EXPECT_TRUE(spectra().isEmpty());
    EXPECT_FALSE(tab()->options_bar->run_action->isChecked());
}

// Pictures of a running trace in both themes, for looking at: only when LUMIVANE_SCREENSHOT_DIR
// names a folder (best under Xvfb with QT_QPA_PLATFORM=xcb).
TEST_F(MainWindowKinetics, PicturesOfARunningTraceInBothThemes) {
    const QString folder = qEnvironmentVariable("LUMIVANE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "LUMIVANE_SCREENSHOT_DIR not set";
    load_program_fonts(); // the program's own text font, as it starts with
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    chooseTrace(500, 0.02);
    ModalAnswerer answerer;
    answerBlankThenSample(answerer);
    tab()->options_bar->run_action->trigger();
    ASSERT_TRUE(waitUntil([&] { return liveSamples() >= 150; }, std::chrono::seconds(60)));
    const auto pictures = [&](const QString& name) {
        for (const QString theme : {"dark", "light"}) {
            if (window->theme() != theme)
                window->toggleTheme();
            QTest::qWait(400);
            EXPECT_TRUE(window->grab().save(QDir(folder).filePath(name + "-" + theme + ".png")));
        }
    };
    const QSize wide = window->size();
    pictures("kinetics");
    window->setMinimumSize(0, 0);
    window->resize(800, 600);
    pictures("kinetics-narrow");
    tab()->options_bar->run_action->trigger();
    ASSERT_TRUE(listed(1));
    // The listed trace waits while a spectrum kind is chosen.
    window->resize(wide);
    window->menu_bar_view->typeAction(MeasurementKind::Absorbance)->trigger();
    pictures("kinetics-waiting");
}

// Rate windows on a time trace through the whole main window: a first-order trace opened from a
// file, its window set by dragging a line, typing and through accessibility, the fits checked
// against the trace's known rate, and the windows saved, copied and read back.
#include "MainWindow.h"
#include "TavrelPlotWidgets/DoubleYPlot.h"
#include "TavrelPlotWidgets/PlotView.h"
#include "TavrelPlotWidgets/RangeLines.h"
#include "models/MeasurementList.h"
#include "models/SavedScanFile.h"
#include "models/SpectrumFileReader.h"
#include "models/data_models/TraceSettings.h"
#include "models/settings/SettingsStore.h"
#include "presenters/MeasurementPresenter.h"
#include "presenters/measurement_presenters/MeasurementListPresenter.h"
#include "presenters/measurement_presenters/RateWindowsPresenter.h"
#include "views/MainView.h"
#include "views/measurement_views/DetailsView.h"
#include "views/measurement_views/MeasurePlotView.h"
#include "views/measurement_views/MeasurementListView.h"
#include "views/measurement_views/MeasurementTab.h"
#include "views/measurement_views/RateWindowsView.h"

#include "support/GuiTestSupport.h"
#include "support/MainWindowFixture.h"
#include "support/MeasurementTestSupport.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace test_support;

namespace {

constexpr double FADING_RATE = 0.04; // per s
constexpr double BLANK = 1e9;        // counts, so that rounding a count is lost in the fit
constexpr double A_INFINITY = 0.2;   // absorbance at the end
constexpr double A_CHANGE = 0.8;     // absorbance lost over the run

double absorbance(double t) {
    return A_INFINITY + A_CHANGE * std::exp(-FADING_RATE * t);
}

// A 60 s absorbance trace at 0.5 s of a sample fading at FADING_RATE, measured against a blank.
SpectrumPtr fadingTrace() {
    auto trace = std::make_shared<Spectrum>();
    trace->name = "Fading";
    trace->measurement_type = "Absorbance Kinetics";
    trace->timestamp = "2026-03-04 05:06:07";
    trace->colour = "#336699";
    trace->settings = trace_settings("Absorbance Kinetics", 500, 0.5, 60);
    for (int i = 0; i <= 120; ++i) {
        const double t = 0.5 * i;
        trace->wavelengths << t;
        trace->counts << std::llround(BLANK * std::pow(10.0, -absorbance(t)));
    }
    auto blank = std::make_shared<Spectrum>();
    blank->name = "Blank";
    blank->measurement_type = "Absorbance Kinetics";
    blank->is_reference = true;
    blank->settings = trace->settings;
    blank->wavelengths = {0};
    blank->counts = {static_cast<qint64>(BLANK)};
    trace->reference = blank;
    trace->recomputeValues();
    return trace;
}

class MainWindowRates : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        startWindow();
        window->resize(1400, 900);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    RateWindowsPresenter* rates() const { return presenter()->ratesPresenter(); }
    RateWindowsView* panel() const { return tab()->list_view->rate_windows_view; }
    RangeLines* lines() const { return tab()->plot_view->rate_lines; }

    bool fitted() const {
        return waitUntil([&] { return !rates()->isFitting(); }, std::chrono::seconds(20));
    }
    QString result(const QString& name) const {
        const QLabel* label = panel()->result(name);
        return label ? label->text() : QString("<no %1>").arg(name);
    }

    // Drags the line from where it is to `to` s, as the mouse does on the plot.
    void dragLine(int index, double to) {
        PlotView* view = tab()->plot_view->main_plot->main_view();
        QWidget* grip = lines()->handle(index);
        const QPoint from = grip->rect().center();
        const QPointF target_on_canvas = view->mapFromData({to, 0});
        const QPoint target = grip->mapFrom(
            grip->parentWidget(), QPoint(static_cast<int>(std::lround(target_on_canvas.x())),
                                         grip->geometry().center().y()));
        QTest::mousePress(grip, Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, target, grip->mapToGlobal(target), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grip, &move);
        QTest::mouseRelease(grip, Qt::LeftButton, Qt::NoModifier, target);
    }
};

} // namespace

TEST_F(MainWindowRates, WindowsSetOnATraceFitItsRateAndAreSavedCopiedAndReadBack) {
    const QString folder = temporaryFolder();
    const QString fixture = save_spectrum(*fadingTrace(), folder);
    const SpectrumPtr trace = open(fixture);
    ASSERT_TRUE(trace);
    ASSERT_TRUE(waitUntil([&] { return panel()->isVisibleTo(window.get()); }));
    EXPECT_TRUE(lines()->isVisible());

    // The whole run is the first window.
    EXPECT_EQ(panel()->window_list->count(), 1);
    EXPECT_EQ(result("Samples"), "121");
    EXPECT_EQ(lines()->range(), std::make_pair(0.0, 60.0));

    // The end line dragged to about 12 s, the start typed as 10 s, the end set exactly through
    // accessibility: the slope is the rate of change at 11 s.
    tab()->plot_view->main_plot->replotNow();
    dragLine(1, 12.2);
    EXPECT_NEAR(lines()->range().second, 12.2, 0.3);
    EXPECT_EQ(trace->rate_windows.size(), 1);
    // A typed value counts once it is entered, as with any of the window's number fields.
    typeInto(panel()->start_box, "10");
    QTest::keyClick(panel()->start_box, Qt::Key_Return);
    QAccessible::queryAccessibleInterface(lines()->handle(1))
        ->valueInterface()
        ->setCurrentValue(12.0);
    ASSERT_EQ(trace->rate_windows, (QList<RateWindow>{{10, 12, false}}));
    EXPECT_EQ(panel()->end_box->value(), 12.0);
    EXPECT_EQ(result("Samples"), "5");
    const double known_slope = -FADING_RATE * A_CHANGE * std::exp(-FADING_RATE * 11);
    ASSERT_TRUE(rates()->results()[0].line);
    EXPECT_NEAR(rates()->results()[0].line->slope, known_slope, std::abs(known_slope) * 0.01);
    EXPECT_TRUE(result("Slope").endsWith(" /s")) << result("Slope").toStdString();

    // A second window over the whole run with the first-order fit, chosen through
    // accessibility's Toggle as a screen reader does.
    panel()->add_button->click();
    ASSERT_EQ(panel()->window_list->count(), 2);
    EXPECT_EQ(panel()->window_list->currentRow(), 1);
    QAccessible::queryAccessibleInterface(panel()->first_order_box)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::toggleAction());
    ASSERT_TRUE(fitted());
    ASSERT_TRUE(rates()->results()[1].first_order)
        << rates()->results()[1].first_order_problem.toStdString();
    EXPECT_NEAR(rates()->results()[1].first_order->k, FADING_RATE, FADING_RATE * 0.01);
    EXPECT_TRUE(result("Half-life").startsWith("17.3")) << result("Half-life").toStdString();
    QAccessibleInterface* k = QAccessible::queryAccessibleInterface(panel()->result("k"));
    ASSERT_NE(k, nullptr);
    EXPECT_TRUE(k->text(QAccessible::Name).startsWith("0.04"))
        << k->text(QAccessible::Name).toStdString();

    // Copied with the data.
    tab()->list_view->data_table->selectAll();
    list()->copyTableData();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains("\n\nRate Window\tStart (s)\tEnd (s)"))
        << copied.right(400).toStdString();
    EXPECT_TRUE(copied.contains("\n2\t0.0\t60.0\t121\t")) << copied.right(400).toStdString();

    // Saved in the settings column and read back, by the reader and by the window.
    const QString saved_folder = temporaryFolder();
    ASSERT_TRUE(list()->saveSpectraData(QList<int>{trace->index.value()}, saved_folder));
    const QString saved = QDir(saved_folder).filePath(spectrum_file_name(*trace));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(",Rate Window 1,start 10.0 s; end 12.0 s; samples 5; slope "))
        << text.toStdString();
    EXPECT_TRUE(text.contains(",Rate Window 2,start 0.0 s; end 60.0 s; samples 121;"));
    // k in its shortest exact form, which need not round to 0.04 in its first digits.
    const QRegularExpressionMatch k_written =
        QRegularExpression("first-order yes; k ([0-9.e-]+) per s").match(text);
    ASSERT_TRUE(k_written.hasMatch()) << text.toStdString();
    EXPECT_NEAR(k_written.captured(1).toDouble(), FADING_RATE, FADING_RATE * 0.01);
    const QList<RateWindow> expected{{10, 12, false}, {0, 60, true}};
    EXPECT_EQ(read_spectrum_file(saved)->rate_windows, expected);

    const SpectrumPtr reopened = open(saved);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->rate_windows, expected);
    ASSERT_TRUE(waitUntil([&] { return panel()->window_list->count() == 2; }));
    ASSERT_TRUE(fitted());
    EXPECT_EQ(panel()->window_list->currentRow(), 0);
    EXPECT_EQ(result("Samples"), "5");
    panel()->window_list->setCurrentRow(1);
    EXPECT_EQ(lines()->range(), std::make_pair(0.0, 60.0));
    EXPECT_TRUE(result("k").startsWith("0.04")) << result("k").toStdString();

    // Removing a window leaves one; the last cannot be removed.
    panel()->remove_button->click();
    EXPECT_EQ(reopened->rate_windows, (QList<RateWindow>{{10, 12, false}}));
    EXPECT_FALSE(panel()->remove_button->isEnabled());

    // A spectrum that is no trace hides the panel and the lines.
    const SpectrumPtr scan = makeSpectrum("Absorbance", 9, 400, 410);
    list()->addSpectra({scan}, true);
    EXPECT_FALSE(panel()->isVisibleTo(window.get()));
    EXPECT_FALSE(lines()->isVisible());
}

TEST_F(MainWindowRates, AMalformedRateWindowInAFileIsRefusedWithTheLine) {
    const QString folder = temporaryFolder();
    const QString path = save_spectrum(*fadingTrace(), folder);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    const qsizetype at = bytes.indexOf("Rate Window 1,start 0.0 s");
    ASSERT_GE(at, 0);
    const int line = static_cast<int>(bytes.first(at).count('\n')) + 1;
    bytes.replace("Rate Window 1,start 0.0 s", "Rate Window 1,start soon s");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    try {
        read_spectrum_file(path);
        ADD_FAILURE() << "the file was read";
    } catch (const SpectrumFileError& error) {
        EXPECT_EQ(error.line(), line);
        EXPECT_TRUE(error.problem().contains("the start \"soon\" is not a number"))
            << error.problem().toStdString();
    }
}

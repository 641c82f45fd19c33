// Derived spectra through the whole main window, as a user makes them: a spectrum measured on the
// simulated instrument is saved, smoothed and differentiated through the Process menu, the result
// saved, reopened, and compared with what lumivane-cli makes of the same source file.
#include "MainWindow.h"
#include "TavrelWidgets/ProgramFonts.h"
#include "TavrelWidgets/Themes.h"
#include "models/MeasurementList.h"
#include "models/SavedScanFile.h"
#include "models/SpectrumFileReader.h"
#include "models/SpectrumProcessing.h"
#include "models/data_models/TraceSettings.h"
#include "models/settings/SettingsStore.h"
#include "presenters/ControlPresenter.h"
#include "presenters/MeasurementPresenter.h"
#include "presenters/measurement_presenters/MeasurementListPresenter.h"
#include "presenters/measurement_presenters/ProcessingPresenter.h"
#include "simulator/InstrumentSimulator.h"
#include "views/MainView.h"
#include "views/MenuBarView.h"
#include "views/ToolBarView.h"
#include "views/control_views/ControlView.h"
#include "views/measurement_views/DetailsView.h"
#include "views/measurement_views/MeasurementListView.h"
#include "views/measurement_views/MeasurementTab.h"
#include "views/measurement_views/MeasurementToolBars.h"
#include "views/measurement_views/ProcessMenu.h"
#include "views/measurement_views/ProcessingDialog.h"

#include "support/GuiTestSupport.h"
#include "support/MainWindowFixture.h"
#include "support/MeasurementTestSupport.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace test_support;

namespace {

// Saves a picture of the widget when LUMIVANE_SCREENSHOT_DIR names a folder.
void picture(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("LUMIVANE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(widget->grab().save(QDir(folder).filePath(name + ".png")));
    }
}

class MainWindowProcessing : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(startConnected(5));
    }

    ProcessMenu* menu() const { return window->menu_bar_view->process_menu; }
    ProcessingPresenter* processing() const { return presenter()->processingPresenter(); }

    SpectrumPtr measure() {
        window->menu_bar_view->typeAction(MeasurementKind::Absorbance)->trigger();
        MeasurementToolBar* bar = presenter()->currentBar();
        bar->start_wavelength->setValue(400);
        bar->end_wavelength->setValue(440);
        bar->step_wavelength->setValue(1);
        ModalAnswerer unexpected(accept_box);
        const auto noWarning = qScopeGuard([&] { EXPECT_EQ(unexpected.texts, QStringList()); });
        tab()->options_bar->run_action->trigger();
        if (!waitUntil([&] { return spectra().size() == 1 && !presenter()->isRunning(); },
                       std::chrono::seconds(60)))
            return nullptr;
        return spectra().front();
    }
    void select(const QList<SpectrumPtr>& chosen) {
        QItemSelectionModel* selection = tab()->list_view->list_view->selectionModel();
        selection->clearSelection();
        for (const SpectrumPtr& spectrum : chosen)
            selection->select(
                list()->list_model->index(static_cast<int>(spectra().indexOf(spectrum))),
                QItemSelectionModel::Select);
    }
    // Triggers the menu entry, answers its dialog with `answer` (and takes a picture of it), and
    // gives the spectra it added.
    QList<SpectrumPtr> process(QAction* entry, std::function<void(ProcessingDialog*)> answer,
                               const QString& pictureName = {}) {
        const qsizetype before = spectra().size();
        ModalAnswerer answerer;
        answerer.answerNext([&](QWidget* widget) {
            auto* dialog = qobject_cast<ProcessingDialog*>(widget);
            ASSERT_TRUE(dialog) << widget->metaObject()->className();
            answer(dialog);
            if (!pictureName.isEmpty())
                picture(dialog, pictureName);
            dialog->buttons->button(QDialogButtonBox::Ok)->click();
        });
        entry->trigger();
        // The derivation runs on the pool; its result is listed before it counts as done.
        EXPECT_TRUE(waitUntil([&] { return !processing()->isProcessing(); }));
        return spectra().mid(before);
    }
};

} // namespace

TEST_F(MainWindowProcessing, SmoothThenDifferentiateSaveReopenAndTheCommandLineAgree) {
    const QString folder = temporaryFolder();
    const SpectrumPtr measured = measure();
    ASSERT_TRUE(measured);
    select({measured});
    ASSERT_TRUE(list()->saveSpectraData(QList<int>{measured->index.value()}, folder));
    const QString sourcePath = QDir(folder).filePath(spectrum_file_name(*measured));
    const QByteArray sourceBytes = fileContents(sourcePath);

    const QList<SpectrumPtr> smoothed = process(menu()->smooth_action, [](ProcessingDialog* d) {
        d->window_box->setValue(7);
        d->order_box->setValue(3);
    });
    ASSERT_EQ(smoothed.size(), 1);
    select(smoothed);
    const QList<SpectrumPtr> derived = process(menu()->derivative_action, [](ProcessingDialog* d) {
        d->derivative_box->setValue(1);
        d->window_box->setValue(9);
        d->order_box->setValue(2);
    });
    ASSERT_EQ(derived.size(), 1);
    const SpectrumPtr result = derived.front();
    EXPECT_EQ(fileContents(sourcePath), sourceBytes); // the sources are untouched
    EXPECT_EQ(spectra().size(), 3);
    ASSERT_TRUE(result->origin);
    EXPECT_EQ(result->origin->sources.size(), 1);
    EXPECT_EQ(result->origin->sources[0].sha256, measured->file_sha256);
    EXPECT_EQ(result->origin->steps.size(), 2);
    // Each result has a colour of its own, told apart from its source's.
    EXPECT_NE(smoothed.front()->colour, measured->colour);
    EXPECT_NE(result->colour, smoothed.front()->colour);

    // The details panel shows the recipe, and its accessible text holds it too.
    select({result});
    list()->setSelected(static_cast<int>(spectra().indexOf(result)));
    DetailsView* details = tab()->list_view->details_view;
    EXPECT_TRUE(details->origin_value->isVisibleTo(details));
    EXPECT_TRUE(details->origin_value->text().contains("smooth window=7 order=3"));
    EXPECT_TRUE(details->origin_value->text().contains("derivative derivative=1 window=9 order=2"));
    QAccessibleInterface* origin = QAccessible::queryAccessibleInterface(details->origin_value);
    ASSERT_TRUE(origin);
    EXPECT_TRUE(origin->text(QAccessible::Name).contains("derivative derivative=1"));
    EXPECT_FALSE(details->reference_box()->isEnabled());

    // Saved, the derived file reads back with its recipe and values.
    const QString derivedFolder = temporaryFolder();
    ASSERT_TRUE(list()->saveSpectraData(QList<int>{result->index.value()}, derivedFolder));
    const QString derivedPath = QDir(derivedFolder).filePath(spectrum_file_name(*result));
    const SpectrumPtr reopened = read_spectrum_file(derivedPath);
    EXPECT_EQ(*reopened->origin, *result->origin);
    EXPECT_EQ(reopened->values, result->values);
    presenter()->openFiles({derivedPath});
    ASSERT_TRUE(waitUntil([&] { return spectra().size() == 4; }));
    EXPECT_TRUE(spectra().last()->valuesOnly());

    // The command line, from the source's file, by steps and by the recipe: the same bytes.
    for (const QStringList& how : {QStringList{"--smooth", "7,3", "--derivative", "1,9,2"},
                                   QStringList{"--recipe", derivedPath}}) {
        const QString cliFolder = temporaryFolder();
        QProcess cli;
        cli.start(LUMIVANE_CLI,
                  QStringList{"process", sourcePath} + how + QStringList{"--output", cliFolder});
        ASSERT_TRUE(cli.waitForFinished(60000));
        ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        const QString theirs = QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
        EXPECT_EQ(QFileInfo(theirs).fileName(), QFileInfo(derivedPath).fileName());
        EXPECT_EQ(fileContents(theirs), fileContents(derivedPath)) << how.join(' ').toStdString();
    }

    // A source whose file changed since is reported and nothing is written.
    measured->notes = "edited after the derivation";
    ASSERT_TRUE(list()->saveSpectraData(QList<int>{measured->index.value()}, folder));
    const QString cliFolder = temporaryFolder();
    QProcess cli;
    cli.start(LUMIVANE_CLI,
              QStringList{"process", sourcePath, "--recipe", derivedPath, "--output", cliFolder});
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 1);
    EXPECT_TRUE(cli.readAllStandardError().contains("has changed since"));
    EXPECT_TRUE(QDir(cliFolder).isEmpty());
}

TEST_F(MainWindowProcessing, ARefusedOperationWarnsWithTheReasonAndAddsNothing) {
    const SpectrumPtr measured = measure();
    ASSERT_TRUE(measured);
    // Two spectra over other wavelengths: their difference is refused.
    const QList<SpectrumPtr> smoothed = process(menu()->baseline_action, [](ProcessingDialog* d) {
        d->line_choice->setChecked(true);
        d->first_box->setValue(400);
        d->second_box->setValue(440);
    });
    ASSERT_EQ(smoothed.size(), 1);
    auto other = std::make_shared<Spectrum>(*measured);
    other->wavelengths = other->wavelengths.mid(1);
    other->values = other->values.mid(1);
    other->counts = other->counts.mid(1);
    other->name = "Shorter";
    other->index = 99;
    list()->addSpectra({other}, false);
    const qsizetype before = spectra().size();
    select({measured, other});
    ModalAnswerer answerer(accept_box);
    menu()->difference_action->trigger();
    ASSERT_TRUE(waitUntil([&] { return answerer.answered() == 1; }));
    ASSERT_EQ(answerer.texts.size(), 1);
    EXPECT_TRUE(answerer.texts[0].contains("not sampled at the same x values"))
        << answerer.texts[0].toStdString();
    EXPECT_EQ(spectra().size(), before);

    // Nothing selected: said so.
    select({});
    menu()->mean_action->trigger();
    ASSERT_TRUE(waitUntil([&] { return answerer.answered() == 2; }));
    EXPECT_TRUE(answerer.texts.last().contains("Select the spectra"));
}

// The derivation runs on the pool on copies of the sources taken when it is asked for: the
// entries are disabled until its result is back, an entry triggered meanwhile does nothing, and
// a source edited meanwhile does not change the result.
TEST_F(MainWindowProcessing, ProcessingRunsOnACopyWithTheEntriesDisabledUntilItsResult) {
    const SpectrumPtr measured = measure();
    ASSERT_TRUE(measured);
    QList<SpectrumPtr> replicates{measured};
    for (int i = 1; i <= 3; ++i) {
        auto replicate = std::make_shared<Spectrum>(*measured);
        replicate->name = QString("Replicate %1").arg(i);
        replicate->index = 100 + i;
        for (double& value : replicate->values)
            value *= 1.0 + 0.1 * i;
        replicates << replicate;
    }
    list()->addSpectra(replicates.mid(1), false);
    QList<SpectrumPtr> copies;
    for (const SpectrumPtr& spectrum : replicates)
        copies << std::make_shared<Spectrum>(*spectrum);
    const SpectrumPtr expected =
        derive_spectra(copies, RecipeStep{ProcessingOperation::Mean, {}}).front();

    const qsizetype before = spectra().size();
    select(replicates);
    menu()->mean_action->trigger();
    ASSERT_TRUE(processing()->isProcessing());
    for (QAction* entry : {menu()->mean_action, menu()->smooth_action, menu()->ratio_action})
        EXPECT_FALSE(entry->isEnabled()) << entry->text().toStdString();
    menu()->standard_deviation_action->trigger(); // disabled: nothing happens
    for (const SpectrumPtr& spectrum : replicates)
        spectrum->values.fill(-1.0); // as if edited while the task runs
    ASSERT_TRUE(waitUntil([&] { return !processing()->isProcessing(); }));
    EXPECT_TRUE(menu()->mean_action->isEnabled());
    EXPECT_TRUE(menu()->smooth_action->isEnabled());
    ASSERT_EQ(spectra().size(), before + 1);
    EXPECT_EQ(spectra().last()->values, expected->values);
    EXPECT_EQ(spectra().last()->name, expected->name);
}

// The list's context menu offers the Process menu itself, whose entries work from there.
TEST_F(MainWindowProcessing, TheListsContextMenuOffersTheProcessEntries) {
    const SpectrumPtr measured = measure();
    ASSERT_TRUE(measured);
    select({measured});
    const std::unique_ptr<QMenu> context = tab()->list_view->makeListMenu();
    QMenu* offered = nullptr;
    for (QAction* entry : context->actions())
        if (entry->menu())
            offered = qobject_cast<QMenu*>(entry->menu());
    ASSERT_EQ(offered, menu());
    const QList<QAction*> entries = offered->actions();
    ASSERT_TRUE(entries.contains(menu()->smooth_action));
    const QList<SpectrumPtr> smoothed = process(menu()->smooth_action, [](ProcessingDialog*) {});
    ASSERT_EQ(smoothed.size(), 1);
    EXPECT_TRUE(smoothed.front()->name.contains("smoothed"));
}

// The dialogs' fields have names for assistive technology and keep to their limits, and their
// pictures are taken in both themes when asked for.
TEST_F(MainWindowProcessing, DialogFieldsAreNamedAndBounded) {
    ProcessingDialog dialog(ProcessingDialog::Kind::Derivative, 400, 440, 41);
    for (QWidget* field :
         QList<QWidget*>{dialog.derivative_box, dialog.window_box, dialog.order_box}) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(field);
        ASSERT_TRUE(node);
        EXPECT_FALSE(node->text(QAccessible::Name).isEmpty());
    }
    dialog.window_box->setValue(1000);
    EXPECT_EQ(dialog.window_box->value(), 41);
    dialog.derivative_box->setValue(2);
    dialog.window_box->setValue(3);
    EXPECT_EQ(dialog.order_box->minimum(), 2);
    EXPECT_EQ(dialog.order_box->maximum(), 2);
    EXPECT_EQ(dialog.step(), (RecipeStep{ProcessingOperation::Derivative, {2, 3, 2}}));

    ProcessingDialog normalise(ProcessingDialog::Kind::Normalise, 400, 440, 41);
    EXPECT_FALSE(normalise.first_box->isEnabled());
    normalise.line_choice->setChecked(true);
    EXPECT_TRUE(normalise.first_box->isEnabled());
    normalise.first_box->setValue(500);
    EXPECT_EQ(normalise.step(), (RecipeStep{ProcessingOperation::NormaliseAt, {440}}));
}

TEST_F(MainWindowProcessing, PicturesOfTheDialogAndTheDetailsInBothThemes) {
    if (qEnvironmentVariable("LUMIVANE_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP() << "LUMIVANE_SCREENSHOT_DIR not set";
    load_program_fonts(); // the program's own text font, as it starts with
    const SpectrumPtr measured = measure();
    ASSERT_TRUE(measured);
    // A trace too, for its rate panel and range lines.
    const SpectrumPtr made = makeSpectrum("Absorbance Kinetics", 90, 0, 60);
    made->settings = trace_settings("Absorbance Kinetics", 500, 1, 60);
    for (qsizetype i = 0; i < made->values.size(); ++i)
        made->values[i] = 0.2 + 0.8 * std::exp(-0.04 * made->wavelengths[i]);
    // Opened from its file as a user would, so that it reaches the plot as well as the list.
    const SpectrumPtr fading = open(save_spectrum(*made, temporaryFolder()));
    ASSERT_TRUE(fading);
    // Peaks at the top of the plot and at its left and right edges, labelled.
    const SpectrumPtr ripples = makeSpectrum("Absorbance", 91, 400, 440);
    for (qsizetype i = 0; i < ripples->values.size(); ++i)
        ripples->values[i] =
            10.0 + 10.0 * std::cos(2 * M_PI * (ripples->wavelengths[i] - 402) / 18);
    list()->addSpectra({ripples}, false);
    list()->setSelected(ripples->index.value());
    {
        ModalAnswerer answerer;
        answerer.answerNext([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->accept(); });
        tab()->list_view->find_peaks_action->trigger();
    }
    ASSERT_TRUE(ripples->peaks);
    ASSERT_EQ(ripples->peaks->found.size(), 3u);
    window->resize(1600, 1000);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // With no theme saved the window starts with the platform's palette and no style sheet: one
    // switch applies a theme of the program's own, and each picture is then taken in the theme
    // its name says.
    window->menu_bar_view->theme_action->trigger();
    for (const QString& theme : {QString("dark"), QString("light")}) {
        if (window->theme() != theme)
            window->menu_bar_view->theme_action->trigger();
        ASSERT_EQ(window->theme(), theme);
        select({measured});
        const QList<SpectrumPtr> smoothed = process(
            menu()->smooth_action, [](ProcessingDialog*) {}, "process-smooth-" + theme);
        ASSERT_EQ(smoothed.size(), 1);
        select(smoothed);
        process(
            menu()->baseline_action, [](ProcessingDialog* d) { d->line_choice->setChecked(true); },
            "process-baseline-" + theme);
        list()->setSelected(spectra().last()->index.value());
        QCoreApplication::processEvents();
        picture(window.get(), "process-window-" + theme);
        select({fading});
        list()->setSelected(fading->index.value());
        QCoreApplication::processEvents();
        picture(window.get(), "trace-window-" + theme);
    }
}

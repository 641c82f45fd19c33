/*
 * Checks the bars that hold a measurement's settings, the options bar that picks its type, and the
 * tab that owns them. Settings go in through setSettings() or typed text and come out through
 * getSettings(), which leaves fields a bar does not offer as nullopt. The tab builds each
 * measurement bar on first request and fills its reference box from a source callback. Visibility
 * checks need the bar or tab to be shown first, because isVisible() is false for children of a
 * hidden widget.
 */
#include "support/GuiTestSupport.h"
#include "support/MeasurementTestSupport.h"

#include "TavrelWidgets/BoundedSpinBox.h"
#include "views/measurement_views/MeasurementTab.h"
#include "views/measurement_views/MeasurementToolBars.h"

#include <QAction>
#include <QComboBox>
#include <QRadioButton>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(MeasurementToolBar, EmissionBarStartsOnUvAndShowsTheExcitationFieldOnlyForWhiteLight) {
    MeasurementToolBar bar("Fluorescence Emission");
    bar.setOrientation(Qt::Vertical); // as in the tab's left area, with room for every field
    bar.resize(300, 2000);
    bar.show();
    EXPECT_TRUE(bar.uv_button->isChecked());
    EXPECT_FALSE(bar.excite_wavelength->isVisible());
    EXPECT_FALSE(bar.excite_label->isVisible());
    EXPECT_EQ(bar.getSettings().light_source, 2);
    // With the UV source the excitation wavelength is left out entirely, not reported as a hidden
    // field's value.
    EXPECT_EQ(bar.getSettings().excite_wavelength, std::nullopt);

    bar.white_button->setChecked(true);
    // The visibility is polled while events run, as it need not change within setChecked() itself.
    EXPECT_TRUE(test_support::waitUntil([&] { return bar.excite_wavelength->isVisible(); }));
    const MeasurementSettings settings = bar.getSettings();
    EXPECT_EQ(settings.light_source, 1);
    EXPECT_EQ(settings.excite_wavelength, 380.0);
    EXPECT_EQ(settings.measure_wavelength, std::nullopt);
}

TEST(MeasurementToolBar, ReadingCommitsWhatIsBeingTypedClampedToTheFieldsRange) {
    struct Case {
        const char* name;
        QString type;
        std::function<QWidget*(MeasurementToolBar&)> field;
        QString typed;
        // Reading through double lets integer and decimal fields share one table.
        std::function<double(const MeasurementSettings&)> read;
        double expected;
    };
    // The limits belong to the bar's type as well as to the field: a start of 300 is raised to 380
    // for absorbance but kept for emission. "1200" as the end becomes 1000, and "42" is within
    // range and stays.
    const Case cases[] = {
        {"end above range", "Absorbance", [](auto& b) { return b.end_wavelength; }, "1200",
         [](const auto& s) { return s.end_wavelength; }, 1000.0},
        {"absorbance start below range", "Absorbance", [](auto& b) { return b.start_wavelength; },
         "300", [](const auto& s) { return s.start_wavelength; }, 380.0},
        {"emission start accepts 300", "Fluorescence Emission",
         [](auto& b) { return b.start_wavelength; }, "300",
         [](const auto& s) { return s.start_wavelength; }, 300.0},
        // An integer field read while "1500" is typed used to give the last valid value, 150.
        {"accumulation above range", "Absorbance", [](auto& b) { return b.accumulation; }, "1500",
         [](const auto& s) { return double(s.accumulation); }, 999.0},
        {"averaging within range", "Transmission", [](auto& b) { return b.averaging; }, "42",
         [](const auto& s) { return double(s.averaging); }, 42.0},
        {"light power above range", "Absorbance", [](auto& b) { return b.light_power; }, "150",
         [](const auto& s) { return double(s.light_power); }, 100.0},
    };
    for (const Case& c : cases) {
        MeasurementToolBar bar(c.type);
        bar.show();
        QWidget* field = c.field(bar);
        // The field keeps the focus while the settings are read, so nothing but getSettings()
        // itself can commit the unfinished text.
        field->setFocus();
        typeInto(field, c.typed);
        EXPECT_EQ(c.read(bar.getSettings()), c.expected) << c.name;
    }
}

TEST(MeasurementToolBar, LoadingKeepsToTheBarsOwnFieldsAndRanges) {
    // The record mixes values that no single bar accepts as they are: a step below the field's
    // minimum, a start below the absorbance range, and both an excitation and a measuring
    // wavelength.
    MeasurementSettings stored;
    stored.measurement_type = "Fluorescence Emission";
    stored.start_wavelength = 350;
    stored.end_wavelength = 600;
    stored.step_wavelength = 0.5;
    stored.accumulation = 3;
    stored.light_source = 2;
    stored.excite_wavelength = 450;
    stored.measure_wavelength = 500;

    MeasurementToolBar emission("Fluorescence Emission");
    emission.setOrientation(Qt::Vertical);
    emission.resize(300, 2000);
    emission.show();
    // White light is chosen first so that loading light source 2 has to switch the bar back to UV
    // and hide the excitation field again.
    emission.white_button->setChecked(true);
    emission.setSettings(stored);
    EXPECT_TRUE(emission.uv_button->isChecked());
    EXPECT_TRUE(test_support::waitUntil([&] { return !emission.excite_wavelength->isVisible(); }));
    EXPECT_EQ(emission.start_wavelength->value(), 350.0);
    EXPECT_EQ(emission.step_wavelength->value(), 1.0); // rounded to the field's decimal, clamped

    MeasurementToolBar absorbance("Absorbance");
    // The same record loaded into another type of bar: 350 is raised to 380, 600 and the
    // accumulation fit and stay, and the fields this bar lacks read back as nullopt.
    absorbance.setSettings(stored);
    const MeasurementSettings read = absorbance.getSettings();
    EXPECT_EQ(read.start_wavelength, 380.0);
    EXPECT_EQ(read.end_wavelength, 600.0);
    EXPECT_EQ(read.accumulation, 3);
    EXPECT_EQ(read.light_source, std::nullopt);
    EXPECT_EQ(read.measure_wavelength, std::nullopt);
}

TEST(MeasurementToolBar, ReferenceBoxOffersMeasureNoneAndListedReferencesByIndex) {
    MeasurementToolBar fluorescence("Fluorescence Excitation");
    EXPECT_FALSE(fluorescence.getReference().isValid()); // starts on "None"

    MeasurementToolBar bar("Absorbance");
    EXPECT_EQ(bar.getReference().toString(), MEASURE_REFERENCE_MARKER);
    const SpectrumPtr named = makeSpectrum("Absorbance", 4, 400, 410, true);
    named->name = "Reference buffer";
    bar.addReference(named);
    // Three rows stand ahead of the listed references, so the first one added is row 3. Its value
    // is the spectrum's index, 4, and not the row number.
    bar.reference_box->setCurrentIndex(3);
    EXPECT_EQ(bar.getReference(), QVariant(4));

    named->name = "Blank";
    // Renaming the spectrum does not change the box by itself; this call finds the spectrum's row
    // and renews its text.
    bar.updateReference(named);
    EXPECT_EQ(bar.reference_box->itemText(3), "Blank");

    // The removed reference is the selected one, so the box must fall back to measuring a
    // reference instead of keeping a choice that is gone.
    bar.removeReference(named);
    EXPECT_EQ(bar.reference_box->count(), 3);
    EXPECT_EQ(bar.getReference().toString(), MEASURE_REFERENCE_MARKER);
}

TEST(OptionsToolBar, TypeChoiceFollowsTheVisibleActions) {
    OptionsToolBar bar;
    bar.setMeasurementType("Fluorescence Excitation");
    EXPECT_TRUE(bar.typeAction(MeasurementKind::Excitation)->isChecked());

    bar.enableFluoroscopy(false); // an excitation choice falls back to absorbance
    EXPECT_TRUE(bar.typeAction(MeasurementKind::Absorbance)->isChecked());
    EXPECT_FALSE(bar.typeAction(MeasurementKind::Emission)->isVisible());
    // A type whose action is hidden cannot be chosen, and neither can an unknown name such as
    // "Raman" below: both end on absorbance.
    bar.setMeasurementType("Fluorescence Emission");
    EXPECT_TRUE(bar.typeAction(MeasurementKind::Absorbance)->isChecked());
    bar.setMeasurementType("Raman");
    EXPECT_TRUE(bar.typeAction(MeasurementKind::Absorbance)->isChecked());

    // Disabling the bar leaves the run action usable, so a running measurement can still be
    // stopped from it.
    bar.setEnabled(false);
    EXPECT_TRUE(bar.run_action->isEnabled());
    EXPECT_FALSE(bar.repeat_action->isEnabled());
    bar.setMeasurementType("Transmission"); // works on disabled actions too
    EXPECT_TRUE(bar.typeAction(MeasurementKind::Transmission)->isChecked());
}

TEST(OptionsToolBar, RunActionTipFollowsItsStateWhoeverChangesIt) {
    OptionsToolBar bar;
    bar.run_action->trigger();
    EXPECT_EQ(bar.run_action->statusTip(), "Stop the measurement.");
    // The state is changed here without a click, so the tip has to follow the checked state and
    // not the trigger.
    bar.run_action->setChecked(false);
    EXPECT_EQ(bar.run_action->statusTip(), "Start a measurement.");
}

TEST(MeasurementTab, StartsWithOnlyTheOptionsBarAndNamesItsBarsByType) {
    MeasurementTab tab;
    tab.show();
    EXPECT_TRUE(tab.options_bar->isVisible());
    // Asking for these bars also builds them, so the loop shows that a bar created inside a
    // visible tab starts hidden.
    for (QToolBar* bar :
         std::initializer_list<QToolBar*>{tab.getMeasurementBar(MeasurementKind::Absorbance),
                                          tab.getMeasurementBar(MeasurementKind::Transmission),
                                          tab.getMeasurementBar(MeasurementKind::Emission),
                                          tab.getMeasurementBar(MeasurementKind::Excitation),
                                          tab.periodic_bar, tab.auto_save_bar})
        EXPECT_FALSE(bar->isVisible()) << bar->windowTitle().toStdString();
    EXPECT_EQ(tab.wavelength_value->text(), "-");
    EXPECT_EQ(tab.getMeasurementBar("Fluorescence Emission"),
              tab.getMeasurementBar(MeasurementKind::Emission));
    // Caught by hand because the text of the error matters, and EXPECT_THROW would compare only
    // its type.
    try {
        tab.getMeasurementBar("Raman");
        ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Unknown measurement type: Raman");
    }
}

TEST(MeasurementTab, BuildsABarWhenFirstAskedForWithTheReferencesListedByThen) {
    MeasurementTab tab;
    EXPECT_TRUE(tab.findChildren<MeasurementToolBar*>().isEmpty());
    QList<SpectrumPtr> listed{makeSpectrum("Absorbance", 2, 400, 410, true),
                              makeSpectrum("Transmission", 3, 400, 410, true)};
    // The callback captures the list by reference, so a bar sees the list as it is when that bar
    // is built.
    tab.setReferenceSource([&] { return listed; });

    // A trace's bar lists the references of the quantity it follows, and only those.
    MeasurementToolBar* trace = tab.getMeasurementBar(MeasurementKind::AbsorbanceKinetics);
    EXPECT_EQ(tab.toolBarArea(trace), Qt::LeftToolBarArea);
    EXPECT_TRUE(trace->isHidden());
    // Three fixed rows plus "Absorbance 2" make four; the transmission reference is left out
    // because this trace follows absorbance.
    EXPECT_EQ(trace->reference_box->count(), 4);
    EXPECT_EQ(trace->reference_box->findText("Absorbance 2"), 3);
    EXPECT_EQ(tab.getMeasurementBar("Absorbance Kinetics"), trace); // built once
    EXPECT_EQ(tab.referenceBarsOf("Absorbance"), QList<MeasurementToolBar*>{trace});
    EXPECT_TRUE(tab.referenceBarsOf("Transmission").isEmpty()); // not built yet

    // Removed before the absorbance bar exists, so that bar gets only the three fixed rows.
    listed.removeFirst();
    MeasurementToolBar* absorbance = tab.getMeasurementBar(MeasurementKind::Absorbance);
    EXPECT_EQ(absorbance->reference_box->count(), 3);
    EXPECT_EQ(tab.findChildren<MeasurementToolBar*>().size(), 2);
    // This lookup returns null for an unknown type, whereas getMeasurementBar() throws.
    EXPECT_EQ(tab.measurementBarOf("Raman"), nullptr);
}

TEST(MeasurementTab, WarningAsksYesOrNoOnlyWhenPaused) {
    MeasurementTab tab;
    test_support::ModalAnswerer answerer;
    // The answer is queued before the call, because the message box blocks until a button is
    // pressed.
    answerer.answerNext("&Yes");
    EXPECT_TRUE(tab.showMeasurementWarning("Continue?", true));
    answerer.answerNext("OK");
    // Without the second argument the box offers OK, and the result is false even though it was
    // accepted.
    EXPECT_FALSE(tab.showMeasurementWarning("Saturated"));
    EXPECT_EQ(answerer.texts, QStringList({"Continue?", "Saturated"}));
}

/*
 * Exercises the monochromator panel and the light control tool bar without an instrument. The
 * fixture connects the presenter's outgoing signals to a list of short texts, so a test types or
 * clicks in the view and then compares the whole list, which reveals surplus requests as well as
 * missing ones. Readings travel the other way: updateWavelengthDisplay stands for the device's
 * answer and changes the display, and it also supplies the wavelength that the power switch later
 * returns to.
 */
#include "presenters/control_presenters/MonochromatorPresenter.h"
#include "util/UtilityFunctions.h"
#include "views/control_views/ControlView.h"
#include "views/control_views/TitleLabel.h"
#include "views/control_views/monochromator_views/MonochromatorView.h"

#include "TavrelWidgets/BoundedSpinBox.h"
#include "TavrelWidgets/IconProvider.h"
#include "TavrelWidgets/Themes.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The panel's requests as short texts: "wavelength:450", "off".
class MonochromatorPanel : public testing::Test {
protected:
    // The lambdas write to requests, which is declared last but is already constructed when this
    // body runs. %1 formats 450.0 as "450", so the expected texts carry no decimals.
    explicit MonochromatorPanel(int device_no = 1) : view(device_no), presenter(&view) {
        QObject::connect(&presenter, &MonochromatorPresenter::wavelength_signal, &presenter,
                         [this](double w) { requests << QString("wavelength:%1").arg(w); });
        QObject::connect(&presenter, &MonochromatorPresenter::off_signal, &presenter,
                         [this] { requests << "off"; });
    }
    void typeAndEnter(const QString& text) {
        WavelengthSpinBox* box = view.main_tool_bar->wavelength_spinbox;
        // Selecting everything makes the typed digits replace the old text instead of being
        // inserted into it.
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    void clickSwitch() { view.main_tool_bar->power_switch->click(); }

    MonochromatorWidget view;
    MonochromatorPresenter presenter;
    QStringList requests;
};

// TEST_F builds its fixture without arguments, so device number 2 needs a class of its own.
class OutputMonochromatorPanel : public MonochromatorPanel {
protected:
    OutputMonochromatorPanel() : MonochromatorPanel(2) {}
};

} // namespace

TEST_F(MonochromatorPanel, TheLowestStepAsksForTheFullSpectrum) {
    EXPECT_EQ(view.windowTitle(), "Input Monochromator");
    EXPECT_EQ(view.main_tool_bar->wavelength_spinbox->text(), "Full spectrum");
    // Triggered with the box untouched, at its lowest step: the request is 0, not the number that
    // step holds. The 1200 typed next is held to the upper limit, 1000.
    view.main_tool_bar->wavelength_action->trigger();
    typeAndEnter("1200");
    EXPECT_EQ(view.main_tool_bar->wavelength_spinbox->value(), 1000.0);
    EXPECT_EQ(requests, QStringList({"wavelength:0", "wavelength:1000"}));

    presenter.updateWavelengthDisplay(0);
    EXPECT_EQ(view.main_view->wavelength_value->text(), "Full Spectrum");
    EXPECT_EQ(view.main_view->wavelength_unit->text(), "");
    EXPECT_EQ(view.main_view->swatchColour(), QColor(Qt::white));
}

TEST_F(OutputMonochromatorPanel, BelowTheRangeMeansTheFullSpectrum) {
    typeAndEnter("200");
    // The typed 200 is raised to the box's lowest step, 299.9, which stands for the full spectrum
    // and is therefore sent as 0.
    EXPECT_DOUBLE_EQ(view.main_tool_bar->wavelength_spinbox->value(), 299.9);
    EXPECT_EQ(requests, QStringList({"wavelength:0"}));
}

TEST_F(MonochromatorPanel, TheSwitchReturnsToTheLastWavelengthShown) {
    // Off, then on again: the second click has no wavelength to return to and sends nothing,
    // leaving a single "off".
    clickSwitch();
    clickSwitch();
    EXPECT_EQ(requests, QStringList({"off"})) << "no wavelength known yet";

    // The remembered wavelength comes from the displayed reading, so clicking off and on again
    // asks for 450.
    presenter.updateWavelengthDisplay(450);
    EXPECT_EQ(view.main_view->wavelength_value->text(), "450.0");
    EXPECT_EQ(view.main_view->swatchColour(), wavelength_to_rgb(450));
    requests.clear();
    clickSwitch();
    EXPECT_EQ(view.main_view->wavelength_value->text(), "---.-");
    EXPECT_EQ(view.main_view->swatchColour(), default_icon_colour());
    clickSwitch();
    EXPECT_EQ(requests, QStringList({"off", "wavelength:450"}));

    // A set action while off switches on without a second request.
    clickSwitch();
    requests.clear();
    typeAndEnter("500");
    // The switch was turned on by the set action, not by a click. Had that counted as a click, a
    // request for the remembered 450 would stand beside the one for 500.
    EXPECT_TRUE(view.main_tool_bar->power_switch->isChecked());
    EXPECT_EQ(requests, QStringList({"wavelength:500"}));

    presenter.updateWavelengthDisplay(532.04);
    EXPECT_EQ(view.main_view->wavelength_value->text(), "532.0");
}

TEST(MonochromatorStyle, TheStyleSheetsReachTheWavelengthDisplay) {
    apply_dark_theme(*qApp);
    MonochromatorWidget view(1);
    // Style sheet fonts are applied when a widget is polished, at the latest on showing, so the
    // sizes are read after this.
    view.show();
    QApplication::processEvents();
    // The display's rules select it as CentralWidget inside MonochromatorWidget.
    EXPECT_EQ(view.main_view->wavelength_unit->font().pointSize(), 30);
    EXPECT_EQ(view.main_view->caption->font().pointSize(), 30);
    EXPECT_EQ(view.main_tool_bar->title_label->font().pointSize(), 12);
    // The style sheet belongs to the application and would otherwise carry over into later tests.
    qApp->setStyleSheet({});
}

TEST(LightControlToolBar, BulbOpacityFollowsThePowerAndTheTheme) {
    struct Case {
        int power, alpha;
    };
    // Opacity runs from 0 to 254 as power goes from 0 to 100 percent; half power gives 127.
    for (const Case c : {Case{0, 0}, Case{1, 2}, Case{50, 127}, Case{100, 254}})
        EXPECT_EQ(LightControlToolBar::powerAlpha(c.power), c.alpha) << c.power;

    LightControlToolBar white(1);
    LightControlToolBar uv(2);
    EXPECT_EQ(white.windowTitle(), "White Light Control");
    EXPECT_EQ(uv.light_label->text(), "  UV Light Power:  ");
    EXPECT_EQ(uv.light_colour, "#418FDE");
    uv.newPowerLevel(40);
    EXPECT_EQ(uv.current_power->text(), "Current output power: 40%");
    EXPECT_EQ(uv.power_alpha, 102);
    uv.updateTheme("light");
    EXPECT_EQ(uv.light_colour, "#39499c");
    // updateTheme is given no power, so the bar has to keep the 102 that 40 percent produced while
    // its colour changes.
    EXPECT_EQ(uv.power_alpha, 102) << "the shown level is kept";
    white.updateTheme("light");
    EXPECT_EQ(white.light_colour, default_icon_colour().name());
}

TEST(LightControlToolBar, EnterInThePowerFieldTriggersTheSetAction) {
    LightControlToolBar bar(1);
    QSignalSpy triggered(bar.light_action, &QAction::triggered);
    // Key_Enter is the keypad's key, distinct from Key_Return. It is sent to the spin box, yet the
    // action must fire, and exactly once.
    QTest::keyClick(bar.light_spinbox, Qt::Key_Enter);
    EXPECT_EQ(triggered.size(), 1);
}

/*
 * Shows one monochromator: a toolbar for switching it and choosing a wavelength, above a display
 * of the current wavelength with a colour swatch. The two halves are independent: the toolbar
 * holds what the user asks for, and the display changes only through updateWavelength and
 * resetWavelength, which MonochromatorWidget passes on. Full spectrum is coded differently in each
 * half, as the field's minimum in the toolbar and as 0 in the display, so code that links them has
 * to convert.
 */
#include "MonochromatorView.h"

#include "util/Defaults.h"
#include "views/control_views/ReturnKeyTrigger.h"
#include "views/control_views/TitleLabel.h"

#include "TavrelWidgets/IconProvider.h"
#include "TavrelWidgets/WidgetUtilities.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int SWATCH_SIDE = 75;
constexpr double SWATCH_SCALE = 1.1;
constexpr double SWATCH_RIM = 0.06; // of the scale: about 2 pixels each side
} // namespace

AltToggleSwitch::AltToggleSwitch(QWidget* parent)
    : ToggleSwitch(parent, true, 10, 12, QObject::tr("On"), QObject::tr("Off")) {}

// Whether this is the input side is read from the title, and that selects the wavelength range.
// MonochromatorWidget inserts the word "Input" untranslated, so changing that word would switch
// the panel to the output range.
MonochromatorToolBar::MonochromatorToolBar(const QString& title, QWidget* parent)
    : QToolBar(title, parent), title_label(new TitleLabel(title, this)),
      power_switch(new AltToggleSwitch(this)),
      wavelength_label(new QLabel(tr("Wavelength:"), this)),
      input_(title.contains("input", Qt::CaseInsensitive)) {
    setContextMenuPolicy(Qt::PreventContextMenu);
    // The 0.1 matches the field's single step and its one decimal. If the shortest wavelength were
    // 200.0 nm, the minimum would be 199.9 and one step down from 200.0 would select the full
    // spectrum.
    const double minimum =
        input_ ? Defaults::INPUT_MIN_WAVELENGTH - 0.1 : Defaults::OUTPUT_MIN_WAVELENGTH - 0.1;
    const double maximum =
        input_ ? Defaults::INPUT_MAX_WAVELENGTH : Defaults::OUTPUT_MAX_WAVELENGTH;
    // The minimum is also the starting value, so the field opens on the full-spectrum text.
    // value() still returns the number behind that text, not 0.
    wavelength_spinbox = new WavelengthSpinBox(minimum, maximum, minimum, this);
    // The minimum, one step below the range, means the whole spectrum.
    wavelength_spinbox->setSpecialValueText(tr("Full spectrum"));
    wavelength_label->setBuddy(wavelength_spinbox);
    wavelength_action =
        new QAction(make_icon("mdi6.arrow-right-thick"), tr("Set Wavelength"), this);

    const QString set_tip = tr("Set the output wavelength of the monochromator.");
    set_hover_tips(tr("Turn the light output of the monochromator on or off."), power_switch);
    set_hover_tips(set_tip, wavelength_label, wavelength_spinbox);
    wavelength_action->setStatusTip(set_tip);
    // The name is copied once; a tool tip set later does not change it.
    power_switch->setAccessibleName(power_switch->toolTip());
    wavelength_spinbox->setAccessibleName(set_tip);

    addWidget(title_label);
    addSeparator();
    addWidget(power_switch);
    addSeparator();
    addWidget(wavelength_label);
    addWidget(wavelength_spinbox);
    addAction(wavelength_action);
    addSeparator();
    new ReturnKeyTrigger(wavelength_spinbox, wavelength_action);
}

void MonochromatorToolBar::updateTheme(const QString& theme) {
    wavelength_action->setIcon(make_icon("mdi6.arrow-right-thick"));
    power_switch->updateTheme(theme);
    power_switch->setChecked(power_switch->isChecked());
}

CentralWidget::CentralWidget(QWidget* parent)
    : QWidget(parent), caption(new QLabel(tr("Current Wavelength:"), this)),
      wavelength_colour(new QLabel(this)), wavelength_value(new TitleLabel(this)),
      wavelength_unit(new QLabel(this)) {
    wavelength_colour->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    wavelength_value->setAlignment(Qt::AlignCenter);
    wavelength_unit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    wavelength_colour->setMinimumSize(SWATCH_SIDE, SWATCH_SIDE);

    // Equal stretch on both sides of the value, with the swatch aligned right and the unit left,
    // keeps the three together in the middle.
    auto* row = new QHBoxLayout();
    row->addWidget(wavelength_colour, 1);
    row->addWidget(wavelength_value);
    row->addWidget(wavelength_unit, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    // Fills the labels and gives swatch_colour_ its first value, which updateTheme needs for
    // redrawing.
    resetWavelength();
}

// The colour is remembered so that updateTheme can redraw without being told the wavelength again.
// The coloured square is drawn at scale 1.04 over one at 1.1, and the difference is the rim.
void CentralWidget::_drawSwatch(const QColor& colour) {
    swatch_colour_ = colour;
    // The square in the palette's mid colour with the wavelength's colour a little smaller on
    // top: the thin rim keeps a white (full spectrum) or pale swatch visible on a light
    // background.
    QPixmap swatch =
        make_icon("mdi6.square-rounded", palette().color(QPalette::Mid), 1.0, SWATCH_SCALE)
            .pixmap(SWATCH_SIDE, SWATCH_SIDE);
    QPainter painter(&swatch);
    make_icon("mdi6.square-rounded", colour, 1.0, SWATCH_SCALE - SWATCH_RIM)
        .paint(&painter, QRect(0, 0, SWATCH_SIDE, SWATCH_SIDE));
    // Painting has to end before the pixmap is handed to the label.
    painter.end();
    wavelength_colour->setPixmap(swatch);
}

void CentralWidget::updateTheme() {
    _drawSwatch(swatch_colour_);
}

// Exactly 0 stands for the full spectrum, and the colour passed with it is ignored in favour of
// white. Other values are rounded to one decimal, so 546.07 reads "546.1".
void CentralWidget::updateWavelength(double wavelength, const QColor& colour) {
    if (wavelength == 0) {
        setZerothOrder();
        return;
    }
    wavelength_value->setText(QString::number(wavelength, 'f', 1));
    // Set each time because setZerothOrder clears the unit.
    wavelength_unit->setText(tr("nm"));
    _drawSwatch(colour);
}

void CentralWidget::setZerothOrder() {
    wavelength_value->setText(tr("Full Spectrum"));
    wavelength_unit->clear();
    _drawSwatch(Qt::white);
}

void CentralWidget::resetWavelength() {
    wavelength_value->setText(NO_WAVELENGTH);
    wavelength_unit->setText(tr("nm"));
    _drawSwatch(default_icon_colour());
}

MonochromatorWidget::MonochromatorWidget(int device_no, QWidget* parent)
    : QMainWindow(parent), main_view(new CentralWidget(this)) {
    setWindowTitle(tr("%1 Monochromator").arg(device_no == 1 ? "Input" : "Output"));
    // The window title must be set first: the toolbar takes its range from it.
    main_tool_bar = new MonochromatorToolBar(windowTitle(), this);
    setCentralWidget(main_view);
    addToolBar(Qt::TopToolBarArea, main_tool_bar);
    setAccessibleName(windowTitle());
    resize(sizeHint());
}

// With a base width of 300, a toolbar hint of 420 and margins of 5 on each side, the result is 430
// wide. The height is left as the base class gives it.
QSize MonochromatorWidget::minimumSizeHint() const {
    const QSize base = QMainWindow::minimumSizeHint();
    const QMargins margins = contentsMargins();
    return {std::max(base.width(),
                     main_tool_bar->sizeHint().width() + margins.left() + margins.right()),
            base.height()};
}

void MonochromatorWidget::updateTheme(const QString& theme) {
    main_tool_bar->updateTheme(theme);
    main_view->updateTheme();
}

void MonochromatorWidget::updateWavelength(double wavelength, const QColor& colour) {
    main_view->updateWavelength(wavelength, colour);
}

void MonochromatorWidget::resetWavelength() {
    main_view->resetWavelength();
}

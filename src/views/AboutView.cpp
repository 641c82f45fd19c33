/*
 * Builds the about window and keeps its logo matched to the theme. The constructor creates the
 * child widgets, picks a first logo from the application's palette and lays everything out in a
 * grid with the logo on the left. Later theme changes come in through updateTheme(), which loads
 * the other logo. The window closes with its button or with Escape.
 */
#include "views/AboutView.h"

#include "ResourceNames.h"
#include "TavrelWidgets/Themes.h"
#include "util/Defaults.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSvgRenderer>
#include <QSvgWidget>

namespace {

// Plain text format stops QLabel from guessing whether a string is HTML, so characters such as "<"
// are shown as they stand.
QLabel* wrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : QWidget(parent, Qt::Window), logo(new QSvgWidget(this)),
      title_label(new QLabel(Defaults::APP_NAME, this)),
      version_label(wrappedLabel(tr("Version %1 (source revision %2)")
                                     .arg(Defaults::VERSION.toString(), Defaults::REVISION),
                                 this)),
      description_label(wrappedLabel(
          tr("Application for performing spectrophotometry and spectrofluorometry measurements "
             "using an Tavrel Spectrophotometer or Spectrofluorometer."),
          this)),
      attribution_label(wrappedLabel(
          tr("Developed with Qt 6, Qt Serial Port, Qt Network, Qt SVG, QCustomPlot, spdlog, "
             "CLI11, Open Sans, Phosphor Icons, Material Design Icons.") +
              "\n" + tr("For full copyright information, see the software license."),
          this)),
      copyright_label(wrappedLabel(tr("Copyright © 2026 Tavrel Ltd."), this)),
      license_button(new QPushButton(tr("License"), this)),
      third_party_button(new QPushButton(tr("Third Party Licenses"), this)),
      close_button(new QPushButton(tr("Close"), this)) {
    setWindowTitle(tr("About Tavrel %1").arg(Defaults::APP_NAME));
    setWindowIcon(QIcon(resource_names::TAVREL_ICON));

    logo->renderer()->setAspectRatioMode(Qt::KeepAspectRatio);
    // Loads the first logo, so the window is complete before any theme change is reported to it.
    updateTheme(theme_for_palette(QApplication::palette()));

    // The application style sheet sets every font's size, so the title's own size goes in a
    // style sheet of its own.
    title_label->setStyleSheet("font-size: 18pt; font-weight: 600;");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {license_button, third_party_button, close_button}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }

    auto* layout = new QGridLayout(this);
    // The logo spans rows 0 to 4, beside the five labels; the buttons have row 5 to themselves,
    // under the text column.
    layout->addWidget(logo, 0, 0, 5, 1);
    layout->addWidget(title_label, 0, 1);
    layout->addWidget(version_label, 1, 1);
    layout->addWidget(description_label, 2, 1);
    layout->addWidget(attribution_label, 3, 1);
    layout->addWidget(copyright_label, 4, 1);
    layout->addLayout(buttons, 5, 1);
    // Extra width goes to the text column, where the wrapped labels can use it.
    layout->setColumnStretch(1, 1);
    layout->setColumnMinimumWidth(0, 300);
    layout->setColumnMinimumWidth(1, 400);

    // Close is the one button connected here. The two licence buttons are public members, so code
    // outside connects to their clicked signals.
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
}

// Every theme name other than LIGHT_THEME gets the white logo.
void AboutDialog::updateTheme(const QString& theme) {
    logo->load(QString(theme == LIGHT_THEME ? resource_names::TAVREL_LOGO_BLUE_SVG
                                            : resource_names::TAVREL_LOGO_WHITE_SVG));
    // Set after each load, so that the mode applies to the drawing just loaded and the logo is not
    // stretched to the widget's shape.
    logo->renderer()->setAspectRatioMode(Qt::KeepAspectRatio);
}

void AboutDialog::keyPressEvent(QKeyEvent* event) {
    // A plain QWidget, unlike QDialog, does not close on Escape by itself. Other keys go to the
    // base class, which lets them travel on to the parent.
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

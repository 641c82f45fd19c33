/*
 * Creates the menu's entries while its fields are initialised, each through one helper that makes
 * the action and gives it its tips. Nothing is connected here, so the actions do nothing until
 * other code connects to them.
 */
#include "ProcessMenu.h"

// Entries appear in the order the header declares the fields, so moving a declaration moves its
// entry. The comma expressions add a separator just before the entry they return.
ProcessMenu::ProcessMenu(QWidget* parent)
    : QMenu(tr("&Process"), parent),
      smooth_action(_add(tr("&Smooth…"), tr("Smooth the selected spectra (Savitzky-Golay)"))),
      derivative_action(
          _add(tr("&Derivative…"), tr("First or second derivative of the selected spectra"))),
      baseline_action(
          (addSeparator(), _add(tr("&Baseline…"), tr("Subtract a baseline from the selected "
                                                     "spectra")))),
      normalise_action(_add(tr("&Normalise…"), tr("Normalise the selected spectra"))),
      difference_action(
          (addSeparator(), _add(tr("Di&fference"), tr("The first selected spectrum minus the "
                                                      "second")))),
      ratio_action(_add(tr("&Ratio"), tr("The first selected spectrum divided by the second"))),
      mean_action(_add(tr("&Mean"), tr("The mean of the selected spectra"))),
      standard_deviation_action(
          _add(tr("S&tandard Deviation"), tr("The standard deviation of the selected spectra"))) {
    setObjectName("process_menu");
}

QAction* ProcessMenu::_add(const QString& text, const QString& tip) {
    QAction* action = addAction(text);
    action->setStatusTip(tip);
    action->setToolTip(tip);
    return action;
}

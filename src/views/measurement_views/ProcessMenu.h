#pragma once

#include "models/data_models/SpectrumOrigin.h"

#include <QHash>
#include <QMenu>

// The Process menu: each entry makes new spectra from the selected ones, which stay as they are.
// The entries with "…" ask for their parameters first.
class ProcessMenu : public QMenu {
    Q_OBJECT

public:
    explicit ProcessMenu(QWidget* parent = nullptr);

    QAction* const smooth_action;
    QAction* const derivative_action;
    QAction* const baseline_action;
    QAction* const normalise_action;
    QAction* const difference_action;
    QAction* const ratio_action;
    QAction* const mean_action;
    QAction* const standard_deviation_action;

private:
    QAction* _add(const QString& text, const QString& tip);
};

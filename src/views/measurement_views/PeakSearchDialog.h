#pragma once

#include "TavrelProcessing/PeakFinder.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;

// Asks how to look for peaks: the least prominence (0: any), the least distance in points
// (1: any) and whether to look for minima.
class PeakSearchDialog : public QDialog {
    Q_OBJECT

public:
    explicit PeakSearchDialog(const PeakSearch& start, QWidget* parent = nullptr);

    // The search the fields describe.
    PeakSearch search() const;

    QDoubleSpinBox* prominence_box;
    QSpinBox* distance_box;
    QCheckBox* minima_box;
};

#pragma once

#include "models/data_models/SpectrumOrigin.h"

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class WavelengthSpinBox;

// Asks for the parameters of one kind of processing, within limits: the smoothing or derivative
// window (odd, 3 to `max_window` points) and polynomial order, the wavelengths of a baseline or a
// normalisation (within the spectra's range). step() gives what was chosen.
class ProcessingDialog : public QDialog {
    Q_OBJECT

public:
    enum class Kind { Smooth, Derivative, Baseline, Normalise };

    ProcessingDialog(Kind kind, double first_wavelength, double last_wavelength, int max_window,
                     QWidget* parent = nullptr);

    RecipeStep step() const;

    QSpinBox* const derivative_box;
    QSpinBox* const window_box;
    QSpinBox* const order_box;
    QRadioButton* const single_choice; // the value at a wavelength; normalise: to the maximum
    QRadioButton* const line_choice;   // the line through two; normalise: to 1 at a wavelength
    WavelengthSpinBox* const first_box;
    WavelengthSpinBox* const second_box;
    QDialogButtonBox* const buttons;

private:
    void _limitOrder();
    void _showChoice();

    Kind kind_;
};

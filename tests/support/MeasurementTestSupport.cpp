/*
 * Builds finished spectra without running a scan, and types text into input fields through
 * simulated key presses.
 */
#include "MeasurementTestSupport.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QTest>

SpectrumPtr makeSpectrum(const QString& type, int index, double start, double end,
                         bool is_reference, QList<qint64> counts) {
    auto spectrum = std::make_shared<Spectrum>();
    // The small tolerance keeps the end point in spite of rounding: 400 to 402 gives 400, 401 and
    // 402.
    for (double wavelength = start; wavelength <= end + 1e-9; wavelength += 1)
        spectrum->wavelengths << wavelength;
    // Default counts rise by 10, so three points get 1000, 1010 and 1020. Counts passed in are
    // used as they are, and their number should match the wavelengths.
    if (counts.isEmpty())
        for (qsizetype i = 0; i < spectrum->wavelengths.size(); ++i)
            counts << 1000 + 10 * i;
    spectrum->counts = counts;
    spectrum->measurement_type = type;
    spectrum->name = QString("%1 %2").arg(type).arg(index);
    spectrum->timestamp = "2024-05-01 14:03:07";
    spectrum->colour = "#12ab34";
    spectrum->is_reference = is_reference;
    spectrum->index = index;
    spectrum->settings.measurement_type = type;
    spectrum->settings.start_wavelength = start;
    spectrum->settings.end_wavelength = end;
    spectrum->settings.step_wavelength = 1;
    spectrum->values = QList<double>(counts.begin(), counts.end());
    return spectrum;
}

// Selecting the old content first lets the typed text replace it.
void typeInto(QWidget* field, const QString& text) {
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        spin->selectAll();
    else if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    QTest::keyClicks(field, text);
}

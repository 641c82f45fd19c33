#pragma once

#include "models/data_models/MeasurementData.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

// A finished spectrum as a scan makes it: counts, plot item with the plotted values, settings.
SpectrumPtr makeSpectrum(const QString& type, int index, double start, double end,
                         bool is_reference = false, QList<qint64> counts = {});

// Types text into a spin box or line edit as the user would (the field keeps the focus).
void typeInto(QWidget* field, const QString& text);

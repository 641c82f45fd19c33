#include "MeasurementSignals.h"

MeasurementSignals::MeasurementSignals(QObject* parent) : QObject(parent) {
    // Types that cross threads in queued signals.
    qRegisterMetaType<ErrorInfo>();
    qRegisterMetaType<SpectrumPtr>();
}

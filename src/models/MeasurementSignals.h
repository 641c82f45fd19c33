#pragma once

#include "TavrelCommon/ErrorInfo.h"
#include "models/data_models/MeasurementData.h"

#include <QObject>
#include <QString>

// The signals through which a scan task reports. Made on the thread that makes the task (the GUI
// thread), so receivers there get every emission queued, in emission order.
class MeasurementSignals : public QObject {
    Q_OBJECT

public:
    explicit MeasurementSignals(QObject* parent = nullptr);

signals:
    void comm_error_signal(const ErrorInfo& error);
    void count_warning_signal(const QString& warning);
    void data_signal(double wavelength, double value);
    void error_signal(const ErrorInfo& error); // declared for the presenter; never emitted
    void finished_signal();
    void message_signal(const QString& message);
    void new_signal(const QString& colour, bool is_reference);
    void ref_warning_signal(const QString& warning);
    void spectrum_signal(const SpectrumPtr& spectrum);
    void unhandled_signal(const ErrorInfo& error);
    // The scan's journal cannot be written (why, for the user); the scan goes on. Once a task.
    void journal_error_signal(const QString& reason);
};

#pragma once

#include "TavrelCommon/Logging.h"
#include "TavrelDeviceFinder/DeviceDetails.h"
#include "models/MeasurementSignals.h"
#include "models/ScanJournal.h"
#include "models/data_models/MeasurementData.h"
#include "models/data_models/SettingsData.h"
#include "models/hardware_models/TavrelInstrument.h"
#include "util/TaskPool.h"

#include <QRunnable>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <variant>

QString to_text(const ReferenceArgument& reference);

// The most points a scan may have: far more than any range and step of the instrument give, and
// few enough that the lists of a scan stay small.
constexpr qsizetype MAX_WAVELENGTH_POINTS = 100000;

// The scan's wavelengths: the half-open range from start towards end + step/2 (the step's sign
// follows start and end), element i >= 2 being start + i * ((start + step) - start), exactly as
// an arange in double precision. Start = end gives one point. Throws ValueError when the range
// would have more than MAX_WAVELENGTH_POINTS points or no finite number of them (a step of 0, a
// number that is not finite).
QList<double> wavelength_list(double start, double end, double step);

// The scan routine shared by the measurement kinds. On a pool thread it connects to the
// instrument, measures a background with the lights off, steps the kind's monochromator over the
// wavelength range reading the kind's detector, reports each point and hands over a finished
// Spectrum; periodically when the settings ask for it.
//
// A task is made, connected, given its measurement_index and started once (start_task, see
// util/TaskPool.h); it is never reused. Its owner holds it in a std::shared_ptr and may drop it
// at any time; finished_signal is always its last signal. Before that signal the task has closed
// its link on its own thread, whatever happened.
//
// The GUI thread talks to a task only through the calls below: setStop(),
// answerReferenceQuestion() and the read-only state queries. Auto-delete is off, so an owner that
// waits for the pool (the command line) may also start it with QThreadPool::start.
class BaseMeasurement : public QRunnable {
public:
    static constexpr const char* REFERENCE_QUESTION =
        "Selected reference spectrum length does not match measurement length. Continue without "
        "reference measurement?\n(A reference can be added later.)";
    static constexpr const char* REFERENCE_WAVELENGTH_QUESTION =
        "Selected reference spectrum was measured at other wavelengths than this measurement. "
        "Continue without reference measurement?\n(A reference can be added later.)";
    // Ends the name of the spectrum of a run that a communication failure cut short.
    static constexpr const char* INCOMPLETE_SUFFIX = " (incomplete)";
    static constexpr const char* SATURATION_WARNING =
        "One or more measurements are saturating the detector. Consider reducing the light power "
        "or slit width to avoid saturation.";

    BaseMeasurement(const TavrelFluorometerDetails& device, const MeasurementSettings& settings,
                    const ReferenceArgument& reference = {});
    ~BaseMeasurement() override;
    BaseMeasurement(const BaseMeasurement&) = delete;
    BaseMeasurement& operator=(const BaseMeasurement&) = delete;

    // Asks the task to stop; it ends at the next point, pass, reading or sleep. A stop made before
    // the pool starts the task holds: the task then sends nothing to the instrument and emits only
    // finished_signal. Any thread.
    void setStop();
    // The user's answer to ref_warning_signal: true goes on without the reference, false ends
    // the run before its first point. Either way the task stops waiting. Any thread.
    void answerReferenceQuestion(bool continue_without_reference);

    bool isStopped() const { return stop; }
    // True while the task waits for the answer to the reference question.
    bool isWaiting() const { return wait; }
    // True once any single reading has reached the detector's maximum count.
    bool isSaturated() const { return saturated; }

    const LaterPtr<MeasurementSignals> measurement_signals;
    const std::unique_ptr<Spectrophotometer> fluorometer;
    const MeasurementSettings settings;
    const TavrelFluorometerDetails device; // the instrument the spectra are measured on
    const bool is_reference;
    // The reference as it was when the task was made. The pool thread reads only this copy
    // (name, colour, wavelengths, counts, settings), never the listed spectrum, which the user may
    // rename or recolour while the scan runs.
    std::shared_ptr<const Spectrum> referenceSnapshot() const { return reference_snapshot_; }
    FluoroMonochromator* monochromator = nullptr; // chosen by the kind
    FluoroSiPM* sipm = nullptr;                   // chosen by the kind
    int light_source = 1;
    // Set by the owner before the task starts; grows by one after every periodic run.
    std::optional<int> measurement_index;
    // Set by the owner before the task starts, or none: the safety copy of every run's points.
    // The owner takes a run's file once the run's spectrum is in its list (takeRun) and removes
    // it once the spectrum is saved or deleted.
    std::shared_ptr<ScanJournal> journal;

    // The steps of a task; the kinds call or replace them.
    virtual void _runMeasurementLoop();
    virtual void _runMeasurement();
    virtual qint64 _measureBackground();
    virtual void _initialise();
    virtual QList<double> _getWavelengthList();
    virtual qint64 _measureWavelength(double wavelength, qint64 background);
    virtual void _delayMeasurement();
    virtual qint64 _averageCounts();
    virtual qint64 _accumulateCounts();
    virtual std::optional<QList<qint64>> _checkReference(const QList<double>& wavelengths);
    // The reference count of each point, or none: run without one. The scan's own check of the
    // listed reference (_checkReference); a trace measures or looks up its blank here.
    virtual std::optional<QList<qint64>> _referenceCounts(const QList<double>& wavelengths,
                                                          qint64 background);
    // The x value of point i (the monochromator's wavelength, a trace's time), once it is due;
    // none when the run has no more points.
    virtual std::optional<double> _nextPoint(const QList<double>& wavelengths, qsizetype i);
    virtual void _saturationWarning();
    virtual void _finalise();
    virtual double _specificMeasurementStep(qint64 sample, qint64 reference_count);

    // One detector reading, reconnecting once after a ConnectionError.
    virtual qint64 _readDetector();
    // The spectrofluorometer behind `fluorometer`, or null on a spectrophotometer.
    Spectrofluorometer* spectrofluorometer() const;

protected:
    // The task entry point shared by the kinds: the loop, failure handling, the link closed, then
    // finished_signal.
    void _runTask(const QString& kind_name);
    // The run's spectrum from the points recorded so far; `incomplete` marks (and names) one
    // that a communication failure cut short.
    SpectrumPtr _makeSpectrum(const QList<double>& wavelengths, const QList<qint64>& counts,
                              const QList<double>& plotted, const QString& timestamp,
                              const QString& colour, bool incomplete) const;
    // Reports the journal's failure, once per task: the scan goes on without it.
    void _journalFailed();
    // Switches the white light and, on a spectrofluorometer, the UV light off.
    void _lightsOff();
    // Makes `reference` the one handed on to the spectra (a copy of it the one this thread
    // reads); null: none.
    void _setReference(SpectrumPtr reference);
    // Asks the user (ref_warning_signal) and waits for the answer; false when the answer was no
    // or a stop came meanwhile.
    bool _askUser(const QString& question);
    // Sleeps in 10 ms steps for `seconds` or until `stop` is set.
    void _sleepUnlessStopped(double seconds);

    Logger logger;
    // Written by the GUI thread through the calls above, read by the task's thread.
    std::atomic<bool> stop{false};
    std::atomic<bool> wait{false};
    std::atomic<bool> saturated{false};
    bool journal_warned_ = false;

private:
    // The listed reference spectrum: handed on, unread, to the spectra of the task, which share
    // it with the list. Dropped (with the snapshot) once the user chose to go on without it.
    SpectrumPtr reference_;
    std::shared_ptr<const Spectrum> reference_snapshot_;
};

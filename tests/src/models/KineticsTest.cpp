/*
 * Tests measurements taken at one wavelength over time, from the table of kinds, the saved file
 * and the refused settings to whole runs on a simulated instrument and recovery from a journal. A
 * trace uses the same Spectrum type as a scan and keeps its sample times in the wavelengths list,
 * which is why times are read from there throughout. A run is set up in a fixed order: the
 * fixture, the measurement on its device, the index and clock where needed, then a ScanRecorder,
 * which runs the measurement and gathers its events and spectra. Two tests put in a clock that
 * follows the simulator's time; the other runs keep the measurement's own.
 */
#include "support/QStringPrinting.h"
#include "support/ScanRecorder.h"
#include "support/SimulatedInstrumentFixture.h"
#include "support/TestSupport.h"

#include "TavrelProcessing/KineticFits.h"
#include "models/KineticsMeasurement.h"
#include "models/SavedScanFile.h"
#include "models/ScanJournal.h"
#include "models/SpectrumFileReader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The simulated instrument's own time as the trace's clock: waiting advances it at once, and
// every look at it costs `look_cost` seconds, as a real clock read and the work around it do.
// The sample's change follows the same time, so a trace taken in no time is true to it.
class InstrumentTimeClock : public MonotonicClock {
public:
    // Holds the simulator by reference, so the simulator must outlive the clock. With the default
    // cost of 0, looking at the time does not move it.
    explicit InstrumentTimeClock(sim::InstrumentSimulator& simulator, double look_cost = 0.0)
        : simulator_(simulator), look_cost_(look_cost) {}
    double now() override {
        double time = 0.0;
        simulator_.withInstrument([&](sim::SimulatedInstrument& instrument) {
            // The cost is added before the time is read, so the caller sees it: with 1e-4, a look
            // at 10 s returns 10.0001 s.
            instrument.clock().now += look_cost_;
            time = instrument.clock().now;
        });
        return time;
    }
    // The stop flag can be ignored, since the jump in time returns at once and leaves no wait to
    // interrupt.
    void waitUntil(double time, const std::atomic<bool>&) override {
        simulator_.withInstrument(
            [&](sim::SimulatedInstrument& instrument) { instrument.clock().advanceTo(time); });
    }

private:
    sim::InstrumentSimulator& simulator_;
    const double look_cost_;
};

// Prepares a trace for the fit: x takes the sample times, which the trace holds as wavelengths,
// and y the computed values, not the counts.
Series traceSeries(const Spectrum& trace) {
    Series series;
    series.x.assign(trace.wavelengths.begin(), trace.wavelengths.end());
    series.y.assign(trace.values.begin(), trace.values.end());
    return series;
}

// Answers the blank questions as a user does: the clear cuvette in for the blank, then `sample`.
void swapSamples(ScanRecorder& recorder, sim::InstrumentSimulator& simulator,
                 const sim::SimulatedSample& sample) {
    // The counter lives in the lambda, hence mutable. It is raised before the comparison, so the
    // first question puts in the clear cuvette and any later one the sample. The sample is copied,
    // the simulator only referred to. Returning true lets the run go on.
    recorder.answer = [&simulator, sample, asked = 0]() mutable {
        simulator.setSample(++asked == 1 ? sim::SimulatedSample::clearCuvette() : sample);
        return true;
    };
}

// Builds a reference as if picked from the list of spectra. Wavelengths and counts belong together
// by position, so they need the same length, and at least one wavelength is required because the
// first and last set the range.
SpectrumPtr listedReference(const QString& type, QList<double> wavelengths, QList<qint64> counts) {
    auto reference = std::make_shared<Spectrum>();
    reference->name = "Solvent";
    reference->measurement_type = type;
    reference->is_reference = true;
    reference->timestamp = "2026-01-02 03:04:05";
    reference->colour = "#102030";
    // Has to come before the wavelengths are moved away below.
    reference->settings = scanSettings(type, wavelengths.first(), wavelengths.last());
    reference->wavelengths = std::move(wavelengths);
    reference->counts = std::move(counts);
    return reference;
}

} // namespace

TEST(KineticsKinds, TracesAreMeasuredOverTimeAndFollowASpectrumKind) {
    for (const MeasurementKindInfo& kind : measurement_kinds()) {
        // Compares two truths, so it fails both for a time kind that follows nothing and for a
        // wavelength kind that follows something.
        EXPECT_EQ(kind.x_axis == XAxis::Time, kind.follows.has_value()) << kind.text.toStdString();
        if (kind.follows) {
            const MeasurementKindInfo& followed = kind_info(*kind.follows);
            // The followed kind must be a spectrum, which rules out a trace that follows another
            // trace.
            EXPECT_EQ(followed.x_axis, XAxis::Wavelength);
            // Sharing the conversion from counts to value keeps a trace's values comparable with
            // the spectrum it follows.
            EXPECT_EQ(kind.value, followed.value) << kind.text.toStdString();
            EXPECT_EQ(kind.needs_fluorometer, followed.needs_fluorometer)
                << kind.text.toStdString();
        }
    }
    EXPECT_EQ(x_axis_of("Absorbance Kinetics"), XAxis::Time);
    EXPECT_EQ(x_axis_of("Absorbance"), XAxis::Wavelength);
    // An unknown name falls back to the wavelength axis and is not an error.
    EXPECT_EQ(x_axis_of("no such kind"), XAxis::Wavelength);
}

// A trace's file: "Time (s)" first, its blank beside every sample, the settings naming the kind,
// the wavelength and the interval; read back, it is the trace it was, and written again the same
// bytes.
TEST(KineticsFile, ATraceIsSavedUnderTimeAndReadsBackAsTheSameTrace) {
    Spectrum trace;
    trace.name = "Assay 3";
    trace.measurement_type = "Absorbance Kinetics";
    trace.timestamp = "2026-02-03 10:11:12";
    trace.colour = "#336699";
    trace.settings = trace_settings("Absorbance Kinetics", 340, 1, 600);
    // Uneven times with digits down to a microsecond, so rounding in the file would break the
    // exact comparisons below.
    trace.wavelengths = {0, 1.000012, 2.5, 3.000001};
    trace.counts = {500000, 400000, 300000, 250000};
    // The blank is a single reading at the trace's wavelength, not one for each sample.
    trace.reference = listedReference("Absorbance Kinetics", {340}, {1000000});
    trace.recomputeValues();
    ASSERT_EQ(trace.values.size(), 4);
    // The first sample has half the blank's counts: log10(1000000 / 500000) = log10(2), about
    // 0.301.
    EXPECT_NEAR(trace.values[0], std::log10(2.0), 1e-12);
    // The one blank count is repeated for all four samples, which also fills the file's reference
    // column.
    EXPECT_EQ(trace.referenceCounts(), QList<qint64>(4, 1000000));

    const QString folder = test_support::temporaryFolder();
    const QString path = save_spectrum(trace, folder);
    const QByteArray bytes = test_support::fileContents(path);
    const QList<QByteArray> lines = bytes.split('\n');
    EXPECT_TRUE(lines[0].startsWith("Time (s),Absorbance Kinetics,Sample Counts,Reference Counts"))
        << lines[0].toStdString();
    EXPECT_TRUE(bytes.contains("Measurement Type,Absorbance Kinetics"));
    EXPECT_TRUE(bytes.contains("Start Wavelength (nm),340"));
    EXPECT_TRUE(bytes.contains("Time Interval (s),1"));
    EXPECT_TRUE(bytes.contains("Total Duration (s),600"));

    const SpectrumPtr read = read_spectrum_file(path);
    // Exact equality of doubles, so the text has to carry enough digits to restore each number.
    EXPECT_EQ(read->wavelengths, trace.wavelengths);
    EXPECT_EQ(read->counts, trace.counts);
    EXPECT_EQ(read->values, trace.values);
    EXPECT_EQ(read->settings, trace.settings);
    EXPECT_FALSE(read->incomplete);
    ASSERT_TRUE(read->reference);
    EXPECT_EQ(read->reference->counts, QList<qint64>{1000000}); // the blank, one reading
    EXPECT_EQ(read->reference->name, "Solvent");
    // Values worked out afresh from the counts and blank that were read must equal those in the
    // file.
    read->recomputeValues();
    EXPECT_EQ(read->values, trace.values);
    const QString again = QDir(folder).filePath("again.csv");
    save_spectrum_to(*read, again, ExistingFile::Replace);
    EXPECT_EQ(test_support::fileContents(again), bytes);
}

TEST(KineticsFile, TheFirstColumnMustSuitTheKind) {
    // Returns the parser's complaint, or an empty string if the file was accepted; the searches
    // below then fail and show it.
    const auto refusal = [](const QByteArray& file) {
        try {
            parse_spectrum_file(file, "t.csv");
        } catch (const SpectrumFileError& error) {
            return error.problem();
        }
        return QString();
    };
    Spectrum trace;
    trace.name = "T";
    trace.measurement_type = "Transmission Kinetics";
    trace.timestamp = "2026-02-03 10:11:12";
    trace.colour = "#336699";
    // No duration is given, so this trace is open-ended; such settings have to survive saving too.
    trace.settings = trace_settings("Transmission Kinetics", 500, 2, std::nullopt);
    trace.wavelengths = {0, 2};
    trace.counts = {5, 6};
    trace.recomputeValues();
    const QString path = save_spectrum(trace, test_support::temporaryFolder());
    QByteArray bytes = test_support::fileContents(path);
    // The unchanged file reads well, so the refusals below come from the altered heading alone.
    EXPECT_EQ(read_spectrum_file(path)->wavelengths, trace.wavelengths);

    QByteArray asSpectrum = bytes;
    // A heading that is valid in itself but belongs to spectra: the complaint names the one this
    // kind needs.
    asSpectrum.replace("Time (s)", "Wavelength (nm)");
    EXPECT_TRUE(refusal(asSpectrum)
                    .contains("but a \"Transmission Kinetics\" file begins with "
                              "\"Time (s)\""))
        << refusal(asSpectrum).toStdString();
    QByteArray other = bytes;
    // A heading of neither sort gets a different complaint, which lists both accepted ones.
    other.replace("Time (s)", "Minutes");
    EXPECT_TRUE(refusal(other).contains("not \"Wavelength (nm)\" or \"Time (s)\""))
        << refusal(other).toStdString();
}

TEST(KineticsSettings, RefusesWhatNoTraceCanRunWith) {
    // The type of instrument matters for the last case, which asks a spectrophotometer for
    // fluorescence.
    SimulatedInstrumentFixture instrument(sim::InstrumentKind::Spectrophotometer);
    struct Case {
        MeasurementSettings settings;
        const char* problem;
    };
    // Each case has one thing wrong and names the words the refusal must contain. The fourth
    // combines an interval and a duration into too many samples: 86400 / 0.1 = 864000, above the
    // limit of 100000.
    const Case cases[] = {
        {trace_settings("Absorbance Kinetics", 400, -1, 10), "sampling interval of -1.0 s"},
        {trace_settings("Absorbance Kinetics", 400, 1, 0), "duration of 0.0 s"},
        {trace_settings("Absorbance Kinetics", 400, 1, 90000), "duration of 90000.0 s"},
        {trace_settings("Absorbance Kinetics", 400, 0.1, 86400),
         "takes more than the 100000 samples"},
        {trace_settings("Absorbance Kinetics", 50, 1, 10), "outside the wavelengths"},
        {trace_settings("Absorbance", 400, 1, 10), "no kinetics measurement"},
        {trace_settings("Fluorescence Kinetics", 500, 1, 10), "need a spectrofluorometer"},
    };
    for (const Case& c : cases) {
        try {
            // The refusal must come from the constructor, before anything is run.
            KineticsMeasurement trace(instrument.device(), c.settings);
            // Records the failure without leaving the test, so the remaining cases are still
            // tried.
            ADD_FAILURE() << "accepted " << c.problem;
        } catch (const ValueError& error) {
            EXPECT_TRUE(error.message().contains(c.problem)) << error.message().toStdString();
        }
    }
}

// The fitted first-order rate of a 60 s trace of the fading dye, against its blank, is the
// simulator's rate within 1 %; the monochromator moves once and the blank is read between the
// two questions.
TEST(KineticsRun, AFirstOrderFitOfASixtySecondTraceGivesTheSamplesRate) {
    SimulatedInstrumentFixture instrument(sim::InstrumentKind::Spectrophotometer);
    // A fixed seed repeats the same noise on every run, so the fit cannot pass one time and fail
    // the next.
    instrument.simulator().setNoiseSeed(7);
    constexpr double RATE = 0.04;
    KineticsMeasurement trace(instrument.device(),
                              trace_settings("Absorbance Kinetics", 500, 0.5, 60),
                              QString("reference"));
    trace.measurement_index = 1;
    // Set before the run starts. The sixty seconds then pass in the simulator, where the dye fades
    // by the same time, and not in the test.
    trace.clock = std::make_shared<InstrumentTimeClock>(instrument.simulator());
    ScanRecorder recorder(trace);
    swapSamples(recorder, instrument.simulator(), sim::SimulatedSample::fadingDye(RATE));
    ASSERT_TRUE(recorder.runToEnd(std::chrono::seconds(60)));

    ASSERT_EQ(recorder.spectra.size(), 1) << recorder.events.join(" ").toStdString();
    const Spectrum& spectrum = *recorder.spectra[0];
    // Two questions: one for the blank, answered with the clear cuvette, and one for the sample.
    EXPECT_EQ(recorder.events.filter("ref_warning").size(), 2);
    // Both ends are sampled: 60 / 0.5 + 1 = 121.
    ASSERT_EQ(spectrum.wavelengths.size(), 121);
    EXPECT_EQ(spectrum.wavelengths.first(), 0.0);
    ASSERT_TRUE(spectrum.reference);
    EXPECT_EQ(spectrum.reference->counts.size(), 1);
    EXPECT_EQ(spectrum.name, "Absorbance Kinetics 1");
    EXPECT_FALSE(spectrum.incomplete);
    // The blank and all samples share one wavelength, so one move serves the whole run.
    EXPECT_EQ(instrument.commandsStartingWith("<MC1 wavelength ").size(), 1)
        << instrument.commands().join(" ").toStdString();

    const FirstOrderFit fit = fit_first_order(traceSeries(spectrum));
    // One percent of 0.04 allows 0.0396 to 0.0404.
    EXPECT_NEAR(fit.k, RATE, RATE * 0.01) << fit.k;
    // Makes sure there was a real change to fit: at this rate exp(-0.04 x 60) is about 0.09, so
    // most of the fading is over by the last sample.
    EXPECT_GT(spectrum.values.first(), spectrum.values.last() + 0.3);
}

// Ten minutes at one sample a second, on a clock whose every look costs 100 us: each sample is
// taken within 1 ms of start + k x interval, however much the looks and the readings take.
TEST(KineticsRun, TenMinutesAtOneSecondDriftByLessThanAMillisecond) {
    SimulatedInstrumentFixture instrument(sim::InstrumentKind::Spectrophotometer);
    KineticsMeasurement trace(instrument.device(),
                              trace_settings("Transmission Kinetics", 500, 1, 600));
    // The cost is what makes this test bite. If each wait were counted from the sample before,
    // even one look of 1e-4 s per sample would add up to 0.06 s over 600 intervals, sixty times
    // the limit.
    trace.clock = std::make_shared<InstrumentTimeClock>(instrument.simulator(), 1e-4);
    ScanRecorder recorder(trace);
    ASSERT_TRUE(recorder.runToEnd(std::chrono::seconds(120)));
    ASSERT_EQ(recorder.spectra.size(), 1);
    const QList<double>& times = recorder.spectra[0]->wavelengths;
    // 600 intervals of 1 s, plus the sample at the start.
    ASSERT_EQ(times.size(), 601);
    // The largest distance from the due time over the whole trace. With an interval of 1 s, sample
    // k is due at k seconds.
    double worst = 0.0;
    for (qsizetype k = 0; k < times.size(); ++k)
        worst = std::max(worst, std::abs(times[k] - static_cast<double>(k)));
    EXPECT_LT(worst, 1e-3);
}

// Readings slower than the interval: the samples due meanwhile are taken back to back, none is
// lost, and each records when it was really taken.
TEST(KineticsRun, ASlowReadingLosesNoSampleAndTheTimesAreTheRealOnes) {
    SimulatedInstrumentFixture instrument(sim::InstrumentKind::Spectrophotometer);
    // The background, then two samples answered; the next three readings come 250 ms late.
    instrument.simulator().injectFault({.kind = sim::FaultKind::Late,
                                        .match = "PD1 read",
                                        .count = 3,
                                        .skip = 3,
                                        .delay = std::chrono::milliseconds(250)});
    KineticsMeasurement trace(instrument.device(),
                              trace_settings("Absorbance Kinetics", 500, 0.05, 1));
    ScanRecorder recorder(trace);
    ASSERT_TRUE(recorder.runToEnd());
    ASSERT_EQ(recorder.spectra.size(), 1);
    const QList<double>& times = recorder.spectra[0]->wavelengths;
    // 1 / 0.05 + 1 = 21, the same number as without the delays.
    ASSERT_EQ(times.size(), 21);
    qsizetype backToBack = 0;
    for (qsizetype k = 1; k < times.size(); ++k) {
        EXPECT_GT(times[k], times[k - 1]);
        EXPECT_GE(times[k], 0.05 * static_cast<double>(k) - 1e-6) << k; // never before it is due
        // Just under the interval of 0.05 s, so it counts the gaps where the trace is catching up.
        if (times[k] - times[k - 1] < 0.049)
            ++backToBack;
    }
    EXPECT_GE(times[3] - times[2], 0.25); // the slow reading's time shows
    // Three delays of 0.25 s put the trace about 0.75 s behind, or 15 intervals, so asking for
    // three short gaps leaves a wide margin.
    EXPECT_GE(backToBack, 3);
}

TEST(KineticsRun, AStopKeepsEverySampleTaken) {
    SimulatedInstrumentFixture instrument(sim::InstrumentKind::Spectrophotometer);
    // Without a duration the trace has no end of its own; the stop below is what ends it.
    KineticsMeasurement trace(instrument.device(),
                              trace_settings("Absorbance Kinetics", 500, 0.01, std::nullopt));
    ScanRecorder recorder(trace);
    QObject::connect(trace.measurement_signals.get(), &MeasurementSignals::data_signal, &recorder,
                     [&] {
                         // Compared for equality, so the stop is asked for at the tenth sample and
                         // not again at later ones.
                         if (recorder.events.filter("data:").size() == 10)
                             trace.setStop();
                     });
    ASSERT_TRUE(recorder.runToEnd());
    ASSERT_EQ(recorder.spectra.size(), 1);
    const Spectrum& spectrum = *recorder.spectra[0];
    // More samples may come in before the stop takes effect, so the number is compared with what
    // was reported and only bounded from below by ten.
    EXPECT_EQ(spectrum.wavelengths.size(), recorder.events.filter("data:").size());
    EXPECT_GE(spectrum.wavelengths.size(), 10);
    // A stop is a regular end, unlike the communication failure in the next test, and the trace is
    // not marked.
    EXPECT_FALSE(spectrum.incomplete);
    // The light must also be off after a run that was cut short.
    EXPECT_EQ(instrument.lightPower(1), 0);
}

TEST(KineticsRun, ACommunicationFailureKeepsTheSamplesAsAnIncompleteTrace) {
    SimulatedInstrumentFixture instrument;
    // Six reads are answered, the background and five samples; the seventh gets no reply.
    instrument.simulator().injectFault(
        {.kind = sim::FaultKind::NoResponse, .match = "PD2 read", .count = -1, .skip = 6});
    // An interval of 0 is accepted, unlike the negative one refused above.
    MeasurementSettings settings = trace_settings("Fluorescence Kinetics", 550, 0, 60);
    settings.light_source = 2;
    KineticsMeasurement trace(instrument.device(), settings);
    trace.measurement_index = 2;
    ScanRecorder recorder(trace);
    ASSERT_TRUE(recorder.runToEnd());
    ASSERT_EQ(recorder.spectra.size(), 1) << recorder.events.join(" ").toStdString();
    const Spectrum& spectrum = *recorder.spectra[0];
    // The kind and the measurement index make up the name, and the suffix marks the trace as cut
    // off.
    EXPECT_EQ(spectrum.name, "Fluorescence Kinetics 2 (incomplete)");
    EXPECT_TRUE(spectrum.incomplete);
    EXPECT_EQ(spectrum.counts.size(), 5); // the background, then five samples
    EXPECT_EQ(recorder.events.filter("data:").size(), 5);
    // The error is reported as well as the trace being kept; one does not replace the other.
    EXPECT_TRUE(recorder.events.contains("comm_error:ConnectionError"));
    EXPECT_EQ(instrument.commandsStartingWith("<MC2 wavelength ").size(), 1);
}

// A listed reference of the quantity the trace follows gives the blank: its count at the
// wavelength, between two points when it has none there. One of another kind is asked about.
TEST(KineticsRun, AListedReferenceGivesItsCountAtTheWavelengthAsTheBlank) {
    SimulatedInstrumentFixture instrument(sim::InstrumentKind::Spectrophotometer);
    const SpectrumPtr solvent = listedReference("Absorbance", {498, 501}, {1000000, 1300000});
    // 500 lies two thirds of the way from 498 to 501, so the count is 1000000 + 300000 x 2/3 =
    // 1200000.
    EXPECT_EQ(count_at(*solvent, 500), 1200000);
    EXPECT_EQ(count_at(*solvent, 501), 1300000);
    // Beyond the last point there is no count, since nothing is extrapolated.
    EXPECT_EQ(count_at(*solvent, 502), std::nullopt);

    KineticsMeasurement trace(instrument.device(),
                              trace_settings("Absorbance Kinetics", 500, 0, 0.2), solvent);
    ScanRecorder recorder(trace);
    ASSERT_TRUE(recorder.runToEnd());
    ASSERT_EQ(recorder.spectra.size(), 1);
    const Spectrum& spectrum = *recorder.spectra[0];
    // The listed reference supplies the blank, so the user is not asked for one.
    EXPECT_FALSE(recorder.events.contains("ref_warning"));
    ASSERT_TRUE(spectrum.reference);
    EXPECT_EQ(spectrum.reference->name, "Solvent");
    // Only the count at the trace's wavelength is kept, not the two points it came from.
    EXPECT_EQ(spectrum.reference->counts, QList<qint64>{1200000});
    // The trace's first value is exactly what an absorbance spectrum would give for the same
    // counts.
    EXPECT_EQ(spectrum.values[0],
              kind_info(MeasurementKind::Absorbance).value(spectrum.counts[0], 1200000));
    EXPECT_EQ(solvent->counts.size(), 2); // the listed spectrum is left as it was

    // An emission spectrum covers 500 nm but measures another quantity, so it cannot serve as the
    // blank.
    const SpectrumPtr emission = listedReference("Fluorescence Emission", {400, 600}, {1, 2});
    KineticsMeasurement other(instrument.device(),
                              trace_settings("Absorbance Kinetics", 500, 0, 0.2), emission);
    ScanRecorder asked(other);
    ASSERT_TRUE(asked.runToEnd());
    // One question here, not the two of a measured blank: once it is answered, the trace runs
    // without a reference.
    EXPECT_EQ(asked.events.filter("ref_warning").size(), 1);
    ASSERT_EQ(asked.spectra.size(), 1);
    EXPECT_FALSE(asked.spectra[0]->reference);
}

// Killed while it samples, a trace's journal holds every sample reported, and reads back as the
// trace.
TEST(KineticsJournal, ATraceKilledMidwayIsRecoveredWithEverySampleItReported) {
    const QString journals = test_support::temporaryFolder();
    QProcess probe;
    // The probe is a separate process, so that it can be killed. It gets the journal folder, and
    // its 9 matches the number of samples awaited below.
    probe.start(SCAN_JOURNAL_PROBE, {journals, "9", "trace"});
    QList<double> times;
    const bool reported = test_support::waitUntil(
        [&] {
            // Takes only complete lines, leaving a half-written one for the next look. The time is
            // the second field of a line.
            while (probe.canReadLine())
                times << QString(probe.readLine()).split(' ').value(1).toDouble();
            // Also ends when the probe is no longer running, so a crash does not use up the whole
            // minute. The count check below then fails and prints the probe's error output.
            return times.size() >= 9 || probe.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(60));
    // Killed outright, so the probe gets no chance to finish its journal; what was already written
    // has to be enough.
    probe.kill();
    // The journal is read only after the process has ended.
    probe.waitForFinished(10000);
    ASSERT_TRUE(reported);
    ASSERT_EQ(times.size(), 9) << probe.readAllStandardError().toStdString();

    const QStringList files = QDir(journals).entryList(QDir::Files);
    // One trace leaves one journal, and its name is not known beforehand, so the folder is listed.
    ASSERT_EQ(files.size(), 1);
    const RecoveredScan recovered = read_scan_journal(QDir(journals).filePath(files[0]));
    EXPECT_EQ(recovered.spectrum->measurement_type, "Absorbance Kinetics");
    // The times must equal the printed ones exactly, so neither the journal nor the output may
    // round them differently.
    EXPECT_EQ(recovered.spectrum->wavelengths, times);
    EXPECT_EQ(recovered.spectrum->counts.size(), 9);
    EXPECT_EQ(recovered.spectrum->settings.time_interval, 0.0);
}

/*
 * Checks that a spectrum saved as CSV reads back equal, and that a file which cannot be trusted as
 * a spectrum is refused with its path, line and problem. The helpers build spectra with
 * predictable numbers, the tests save them with save_spectrum, optionally change the bytes, and
 * pass the path to read_spectrum_file. Round trips compare fields and then the bytes of a second
 * save, while the damage tests expect a SpectrumFileError. The expected line numbers and replaced
 * fragments depend on the exact counts, wavelengths and detail rows the helpers produce, so a
 * change to a helper can shift many expectations at once.
 */
#include "models/SpectrumFileReader.h"
#include "models/AbsorbanceMeasurement.h"
#include "models/SavedScanFile.h"

#include "TavrelCommon/TextForm.h"
#include "support/ScanRecorder.h"
#include "support/SimulatedInstrumentFixture.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Values as the file writes them, so that not-a-number compares equal to itself.
QStringList writtenValues(const QList<double>& values) {
    // Equality is equality as written: two numbers match here when format_real gives them the same
    // text, and a direct comparison of lists holding NaN would fail even for identical lists.
    QStringList list;
    for (const double value : values)
        list << format_real(value);
    return list;
}

// The ASSERT macros return from the function they stand in, which is why this helper returns void.
// A failure here is recorded but does not stop the calling test, which goes on with whatever is on
// the disk.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The scan range is derived from the number of points, so that a spectrum built with the same
// number counts as complete: 5 points give 400 + 4 * 0.5 = 402 as the end. A test that wants a
// partly filled range sets the settings and the points apart.
MeasurementSettings settingsOf(const QString& type, qsizetype points) {
    MeasurementSettings settings;
    settings.measurement_type = type;
    settings.start_wavelength = 400;
    settings.end_wavelength = 400 + static_cast<double>(points - 1) * 0.5;
    settings.step_wavelength = 0.5;
    settings.delay = 0.125;
    settings.accumulation = 3;
    settings.averaging = 2;
    settings.light_power = 55;
    return settings;
}

// Builds a spectrum without a reference, whose plotted values are simply its counts. The name
// comes from the type, so "Absorbance" gives "Absorbance 7", a text that some tests look for in
// the saved bytes.
SpectrumPtr spectrumOfPoints(const QString& type, qsizetype points, bool isReference = false) {
    auto spectrum = std::make_shared<Spectrum>();
    spectrum->settings = settingsOf(type, points);
    QList<double> plotted;
    for (qsizetype i = 0; i < points; ++i) {
        // Halves are exact in binary floating point, so wavelengths can be compared with plain
        // equality after a round trip.
        spectrum->wavelengths << 400.0 + static_cast<double>(i) * 0.5;
        // The first five counts are 1000, 1037, -926, 1111 and 1148. The third is pushed below
        // zero so that negative counts are covered in nearly all tests, and the damage cases
        // search for 1037, 1111 and 1148 to hit a chosen line.
        spectrum->counts << 1000 + i * 37 - (i == 2 ? 2000 : 0);
        plotted << static_cast<double>(spectrum->counts.last());
    }
    spectrum->name = type + " 7";
    spectrum->measurement_type = type;
    spectrum->timestamp = "2024-05-01 12:00:00";
    spectrum->colour = "#A1B2C3";
    spectrum->is_reference = isReference;
    spectrum->index = 7;
    spectrum->values = plotted;
    return spectrum;
}

// Attaches a reference of the same length and values of the kind the type computes.
void attachReference(Spectrum& spectrum, const QString& name) {
    // The reference takes its length from the wavelengths, while the loop below runs over the
    // counts, so both must have the same length when this is called. A test that shortens the
    // sample does so afterwards.
    auto reference = spectrumOfPoints(spectrum.measurement_type, spectrum.wavelengths.size(), true);
    reference->name = name;
    QList<double> plotted;
    for (qsizetype i = 0; i < spectrum.counts.size(); ++i) {
        reference->counts[i] = 5000 + i;
        // Fluorescence values are the difference of the counts, for example 1000 - 5000 = -4000
        // for the first point. The other types get values made up without looking at the counts,
        // starting at one third and growing in the seventh decimal, so a value computed anew from
        // the counts would not pass for the saved one.
        const bool fluorescence = spectrum.measurement_type.startsWith("Fluorescence");
        plotted << (fluorescence ? static_cast<double>(spectrum.counts[i] - reference->counts[i])
                                 : 1.0 / 3.0 + static_cast<double>(i) * 1e-7);
    }
    spectrum.reference = reference;
    spectrum.values = plotted;
}

// Makes the spectrum one whose values were derived: no counts, no reference, an origin.
void makeValuesOnly(Spectrum& spectrum, SpectrumOrigin origin) {
    // Dropping the counts and the reference leaves the origin as the account of where the values
    // come from. The values must already be filled, because the loop below only overwrites
    // existing entries: three points become 0.25, about 0.107 and about -0.036.
    spectrum.counts.clear();
    spectrum.reference.reset();
    spectrum.origin = std::move(origin);
    for (qsizetype i = 0; i < spectrum.values.size(); ++i)
        spectrum.values[i] = 0.25 - static_cast<double>(i) / 7.0;
}

// The first source name holds a comma and quotes and so needs CSV quoting, and the second starts
// with an equals sign. One source has a digest and the other has none, which the file writes as
// "not saved". The three steps cover no parameters, whole parameters and fractional ones. In the
// file this origin takes eight lines: one for the kind, two for each source and one for each step.
SpectrumOrigin derivedOrigin() {
    return SpectrumOrigin{SpectrumOrigin::Kind::Derived,
                          {{"Sample, \"A\"", QString(64, 'a')}, {"=Blank", std::nullopt}},
                          {{ProcessingOperation::Difference, {}},
                           {ProcessingOperation::Smooth, {11, 2}},
                           {ProcessingOperation::BaselineLine, {400.5, 401.25}}}};
}

// One spectrum to save and read. The label becomes part of the test's name, so it must be unique
// within the suite and consist of letters, digits and underscores.
struct RoundTripCase {
    const char* label;
    QString type;
    qsizetype points;
    bool isReference;
    QString reference; // the attached reference's name; none when null
    // Applied after the reference is attached and before saving, so it can override values or
    // remove the reference again.
    std::function<void(Spectrum&)> adjust;
};

void unchanged(Spectrum&) {}

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, ReadingAndSavingAgainGivesTheSameBytes) {
    const RoundTripCase& c = GetParam();
    SpectrumPtr original = spectrumOfPoints(c.type, c.points, c.isReference);
    // Null and empty differ here: a case written with {} gets no reference, while one written with
    // "" gets a reference whose name is empty.
    if (!c.reference.isNull())
        attachReference(*original, c.reference);
    // This must come last in the preparation. A case that sets its own values would otherwise lose
    // them to attachReference.
    c.adjust(*original);
    const QString folder = test_support::temporaryFolder();
    const QString path = save_spectrum(*original, folder);

    const SpectrumPtr read = read_spectrum_file(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->wavelengths, original->wavelengths);
    EXPECT_EQ(read->counts, original->counts);
    EXPECT_EQ(read->name, original->name);
    EXPECT_EQ(read->measurement_type, original->measurement_type);
    EXPECT_EQ(read->timestamp, original->timestamp);
    EXPECT_EQ(read->colour, original->colour);
    EXPECT_EQ(read->notes, original->notes);
    EXPECT_EQ(read->is_reference, original->is_reference);
    EXPECT_EQ(read->settings, original->settings);
    // The original has index 7, but the index is not restored from the file, so a spectrum just
    // read has none.
    EXPECT_FALSE(read->index.has_value());
    // The plotted values are compared by their written form because one case holds NaN and
    // infinity.
    EXPECT_EQ(writtenValues(read->plottedValues()), writtenValues(original->plottedValues()));
    EXPECT_EQ(read->origin, original->origin);
    // Whether there is a reference at all is settled first, and as an assertion, since the checks
    // below dereference both pointers.
    ASSERT_EQ(bool(read->reference), bool(original->reference));
    if (original->reference) {
        EXPECT_EQ(read->reference->name, original->reference->name);
        EXPECT_EQ(read->reference->counts, original->reference->counts);
        EXPECT_EQ(read->reference->wavelengths.size(), original->reference->counts.size());
        EXPECT_TRUE(read->reference->is_reference);
    }

    // Saving the spectrum that was read and comparing bytes also covers what the field checks
    // above leave out, such as the order of the detail rows, the quoting and the line ends.
    const QString again = QDir(folder).filePath("again.csv");
    save_spectrum_to(*read, again);
    EXPECT_EQ(test_support::fileContents(again), test_support::fileContents(path));
}

INSTANTIATE_TEST_SUITE_P(
    EveryTypeWithAndWithoutReference, RoundTrip,
    testing::Values(
        RoundTripCase{"Absorbance", "Absorbance", 3, false, {}, unchanged},
        RoundTripCase{"AbsorbanceWithReference", "Absorbance", 3, false, "Blank 1", unchanged},
        RoundTripCase{"Transmission", "Transmission", 21, false, {}, unchanged},
        RoundTripCase{"TransmissionWithReference", "Transmission", 21, false, "Blank 2", unchanged},
        RoundTripCase{"Emission",
                      "Fluorescence Emission",
                      5,
                      false,
                      {},
                      [](Spectrum& s) {
                          // The light source and the excitation wavelength are set only in some
                          // cases, so files both with and without these optional settings are
                          // read.
                          s.settings.light_source = 1;
                          s.settings.excite_wavelength = 385.5;
                      }},
        RoundTripCase{"EmissionWithReference", "Fluorescence Emission", 16, false, "Buffer",
                      [](Spectrum& s) { s.settings.light_source = 2; }},
        RoundTripCase{"Excitation",
                      "Fluorescence Excitation",
                      4,
                      false,
                      {},
                      [](Spectrum& s) { s.settings.measure_wavelength = 520.0; }},
        RoundTripCase{"ExcitationWithReference", "Fluorescence Excitation", 4, false, "Dark",
                      [](Spectrum& s) { s.settings.measure_wavelength = 520.0; }},
        RoundTripCase{"ReferenceSpectrum", "Transmission", 30, true, {}, unchanged},
        RoundTripCase{"PeriodicWithNotesThatNeedQuoting",
                      "Absorbance",
                      2,
                      false,
                      {},
                      [](Spectrum& s) {
                          s.settings.time_interval = 60.0;
                          s.settings.total_duration = 3600.0;
                          s.name = "Probe, \"dilute\" µ";
                          // Line feeds and tabs are allowed in notes and must survive inside a
                          // quoted cell, which then spans several lines of the file. A carriage
                          // return in the notes is refused, as a damage case shows.
                          s.notes = "line one\nline two, with \"quotes\"\n\tthird";
                      }},
        RoundTripCase{"FormulaLikeTexts", "Absorbance", 2, false, "=Blank",
                      [](Spectrum& s) {
                          // Texts that start with =, @, + or - are taken for formulas by
                          // spreadsheet programs. However they are written, the reader has to
                          // return the text exactly as it was given.
                          s.name = "@SUM(A1)";
                          s.notes = "-5 mg\n+ buffer";
                      }},
        RoundTripCase{"ReferenceWithEmptyNameAndNumbersOfEveryForm", "Absorbance", 3, false, "",
                      [](Spectrum& s) {
                          s.values = {std::numeric_limits<double>::infinity(), std::nan(""), 1e-05};
                          // The last count is 2^53 + 1, which a double cannot hold: read by way of
                          // a double it would come back as 9007199254740992. Counts therefore have
                          // to be parsed as integers.
                          s.counts = {-5, 0, 9007199254740993};
                      }},
        RoundTripCase{"ReferenceNamedNone", "Transmission", 2, false, "None", unchanged},
        RoundTripCase{"DerivedFromTwoSources",
                      "Absorbance",
                      30,
                      false,
                      {},
                      [](Spectrum& s) { makeValuesOnly(s, derivedOrigin()); }},
        RoundTripCase{"DerivedFluorescenceWithWholeAndOtherValues",
                      "Fluorescence Emission",
                      3,
                      false,
                      {},
                      [](Spectrum& s) {
                          s.settings.light_source = 2;
                          // This fills the values from its own formula, so the case's own values
                          // have to be set after it. The first of them, 12.0, is a whole number,
                          // yet the column must be read as values and not as counts because the
                          // file has an origin.
                          makeValuesOnly(s, derivedOrigin());
                          s.values = {12.0, -0.5, std::nan("")};
                      }},
        RoundTripCase{"Imported",
                      "Transmission",
                      2,
                      false,
                      {},
                      [](Spectrum& s) {
                          // An imported spectrum has a source but no steps. A derived one must
                          // have at least one step, as the case DerivedWithoutSteps shows.
                          makeValuesOnly(s, {SpectrumOrigin::Kind::Imported,
                                             {{"other.jdx", QString(64, 'f')}},
                                             {}});
                      }}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.label; });

// A values-only spectrum is its wavelengths and values: its table and file have those two
// columns, and neither a reference nor a recomputation changes its values.
TEST(SpectrumFileReader, AValuesOnlySpectrumIsItsValues) {
    SpectrumPtr spectrum = spectrumOfPoints("Absorbance", 3);
    makeValuesOnly(*spectrum, derivedOrigin());
    // A copy taken before the recomputation. With no counts to compute from, recomputeValues has
    // to leave the values as they are.
    const QList<double> values = spectrum->values;
    spectrum->recomputeValues();
    EXPECT_EQ(spectrum->values, values);
    EXPECT_EQ(spectrum->getHeaders(true), QStringList({"Wavelength (nm)", "Absorbance"}));
    // Asserted rather than expected, because the next line indexes the second row, which holds
    // 400.5 and 0.25 - 1/7.
    ASSERT_EQ(spectrum->dataAsRows().size(), 3);
    EXPECT_EQ(spectrum->dataAsRows()[1], QVariantList({400.5, values[1]}));

    const QString path = save_spectrum(*spectrum, test_support::temporaryFolder());
    const QByteArray bytes = test_support::fileContents(path);
    // The header has only two columns, while the rows below have five cells: wavelength, value, an
    // empty separator, and the name and text of a detail.
    EXPECT_TRUE(bytes.startsWith("Wavelength (nm),Absorbance\r\n400.0,0.25,,Name,Absorbance 7\r\n"))
        << bytes.toStdString();
    EXPECT_TRUE(bytes.contains(",,,Origin,Derived\r\n,,,Source 1,\"Sample, \"\"A\"\"\"\r\n"));
    // The exact text of the steps is part of the file format, including the parameter names and
    // their order. The reader depends on it, so a changed spelling here means that files saved
    // earlier no longer read the same.
    EXPECT_TRUE(bytes.contains(",,,Source 2 SHA-256,not saved\r\n,,,Step 1,difference\r\n"
                               ",,,Step 2,smooth window=11 order=2\r\n"
                               ",,,Step 3,baseline-line first=400.5 second=401.25\r\n"));
    const SpectrumPtr read = read_spectrum_file(path);
    EXPECT_TRUE(read->counts.isEmpty());
    // The settings span 400 to 401 in steps of 0.5, which makes three points, and all three are
    // present.
    EXPECT_FALSE(read->incomplete);
    EXPECT_EQ(read->file_sha256.size(), 64);
}

// The settings still describe six points, and the reference was attached while the sample had all
// six. After the cut the file has three sample points beside six reference counts.
TEST(SpectrumFileReader, AReferenceLongerThanAStoppedScanKeepsItsCounts) {
    SpectrumPtr original = spectrumOfPoints("Absorbance", 6);
    attachReference(*original, "Blank 1");
    // The scan was stopped after three of its six points.
    original->wavelengths = original->wavelengths.mid(0, 3);
    original->counts = original->counts.mid(0, 3);
    original->values = original->values.mid(0, 3);
    const QString path = save_spectrum(*original, test_support::temporaryFolder());

    const SpectrumPtr read = read_spectrum_file(path);
    EXPECT_EQ(read->wavelengths.size(), 3);
    ASSERT_TRUE(read->reference);
    EXPECT_EQ(read->reference->counts, original->reference->counts);
    // The reference's wavelengths go on past the sample's last one, 401.0, at the same spacing of
    // 0.5 up to 402.5, so that each of its six counts has a wavelength.
    EXPECT_EQ(read->reference->wavelengths,
              QList<double>({400.0, 400.5, 401.0, 401.5, 402.0, 402.5}));
}

// A reference spectrum read back from its file serves a new scan as it did when it was measured,
// and the sample saved with it reads back with that reference.
TEST(SpectrumFileReader, AReadReferenceServesANewScan) {
    SimulatedInstrumentFixture instrument;
    const QString folder = test_support::temporaryFolder();
    // The blank and the sample use the same range, so the reference fits the sample point by
    // point. The last argument is a text here and a spectrum below, and the run with the text
    // yields a spectrum marked as a reference.
    AbsorbanceMeasurement blank(instrument.device(), scanSettings("Absorbance", 400, 404),
                                QString("reference"));
    ScanRecorder blankRun(blank);
    ASSERT_TRUE(blankRun.runToEnd());
    ASSERT_EQ(blankRun.spectra.size(), 1);
    const SpectrumPtr reference = read_spectrum_file(save_spectrum(*blankRun.spectra[0], folder));
    EXPECT_TRUE(reference->is_reference);

    AbsorbanceMeasurement sample(instrument.device(), scanSettings("Absorbance", 400, 404),
                                 reference);
    ScanRecorder sampleRun(sample);
    ASSERT_TRUE(sampleRun.runToEnd());
    // A reference that does not suit the scan would be reported by this event, so its absence
    // shows that nothing the scan checks was lost in the file.
    EXPECT_FALSE(sampleRun.events.contains("ref_warning"))
        << sampleRun.events.join(' ').toStdString();
    ASSERT_EQ(sampleRun.spectra.size(), 1);
    const SpectrumPtr measured = sampleRun.spectra[0];
    // This compares pointers: the measurement keeps the very spectrum that was read and not a
    // copy. It is asserted because the loop below relies on the reference's counts belonging to
    // this measurement.
    ASSERT_EQ(measured->reference, reference);
    // Exact equality is right here, since both sides come from the same function with the same two
    // counts.
    for (qsizetype i = 0; i < measured->counts.size(); ++i)
        EXPECT_EQ(measured->plottedValues()[i], AbsorbanceMeasurement::calculateAbsorbance(
                                                    measured->counts[i], reference->counts[i]));

    const QString path = save_spectrum(*measured, folder);
    const SpectrumPtr read = read_spectrum_file(path);
    ASSERT_TRUE(read->reference);
    EXPECT_EQ(read->reference->name, reference->name);
    EXPECT_EQ(read->reference->counts, reference->counts);
    EXPECT_EQ(read->reference->wavelengths, reference->wavelengths);
    EXPECT_EQ(writtenValues(read->plottedValues()), writtenValues(measured->plottedValues()));
}

// One way to damage a file and the error expected from it. The function gets the bytes of a valid
// file and returns those to be written, and it may ignore its input to supply a wholly different
// file.
struct DamageCase {
    const char* label;
    std::function<QByteArray(QByteArray)> damage;
    int line;        // 0: the file as a whole
    QString problem; // a part of the message
};

class DamagedFile : public testing::TestWithParam<DamageCase> {};

// Line 1 is the header; the 5 points are on lines 2 to 6, the notes on line 6, the settings end on
// line 15.
TEST_P(DamagedFile, IsRefusedNamingTheFileAndTheLine) {
    const DamageCase& c = GetParam();
    SpectrumPtr original = spectrumOfPoints("Absorbance", 5);
    original->notes = "clean";
    const QString folder = test_support::temporaryFolder();
    const QByteArray bytes = test_support::fileContents(save_spectrum(*original, folder));
    const QString path = QDir(folder).filePath("damaged.csv");
    // The damaged bytes go to a second file, so the name in the error is known and does not depend
    // on the name save_spectrum chose.
    writeAll(path, c.damage(bytes));

    try {
        read_spectrum_file(path);
        // If the reading succeeds the test fails at this point. A case whose fragment is no longer
        // found in the file ends here too, because the file is then still valid.
        FAIL() << "the damaged file was read";
    } catch (const SpectrumFileError& error) {
        EXPECT_EQ(error.line(), c.line) << error.message().toStdString();
        EXPECT_EQ(error.path(), path);
        EXPECT_TRUE(error.problem().contains(c.problem)) << error.message().toStdString();
        EXPECT_TRUE(error.message().startsWith(
            c.line ? QString("%1, line %2: ").arg(path).arg(c.line) : path + ": "))
            << error.message().toStdString();
    }
}

// Replaces each occurrence, and gives the bytes back unchanged if there is none. Fragments
// therefore include neighbouring text where a short one could match elsewhere: "nm),Absorbance\r"
// hits the header but not the name "Absorbance 7".
QByteArray replaced(QByteArray bytes, const QByteArray& from, const QByteArray& to) {
    return bytes.replace(from, to);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFile,
    testing::Values(
        DamageCase{"CutInTheMiddleOfALine", [](QByteArray b) { return b.left(b.size() - 3); }, 15,
                   "cut short"},
        DamageCase{"CutAtALineEndInsideTheSettings",
                   [](QByteArray b) { return b.left(b.indexOf(",,,Averaging")); }, 14,
                   "\"Averaging\" is missing"},
        DamageCase{"CutInsideTheHeader", [](QByteArray b) { return b.left(10); }, 1, "cut short"},
        DamageCase{"Empty", [](QByteArray) { return QByteArray(); }, 0, "empty"},
        DamageCase{"WrongHeader",
                   [](QByteArray b) { return replaced(b, "Wavelength (nm),", "Lambda,"); }, 1,
                   "not a spectrum file saved by"},
        DamageCase{"UnknownMeasurement",
                   [](QByteArray b) { return replaced(b, "nm),Absorbance\r", "nm),Turbidity\r"); },
                   1, "no measurement"},
        DamageCase{"ACellTooMany", [](QByteArray b) { return replaced(b, "400.5,", "400,5,"); }, 3,
                   "the line has 6 cells; 5 are expected"},
        DamageCase{"NonNumericWavelength",
                   [](QByteArray b) { return replaced(b, "400.5,", "400.5nm,"); }, 3,
                   "\"400.5nm\" in the column \"Wavelength (nm)\" is not a number"},
        DamageCase{"NonNumericCount", [](QByteArray b) { return replaced(b, "1111", "11 11"); }, 5,
                   "\"11 11\" in the column \"Absorbance\" is not a whole number"},
        DamageCase{"RealCount", [](QByteArray b) { return replaced(b, "1111", "1111.0"); }, 5,
                   "not a whole number"},
        DamageCase{"NonNumericSetting",
                   [](QByteArray b) { return replaced(b, "Delay (s),0.125", "Delay (s),fast"); },
                   12, "the Delay (s) \"fast\" is not a number"},
        DamageCase{"UnknownLightSource",
                   [](QByteArray b) {
                       return replaced(b, "Light Power (%),55\r\n",
                                       "Light Power (%),55\r\n,,,Light Source,Red\r\n");
                   },
                   16, "the Light Source \"Red\" is not \"White\" or \"UV\""},
        DamageCase{
            "MissingLightPower",
            [](QByteArray b) { return replaced(b, "Light Power (%),55", "Light Source,Red"); }, 15,
            "the setting \"Light Power (%)\" is missing before \"Light Source\""},
        DamageCase{"AGapInTheData",
                   [](QByteArray b) { return replaced(b, "\r\n400.5,1037,", "\r\n,1037,"); }, 4,
                   "has a value after an empty cell"},
        DamageCase{"FewerCountsThanWavelengths",
                   [](QByteArray b) { return replaced(b, "402.0,1148,", "402.0,,"); }, 6,
                   "there are 5 wavelengths but 4 counts"},
        DamageCase{"AnotherProgramsCsv", [](QByteArray) { return QByteArray("id,value\n1,2\n"); },
                   1, "the first column is headed \"id\""},
        DamageCase{"NotUtf8",
                   [](QByteArray b) {
                       // The literal is split because a hexadecimal escape takes in all the
                       // hexadecimal digits that follow it. Written in one piece, the e and a of
                       // "ean" would become part of the last escape.
                       return replaced(b, "Notes,clean",
                                       "Notes,cl\xff\xfe"
                                       "ean");
                   },
                   6, "not UTF-8"},
        DamageCase{"UnclosedQuote",
                   [](QByteArray b) { return replaced(b, "Notes,clean", "Notes,\"clean"); }, 6,
                   "ends inside a quoted cell"},
        DamageCase{"ReferenceNamedWithoutCounts",
                   [](QByteArray b) { return replaced(b, "Reference,None", "Reference,Blank"); }, 7,
                   "holds no reference counts"},
        DamageCase{"TypesDisagree",
                   [](QByteArray b) {
                       return replaced(b, "Measurement Type,Absorbance\r\n401.0",
                                       "Measurement Type,Transmission\r\n401.0");
                   },
                   1, "the details \"Transmission\""},
        DamageCase{"ControlCharacterInTheName",
                   [](QByteArray b) { return replaced(b, ",Name,", ",Name,\x1b[31m"); }, 2,
                   "the name holds the control character U+001B"},
        DamageCase{"CarriageReturnInTheNotes",
                   [](QByteArray b) { return replaced(b, "Notes,clean", "Notes,\"cle\ran\""); }, 6,
                   "the notes hold the control character U+000D"},
        DamageCase{"DirectionOverrideInTheReferenceName",
                   [](QByteArray b) {
                       // The three bytes are the UTF-8 form of U+202E, so the file decodes without
                       // error and is refused for the character itself, which would change the
                       // order in which the name is displayed.
                       return replaced(b, "Reference,None", "Reference,\xe2\x80\xaeNone");
                   },
                   7, "the reference's name holds the text-direction character U+202E"},
        // The reading stops at the first row of the wrong shape: the damage further down (a
        // quote never closed) is not even looked at.
        DamageCase{"StopsAtTheFirstRowOfTheWrongShape",
                   [](QByteArray b) { return replaced(b, "400.5,", "400,5,") + "\"open\r\n"; }, 3,
                   "the line has 6 cells; 5 are expected"},
        DamageCase{"AnotherProgramsCsvWithAMark",
                   [](QByteArray) { return QByteArray("\xEF\xBB\xBFid,value\n1,2\n"); }, 1,
                   "the first column is headed \"id\""},
        DamageCase{"TooLarge",
                   [](QByteArray b) { return b + QByteArray(MAX_SPECTRUM_FILE_SIZE, '\n'); }, 0,
                   "larger than 8 MiB"}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.label; });

// The same damage cases for a file that has an origin. It needs a fixture of its own because the
// expected lines depend on this other layout.
class DamagedValuesOnlyFile : public testing::TestWithParam<DamageCase> {};

// Line 1 is the header, the 3 values on lines 2 to 4, the origin on lines 16 to 23.
TEST_P(DamagedValuesOnlyFile, IsRefusedNamingTheFileAndTheLine) {
    const DamageCase& c = GetParam();
    SpectrumPtr original = spectrumOfPoints("Absorbance", 3);
    makeValuesOnly(*original, derivedOrigin());
    const QString folder = test_support::temporaryFolder();
    const QString path = QDir(folder).filePath("damaged.csv");
    writeAll(path, c.damage(test_support::fileContents(save_spectrum(*original, folder))));
    try {
        read_spectrum_file(path);
        FAIL() << "the damaged file was read";
    } catch (const SpectrumFileError& error) {
        EXPECT_EQ(error.line(), c.line) << error.message().toStdString();
        EXPECT_TRUE(error.problem().contains(c.problem)) << error.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedValuesOnlyFile,
    testing::Values(
        DamageCase{"ValueNotANumber", [](QByteArray b) { return replaced(b, "0.25,", "high,"); }, 2,
                   "\"high\" in the column \"Absorbance\" is not a number"},
        DamageCase{"CountsWithoutAnOrigin",
                   [](QByteArray b) { return b.left(b.indexOf(",,,Origin")); }, 2,
                   "is not a whole number"},
        DamageCase{"UnknownOrigin",
                   [](QByteArray b) { return replaced(b, "Origin,Derived", "Origin,Guessed"); }, 16,
                   "is not \"Derived\" or \"Imported\""},
        DamageCase{"ShortDigest",
                   [](QByteArray b) { return replaced(b, QByteArray(64, 'a'), "aaaa"); }, 18,
                   "is not a SHA-256"},
        DamageCase{
            "MissingDigest",
            [](QByteArray b) { return replaced(b, ",,,Source 2 SHA-256,not saved\r\n", ""); }, 20,
            "\"Source 2 SHA-256\" is missing"},
        DamageCase{"UnknownOperation",
                   [](QByteArray b) { return replaced(b, "Step 1,difference", "Step 1,sharpen"); },
                   21, "\"sharpen\" is no operation"},
        DamageCase{"WindowNotWhole",
                   [](QByteArray b) { return replaced(b, "window=11", "window=11.5"); }, 22,
                   "the window \"11.5\" is not a whole number"},
        DamageCase{"ParameterMissing", [](QByteArray b) { return replaced(b, " order=2", ""); }, 22,
                   "takes 2 parameters, not 1"},
        DamageCase{"StepsOutOfOrder",
                   [](QByteArray b) { return replaced(b, "Step 3,", "Step 4,"); }, 23,
                   "\"Step 4\" is not part of the origin"},
        DamageCase{"DerivedWithoutSteps",
                   [](QByteArray b) { return b.left(b.indexOf(",,,Step 1")); }, 21,
                   "\"Step 1\" is missing"},
        DamageCase{"WithAReference",
                   [](QByteArray b) { return replaced(b, "Reference,None", "Reference,Blank"); }, 7,
                   "holds no reference counts"}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.label; });

TEST(SpectrumFileReader, AMissingFileOrAFolderIsNamed) {
    const QString folder = test_support::temporaryFolder();
    const QString missing = QDir(folder).filePath("nothing.csv");
    for (const QString& path : {missing, folder}) {
        try {
            read_spectrum_file(path);
            // Unlike FAIL, this records the failure without leaving the test, so the remaining
            // path is still tried.
            ADD_FAILURE() << "read " << path.toStdString();
        } catch (const SpectrumFileError& error) {
            EXPECT_EQ(error.line(), 0);
            EXPECT_TRUE(error.message().startsWith(path + ": ")) << error.message().toStdString();
        }
    }
}

// Opening a pipe for reading normally waits until someone opens it for writing, and /dev/zero
// never comes to an end. A reader that opened or read these like ordinary files could hang the
// test instead of failing it.
TEST(SpectrumFileReader, OnlyARegularFileIsOpenedAndNothingBlocks) {
    const QString folder = test_support::temporaryFolder();
    const QString pipe = QDir(folder).filePath("pipe.csv");
    const QString zero = QDir(folder).filePath("zero.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The link has an ordinary name ending in .csv but leads to a device, so the decision has to
    // rest on what the link points to and not on the link itself.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    for (const QString& path : {pipe, zero}) {
        try {
            read_spectrum_file(path);
            ADD_FAILURE() << "read " << path.toStdString();
        } catch (const SpectrumFileError& error) {
            EXPECT_EQ(error.line(), 0);
            EXPECT_EQ(error.problem(), "this is not a regular file (a pipe, a device or a socket)")
                << error.message().toStdString();
        }
    }
}

TEST(SpectrumFileReader, AFileWithFewerPointsThanItsScanRangeOpensAsIncomplete) {
    // Each case saves a number of points under settings that promise 30, then may cut the file. It
    // covers both ways to get too few points: a scan that was stopped and a file that lost its
    // end.
    struct Case {
        const char* label;
        qsizetype points; // of a 30-point scan range
        QString name;     // of the spectrum saved
        int cutAfterLine; // 0: the file whole
        qsizetype read;   // points read back
        bool incomplete;
        QString readName;
    };
    const Case cases[] = {
        {"whole", 30, "Dye 7", 0, 30, false, "Dye 7"},
        {"cut at a line end after the settings", 30, "Dye 7", 20, 19, true, "Dye 7 (incomplete)"},
        {"a stopped scan", 12, "Dye 7", 0, 12, true, "Dye 7 (incomplete)"},
        {"saved incomplete already", 12, "Dye 7 (incomplete)", 0, 12, true, "Dye 7 (incomplete)"},
    };
    const QString folder = test_support::temporaryFolder();
    for (const Case& c : cases) {
        SpectrumPtr spectrum = spectrumOfPoints("Absorbance", c.points);
        // Replaces the settings that matched the number of points, so the range ends at 400 + 29 *
        // 0.5 = 414.5 whatever was measured.
        spectrum->settings = settingsOf("Absorbance", 30);
        spectrum->name = c.name;
        QByteArray bytes = test_support::fileContents(save_spectrum(*spectrum, folder));
        if (c.cutAfterLine > 0) {
            // Steps past one line feed per turn, which leaves the position at the start of the
            // line after the cut. The file must have at least that many lines, because a failed
            // search returns -1 and would set the position back to 0. It counts lines of the file
            // and not CSV rows, which agree here since no cell contains a line break.
            qsizetype at = 0;
            for (int line = 0; line < c.cutAfterLine; ++line)
                at = bytes.indexOf('\n', at) + 1;
            bytes.truncate(at);
        }
        const QString path = QDir(folder).filePath("case.csv");
        writeAll(path, bytes);
        const SpectrumPtr read = read_spectrum_file(path);
        EXPECT_EQ(read->wavelengths.size(), c.read) << c.label;
        EXPECT_EQ(read->incomplete, c.incomplete) << c.label;
        EXPECT_EQ(read->name, c.readName) << c.label;
    }
}

TEST(SpectrumFileReader, AByteOrderMarkIsDropped) {
    SpectrumPtr original = spectrumOfPoints("Transmission", 4);
    attachReference(*original, "Blank 1");
    const QString folder = test_support::temporaryFolder();
    const QByteArray bytes = test_support::fileContents(save_spectrum(*original, folder));
    const QString marked = QDir(folder).filePath("marked.csv");
    // The three bytes are the UTF-8 byte order mark, which some programs put at the start of a
    // text file. Left in place, it would become part of the first column's heading and the header
    // would not be recognised.
    writeAll(marked, "\xEF\xBB\xBF" + bytes);

    const SpectrumPtr read = read_spectrum_file(marked);
    EXPECT_EQ(read->name, original->name);
    EXPECT_EQ(read->counts, original->counts);
    ASSERT_TRUE(read->reference);
    EXPECT_EQ(read->reference->counts, original->reference->counts);
    // Saved again, without the mark.
    const QString again = QDir(folder).filePath("again.csv");
    save_spectrum_to(*read, again);
    // Compared with the bytes from before the mark was added, so the mark is neither kept in the
    // spectrum nor written again.
    EXPECT_EQ(test_support::fileContents(again), bytes);
}

} // namespace

/*
 * Pins down how measurement settings and spectra turn into text, table rows and CSV files. Two
 * helpers build fixed settings and spectra, so that names, timestamps and bytes can be compared
 * exactly. The settings tests cover optional fields and rounding; the spectrum tests go from
 * headers and rows to the saved file, which puts the data on the left and the description on the
 * right. Saved files go to temporary folders and are read back as raw bytes.
 */
#include "models/SavedScanFile.h"
#include "models/data_models/MeasurementData.h"
#include "models/data_models/SettingsData.h"

#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Sets the eight fields that have a value in every measurement and leaves the optional ones unset,
// so tests can add those one by one.
MeasurementSettings absorbanceSettings() {
    MeasurementSettings settings;
    settings.measurement_type = "Absorbance";
    settings.start_wavelength = 400;
    settings.end_wavelength = 402;
    settings.step_wavelength = 1;
    settings.delay = 0;
    settings.accumulation = 1;
    settings.averaging = 1;
    settings.light_power = 100;
    return settings;
}

// Builds a spectrum with wavelengths from 400 nm in steps of 1, one per count. Without plotted
// values the counts themselves are plotted, as for a measurement without a reference. The settings
// keep their 400 to 402 nm range whatever the number of counts.
SpectrumPtr spectrumOfCounts(const QString& type, QList<qint64> counts,
                             QList<double> plotted = {}) {
    auto spectrum = std::make_shared<Spectrum>();
    spectrum->settings = absorbanceSettings();
    spectrum->settings.measurement_type = type;
    for (qsizetype i = 0; i < counts.size(); ++i)
        spectrum->wavelengths << 400.0 + static_cast<double>(i);
    spectrum->counts = counts;
    spectrum->name = type + " 1";
    spectrum->measurement_type = type;
    spectrum->timestamp = "2024-05-01 12:00:00";
    spectrum->colour = "#a1b2c3";
    spectrum->index = 1;
    if (plotted.isEmpty())
        for (qint64 count : counts)
            plotted << static_cast<double>(count);
    spectrum->values = plotted;
    return spectrum;
}

} // namespace

TEST(MeasurementSettings, ListsOnlyTheFieldsThatHaveAValue) {
    MeasurementSettings settings = absorbanceSettings();
    EXPECT_EQ(settings.fieldNames(),
              QStringList({"Measurement Type", "Start Wavelength (nm)", "End Wavelength (nm)",
                           "Step Wavelength (nm)", "Delay (s)", "Accumulation", "Averaging",
                           "Light Power (%)"}));
    EXPECT_EQ(settings.toTuple(), QVariantList({"Absorbance", 400.0, 402.0, 1.0, 0.0, 1, 1, 100}));

    settings.light_source = 1;
    settings.excite_wavelength = 450.0;
    // The first eight entries are always there, so mid(8) leaves just the optional ones, in their
    // fixed order.
    EXPECT_EQ(settings.fieldNames().mid(8),
              QStringList({"Light Source", "Excite Wavelength (nm)"}));
    EXPECT_EQ(settings.toTuple().mid(8), QVariantList({"White", 450.0}));

    settings.light_source = 2;
    // Resetting an optional field takes it out of the lists again; it does not leave an empty
    // entry behind.
    settings.excite_wavelength.reset();
    settings.measure_wavelength = 500.0;
    settings.time_interval = 60.0;
    settings.total_duration = 600.0;
    EXPECT_EQ(settings.fieldNames().mid(8),
              QStringList({"Light Source", "Measure Wavelength (nm)", "Time Interval (s)",
                           "Total Duration (s)"}));
    EXPECT_EQ(settings.toTuple().mid(8), QVariantList({"UV", 500.0, 60.0, 600.0}));
    // This form carries the internal field name and the raw number 2, where toTuple gives the
    // display text "UV".
    EXPECT_EQ(settings.fieldNameAndValue()[8], (QPair<QString, QVariant>("light_source", 2)));

    const QVariantMap dict = settings.toDict();
    // Unlike the lists, the map holds all 13 fields, eight fixed and five optional, with a null
    // for each one that is unset.
    EXPECT_EQ(dict.size(), 13);
    EXPECT_TRUE(dict["excite_wavelength"].isNull());
    EXPECT_EQ(dict["light_source"], 2);
}

TEST(MeasurementSettings, TextFormsRoundCorrectly) {
    MeasurementSettings settings = absorbanceSettings();
    settings.start_wavelength = 385;
    settings.light_power = 55;
    // 0.125 is exact in binary and so a true tie between 0.12 and 0.13; the expected text takes
    // the even digit.
    settings.delay = 0.125;
    // A number other than 1 or 2 does not fail; 7 reads as "UV", just as 2 does.
    settings.light_source = 7;
    EXPECT_EQ(settings.start_wavelength_str(), "385.0 nm");
    EXPECT_EQ(settings.light_power_str(), "55%");
    EXPECT_EQ(settings.delay_str(), "0.12 s");
    EXPECT_EQ(settings.light_source_str(), "UV");
    EXPECT_EQ(settings.accumulation_str(), "1");
    // An unset field gives no text at all, which callers must tell apart from an empty one.
    EXPECT_EQ(settings.excite_wavelength_str(), std::nullopt);
    settings.delay = 1.005; // stored just below 1.005
    EXPECT_EQ(settings.delay_str(), "1.00 s");
    settings.time_interval = 60;
    EXPECT_EQ(settings.time_interval_str(), "60.00 s");
}

TEST(Spectrum, HeadersAndRowsFollowTheTypeAndTheReference) {
    const SpectrumPtr transmission = spectrumOfCounts("Transmission", {500, 600}, {25.0, 30.0});
    transmission->reference = spectrumOfCounts("Transmission", {2000, 2000});
    // The argument decides whether units are added: "(nm)" to the wavelength, and "(%)" or
    // "(counts)" to the value. The count columns have none either way.
    EXPECT_EQ(transmission->getHeaders(false),
              QStringList({"Wavelength", "Transmission", "Sample Counts", "Reference Counts"}));
    EXPECT_EQ(transmission->getHeaders(true), QStringList({"Wavelength (nm)", "Transmission (%)",
                                                           "Sample Counts", "Reference Counts"}));
    EXPECT_EQ(transmission->dataAsRows()[1],
              QVariantList({401.0, 30.0, qint64(600), qint64(2000)}));

    const SpectrumPtr emission = spectrumOfCounts("Fluorescence Emission", {7, 8, 9});
    EXPECT_EQ(emission->getHeaders(false), QStringList({"Wavelength", "Fluorescence Emission"}));
    EXPECT_EQ(emission->getHeaders(true)[1], "Fluorescence Emission (counts)");
    const auto rows = emission->dataAsRows();
    ASSERT_EQ(rows.size(), 3);
    // Without a reference a row still has four cells, the last being 0.0, although the headers
    // name only two columns. Code that pairs cells with headers has to go by the headers.
    EXPECT_EQ(rows[0], QVariantList({400.0, qint64(7), qint64(7), 0.0}));

    // A reference shows its counts alone, so its rows have two cells and the type does not appear
    // in the headers.
    const SpectrumPtr reference = spectrumOfCounts("Absorbance", {1, 2});
    reference->is_reference = true;
    EXPECT_EQ(reference->getHeaders(true), QStringList({"Wavelength (nm)", "Counts"}));
    EXPECT_EQ(reference->dataAsRows()[1], QVariantList({401.0, qint64(2)}));

    // Rows stop at the shortest list; no plotted values give no rows.
    transmission->reference = spectrumOfCounts("Transmission", {2000});
    EXPECT_EQ(transmission->dataAsRows().size(), 1);
    emission->values.clear();
    EXPECT_TRUE(emission->dataAsRows().isEmpty());

    EXPECT_EQ(emission->toString(), "Spectrum(name=Fluorescence Emission 1, type=Fluorescence "
                                    "Emission, timestamp=2024-05-01 12:00:00, "
                                    "wavelengths=400.0-402.0, is_reference=False)");
}

TEST(Spectrum, CsvFileMatchesTheDocumentedLayoutByteForByte) {
    const SpectrumPtr spectrum = spectrumOfCounts("Absorbance", {1000, 1010, 1020});
    const QString folder = test_support::temporaryFolder();
    const QString path = save_spectrum(*spectrum, folder);
    // In the timestamp the space becomes an underscore and the colons become hyphens; the space
    // before the name stays.
    EXPECT_EQ(path, folder + "/2024-05-01_12-00-00 Absorbance 1.csv");
    // Data and description stand side by side with one empty cell between them. The description
    // has 14 rows and the data three, so later rows begin with ",,,": two empty data cells and the
    // separator. Measurement Type appears twice, once from the spectrum and once from its
    // settings. Lines end in CR LF, the last one included.
    const QByteArray expected = "Wavelength (nm),Absorbance\r\n"
                                "400.0,1000,,Name,Absorbance 1\r\n"
                                "401.0,1010,,Measurement Type,Absorbance\r\n"
                                "402.0,1020,,Timestamp,2024-05-01 12:00:00\r\n"
                                ",,,Colour,#a1b2c3\r\n"
                                ",,,Notes,\r\n"
                                ",,,Reference,None\r\n"
                                ",,,Measurement Type,Absorbance\r\n"
                                ",,,Start Wavelength (nm),400.0\r\n"
                                ",,,End Wavelength (nm),402.0\r\n"
                                ",,,Step Wavelength (nm),1.0\r\n"
                                ",,,Delay (s),0.0\r\n"
                                ",,,Accumulation,1\r\n"
                                ",,,Averaging,1\r\n"
                                ",,,Light Power (%),100\r\n";
    EXPECT_EQ(test_support::fileContents(path), expected);

    // Saving again gives the same bytes under the next free name, the first file left as it was,
    // and leaves the spectrum's own lists untouched.
    EXPECT_EQ(save_spectrum(*spectrum, folder),
              folder + "/2024-05-01_12-00-00 Absorbance 1 (2).csv");
    EXPECT_EQ(test_support::fileContents(folder + "/2024-05-01_12-00-00 Absorbance 1 (2).csv"),
              expected);
    EXPECT_EQ(test_support::fileContents(path), expected);
    // Still three entries, although the file has 14 rows: the padding must not reach the
    // spectrum's lists.
    EXPECT_EQ(spectrum->wavelengths.size(), 3);
    EXPECT_EQ(spectrum->counts.size(), 3);
}

TEST(Spectrum, CsvWithAReferenceHasFourDataColumns) {
    const SpectrumPtr spectrum =
        spectrumOfCounts("Absorbance", {1000, 2000}, {0.3010299956639812, 0.0});
    spectrum->reference = spectrumOfCounts("Absorbance", {2000, 2000});
    spectrum->reference->name = "";
    spectrum->reference->is_reference = true;
    const QString path = save_spectrum(*spectrum, test_support::temporaryFolder());
    // Splitting at the line feed leaves the carriage return on each line, which is why the
    // expected texts end in \r.
    const QList<QByteArray> lines = test_support::fileContents(path).split('\n');
    EXPECT_EQ(lines[0], "Wavelength (nm),Absorbance,Sample Counts,Reference Counts\r");
    EXPECT_EQ(lines[1], "400.0,0.3010299956639812,1000,2000,,Name,Absorbance 1\r");
    // Index 6 is the header plus the sixth description row. Four empty data cells and the
    // separator give the five commas before Reference; with no reference attached the cell would
    // read None.
    EXPECT_EQ(lines[6], ",,,,,Reference,\r") << "an unnamed reference leaves the cell empty";
    EXPECT_EQ(spectrum->reference->counts.size(), 2);
}

// Fluorescence values are count differences: the table and the file show them as whole numbers,
// although the plot item draws them from doubles. Absorbance and transmission stay reals.
TEST(Spectrum, FluorescenceValuesStayWholeNumbersInRowsAndFiles) {
    struct Case {
        const char* type;
        QList<double> plotted;
        QVariant first;
        const char* csv_line;
    };
    // The type decides first, then the value: -200.0 becomes the whole number -200 for
    // fluorescence, whereas 25.0 stays a real for transmission and is written as "25.0".
    const Case cases[] = {
        {"Fluorescence Emission", {-200.0, 0.0}, qint64(-200), "400.0,-200,100,300,,Name,"},
        {"Fluorescence Excitation", {-200.0, 0.0}, qint64(-200), "400.0,-200,100,300,,Name,"},
        {"Transmission", {25.0, 100.0}, 25.0, "400.0,25.0,100,300,,Name,"},
        // Not whole: kept as the real it is rather than cut.
        {"Fluorescence Emission", {-200.5, 0.0}, -200.5, "400.0,-200.5,100,300,,Name,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const SpectrumPtr spectrum = spectrumOfCounts(c.type, {100, 300}, c.plotted);
        spectrum->reference = spectrumOfCounts(c.type, {300, 300});
        spectrum->reference->is_reference = true;
        const QVariantList row = spectrum->dataAsRows().at(0);
        EXPECT_EQ(row.at(1), c.first);
        // QVariant compares numbers across types, so -200.0 would pass as equal to a whole -200;
        // only the type id shows which one is stored.
        EXPECT_EQ(row.at(1).typeId(), c.first.typeId());
        const QString path = save_spectrum(*spectrum, test_support::temporaryFolder());
        // The expected text ends at "Name," because the name after it differs from case to case.
        EXPECT_TRUE(test_support::fileContents(path).split('\n').at(1).startsWith(c.csv_line))
            << test_support::fileContents(path).split('\n').at(1).toStdString();
    }
}

TEST(SpectrumFileName, ReplacesCharactersThatCannotStandInAFileName) {
    Spectrum spectrum;
    spectrum.timestamp = "2024-05-01 14:03:07";
    spectrum.name = "Blank 3";
    EXPECT_EQ(spectrum_file_name(spectrum), "2024-05-01_14-03-07 Blank 3.csv");
    // Each forbidden character gives one underscore, with no merging: the seven after the c become
    // seven underscores.
    spectrum.name = "a/b\\c*?\"<>|:";
    // The mark for a reference is added after the name has been cleaned and before the extension,
    // so a sample and its reference with the same name and time get different files.
    spectrum.is_reference = true;
    EXPECT_EQ(spectrum_file_name(spectrum), "2024-05-01_14-03-07 a_b_c_______ (Reference).csv");
}

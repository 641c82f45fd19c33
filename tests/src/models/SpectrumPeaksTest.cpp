/*
 * Tests finding peaks in a spectrum, keeping them in its file and updating them when its values
 * change. The tests store the result of find_spectrum_peaks in the spectrum themselves; saving
 * then writes both the search and the list of peaks found. On reading, a list that does not match
 * the data is refused, so search and data must survive the file exactly.
 */
#include "models/SpectrumPeaks.h"
#include "models/SavedScanFile.h"
#include "models/SpectrumFileReader.h"

#include "TavrelCommon/Errors.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An absorbance spectrum against a reference, with two clear bands (at 430 and 470 nm), a
// shoulder and a dip between them.
SpectrumPtr bandSpectrum() {
    auto reference = std::make_shared<Spectrum>();
    auto spectrum = std::make_shared<Spectrum>();
    spectrum->name = "Bands";
    spectrum->measurement_type = reference->measurement_type = "Absorbance";
    spectrum->timestamp = "2024-05-01 12:00:00";
    spectrum->colour = "#336699";
    reference->name = "Blank";
    reference->is_reference = true;
    for (int i = 0; i <= 100; ++i) {
        const double nm = 400.0 + i;
        // At 445 nm the two bands leave less than 0.002, so the narrow third term stands as a bump
        // about 0.05 high, below the prominence of 0.1 that the tests ask for.
        const double absorbance = 0.8 * std::exp(-std::pow((nm - 430) / 6, 2)) +
                                  0.5 * std::exp(-std::pow((nm - 470) / 8, 2)) +
                                  0.05 * std::exp(-std::pow((nm - 445) / 1.5, 2));
        spectrum->wavelengths << nm;
        reference->wavelengths << nm;
        reference->counts << 40000;
        // Turns absorbance back into counts: at 430 nm, 40000 * 10^-0.8 gives 6340. Rounding to
        // whole counts moves the absorbance a little, but to three decimals it is still 0.800.
        spectrum->counts << std::llround(40000 * std::pow(10.0, -absorbance));
    }
    MeasurementSettings& settings = spectrum->settings;
    settings.measurement_type = "Absorbance";
    settings.start_wavelength = 400;
    settings.end_wavelength = 500;
    settings.step_wavelength = 1;
    settings.accumulation = settings.averaging = 1;
    settings.light_power = 100;
    // Copied only after all fields are set, so that the blank carries the same scan settings as
    // the sample.
    reference->settings = settings;
    spectrum->reference = reference;
    spectrum->recomputeValues();
    return spectrum;
}

// An empty optional means that the limit was not asked for, which differs from zero: the search
// text then leaves that part out.
PeakSearch search(std::optional<double> prominence, std::optional<int> distance = {},
                  bool minima = false) {
    PeakSearch search;
    search.prominence = prominence;
    search.distance = distance;
    search.minima = minima;
    return search;
}

TEST(SpectrumPeaks, FindsTheBandsAndKeepsTheSearchInItsFile) {
    const SpectrumPtr spectrum = bandSpectrum();
    spectrum->peaks = find_spectrum_peaks(*spectrum, search(0.1));
    ASSERT_EQ(spectrum->peaks->found.size(), 2u) << "the shoulder is not prominent enough";
    EXPECT_EQ(spectrum->peaks->found[0].x, 430.0);
    EXPECT_EQ(spectrum->peaks->found[1].x, 470.0);
    EXPECT_EQ(peak_label(*spectrum, spectrum->peaks->found[0]), "430.0 nm: 0.800");

    const QString folder = test_support::temporaryFolder();
    const QString path = save_spectrum_to(*spectrum, folder + "/bands.csv");
    const QByteArray bytes = test_support::fileContents(path);
    // No distance was asked for, so the row ends right after the prominence.
    EXPECT_TRUE(bytes.contains(",Peaks,maxima; prominence 0.1\r\n")) << bytes.toStdString();
    const SpectrumPtr back = read_spectrum_file(path);
    ASSERT_TRUE(back->peaks);
    EXPECT_EQ(back->peaks->search.prominence, 0.1);
    EXPECT_FALSE(back->peaks->search.distance);
    EXPECT_EQ(peak_list_text(back->peaks->found), peak_list_text(spectrum->peaks->found));
    // Saved again, the file is the same bytes.
    EXPECT_EQ(test_support::fileContents(save_spectrum_to(*back, folder + "/again.csv")), bytes);

    // Without peaks, the file has no peak rows and reads back without peaks.
    spectrum->peaks.reset();
    const QString plain = save_spectrum_to(*spectrum, folder + "/plain.csv");
    EXPECT_FALSE(test_support::fileContents(plain).contains("Peaks"));
    EXPECT_FALSE(read_spectrum_file(plain)->peaks);
}

TEST(SpectrumPeaks, SearchTextReadsBackStrictly) {
    const QList<PeakSearch> searches = {
        search({}),
        search(0.05),
        search({}, 3, true),
        search(1250.0, 12),
    };
    for (const PeakSearch& asked : searches) {
        const QString text = peak_search_text(asked);
        const PeakSearch back = parse_peak_search(text);
        EXPECT_EQ(back.prominence, asked.prominence) << text.toStdString();
        EXPECT_EQ(back.distance, asked.distance) << text.toStdString();
        EXPECT_EQ(back.minima, asked.minima) << text.toStdString();
    }
    // Each text strays from the one accepted spelling, for example by a missing space, a trailing
    // or leading zero, or distance before prominence; 1e400 is too large for a double. With one
    // spelling per search, a file read and saved again can keep its bytes.
    for (const char* bad :
         {"", "Maxima", "maxima;prominence 0.1", "maxima; prominence -1", "maxima; prominence nan",
          "maxima; prominence 1e400", "maxima; prominence 0.10", "maxima; distance 0",
          "maxima; distance 03", "maxima; distance 2; prominence 1", "maxima; width 3",
          "minima; distance 2; "})
        EXPECT_THROW(parse_peak_search(bad), ValueError) << bad;
}

TEST(SpectrumPeaks, AFileWhosePeaksDoNotFitItsDataIsRefusedWithTheLine) {
    const SpectrumPtr spectrum = bandSpectrum();
    spectrum->peaks = find_spectrum_peaks(*spectrum, search(0.1));
    const QString folder = test_support::temporaryFolder();
    const QByteArray good =
        test_support::fileContents(save_spectrum_to(*spectrum, folder + "/good.csv"));
    const QString listed = peak_list_text(spectrum->peaks->found);
    struct Case {
        const char* name;
        QByteArray text;
        const char* says;
    };
    // The first case alters only the listed peak, so it no longer agrees with the data. The second
    // empties the row's name and value but leaves the commas, so the row keeps its columns.
    const QList<Case> cases = {
        {"a peak edited by hand", QByteArray(good).replace("430.0 (", "431.0 ("),
         "are not those the data give"},
        {"the list missing",
         QByteArray(good).replace(",Peak Wavelengths (nm)," + listed.toUtf8(), ",,"),
         "\"Peak Wavelengths (nm)\" is missing"},
        {"a search that is no search", QByteArray(good).replace("maxima; prominence 0.1", "most"),
         "the peak search cannot be read"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.text, good) << c.name;
        try {
            parse_spectrum_file(c.text, "bad.csv");
            ADD_FAILURE() << c.name << ": read without complaint";
        } catch (const SpectrumFileError& error) {
            // Line numbers start at 1, so a value above 0 shows that the error points to a row of
            // the file.
            EXPECT_GT(error.line(), 0) << c.name;
            EXPECT_TRUE(error.message().contains(c.says))
                << c.name << ": " << error.message().toStdString();
        }
    }
}

TEST(SpectrumPeaks, FollowTheValuesWhenTheReferenceChanges) {
    const SpectrumPtr spectrum = bandSpectrum();
    spectrum->peaks = find_spectrum_peaks(*spectrum, search(0.1, {}, true));
    ASSERT_EQ(spectrum->peaks->found.size(), 1u);
    // The dip between the two bands. There is another near 442 nm, at about 0.016, but the bump of
    // 0.05 beside it closes it in, so its prominence is only about 0.04 and it is left out.
    EXPECT_EQ(spectrum->peaks->found[0].x, 449.0);
    // Without the reference the plotted values are counts: the bands and the shoulder become
    // dips of hundreds or thousands.
    spectrum->reference.reset();
    // The order matters: refresh_peaks repeats the stored search on the current values, so these
    // must be recomputed first.
    spectrum->recomputeValues();
    refresh_peaks(*spectrum);
    ASSERT_TRUE(spectrum->peaks);
    // The search still says 0.1, which now means a tenth of a count, so the bump at 445 nm passes
    // as well and gives the third minimum.
    ASSERT_EQ(spectrum->peaks->found.size(), 3u);
    EXPECT_EQ(spectrum->peaks->found[0].x, 430.0);
    // The same point that was labelled 0.800 as absorbance; counts are written without decimals.
    EXPECT_EQ(peak_label(*spectrum, spectrum->peaks->found[0]), "430.0 nm: 6340");
}

} // namespace

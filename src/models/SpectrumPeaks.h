#pragma once

#include "TavrelProcessing/PeakFinder.h"

#include <QString>

#include <vector>

struct Spectrum;

// The peaks of a listed spectrum: the search the user asked for and what it found in the plotted
// values. The search is kept so that the peaks follow the values (a new reference) and can be
// found again from a saved file.
struct SpectrumPeaks {
    PeakSearch search;
    std::vector<Peak> found;
};

// The names of the two rows a spectrum with peaks adds after its settings in its file.
inline const QString PEAK_SEARCH_SETTING = QStringLiteral("Peaks");
inline const QString PEAK_LIST_SETTING = QStringLiteral("Peak Wavelengths (nm)");

// The peaks of the spectrum's plotted values over its wavelengths. Throws ValueError for a search
// the finder refuses, or a spectrum whose values are not all finite numbers.
SpectrumPeaks find_spectrum_peaks(const Spectrum& spectrum, const PeakSearch& search);

// Finds the spectrum's peaks again with its own search, after its values changed; nothing for a
// spectrum without peaks. Values that no longer allow a search drop the peaks.
void refresh_peaks(Spectrum& spectrum);

// The search as the file keeps it: "maxima", "minima", then "; prominence P" and "; distance D"
// where they are set ("maxima; prominence 0.05; distance 3").
QString peak_search_text(const PeakSearch& search);
// The text of peak_search_text back, strictly (the same words in the same order, numbers as the
// program writes them). Throws ValueError naming what is wrong.
PeakSearch parse_peak_search(const QString& text);

// The peaks as the file keeps them: "wavelength (value)" joined by "; ", in wavelength order of
// the data ("412.5 (0.532); 523.0 (0.311)"), or "none".
QString peak_list_text(const std::vector<Peak>& peaks);

// The label of a peak on the plot and in the details: "412.5 nm: 0.532", the value with the
// digits the cursor readout gives the spectrum's plotted values.
QString peak_label(const Spectrum& spectrum, const Peak& peak);

// The peaks as a table for the clipboard and the command line: a header row ("Wavelength (nm)",
// the value's name, "Prominence"), then one row a peak; cells separated by `separator`, rows by
// line feeds, nothing after the last.
QString peak_table_text(const std::vector<Peak>& peaks, const QString& value_name, QChar separator);

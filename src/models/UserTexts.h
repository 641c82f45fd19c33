#pragma once

// What the user is told about scans, the instrument and saving, in one place, so that the window
// and lumivane-cli use the same words. (What the user is told about a port that cannot be opened
// is PortOpenAdvice's.)
namespace user_texts {

// A scan ended by a communication failure.
inline constexpr const char* SCAN_COMM_ERROR =
    "Error during measurement: could not communicate with connected device. Please check the "
    "connection and try again.";
// Any other failure of a scan, followed by its message.
inline constexpr const char* SCAN_ERROR = "Error during measurement: ";
// The scan's journal cannot be written; "%1" is why.
inline constexpr const char* JOURNAL_WARNING =
    "The safety copy of this measurement cannot be written (%1). The measurement goes on, "
    "but its points would be lost if the program stopped unexpectedly.";
// The manual-control worker lost the instrument.
inline constexpr const char* CONTROL_COMM_ERROR =
    "Error communicating with connected device. Please check the connection and try again.";
// Follows a detector's failure message.
inline constexpr const char* DETECTOR_STOPPED = ", reading of the photodetector has been stopped.";

// Saving spectra (SpectrumSaver). The command line reports each spectrum on its own line:
// A spectrum that could not be written: "%1" its name, "%2" why.
inline constexpr const char* NOT_SAVED = "Could not save %1: %2";
// A file saved but not recorded in the log of saved files: "%1" the file, "%2" why.
inline constexpr const char* NOT_RECORDED =
    "Saved %1, but it could not be recorded in the log of saved files: %2";
// The window gathers the spectra of one save in one message: "%1" their names, joined by ", ".
inline constexpr const char* SPECTRA_NOT_SAVED =
    "The following spectra could not be saved due to an error: %1.Please check that you have "
    "permission to write to the selected directory.\nFor more information, please see the log "
    "file.";
// "%1" the names of the spectra saved but not recorded, "%2" the log's failure.
inline constexpr const char* SPECTRA_NOT_RECORDED =
    "The following spectra were saved, but could not be recorded in the log of saved files: "
    "%1.\n%2";

} // namespace user_texts

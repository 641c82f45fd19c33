#pragma once

#include "CliOptions.h"

#include <QTextStream>

// The commands. Each returns the process's exit status: 0 on success, 1 when the
// instrument failed or nothing was measured (the reason written to `err`). A QCoreApplication
// must exist.
int run_devices(const DevicesCommand& command, QTextStream& out, QTextStream& err);
int run_scan(const ScanCommand& command, QTextStream& out, QTextStream& err);
// A trace saved as one file (its path printed), then with --fit the line fitted over the window.
int run_kinetics(const KineticsCommand& command, QTextStream& out, QTextStream& err);
int run_read(const ReadCommand& command, QTextStream& out, QTextStream& err);
// One line per file, "{path}: unchanged", "{path}: changed since it was saved" or "{path}:
// unknown"; 0 only when every file is unchanged. Damaged lines of the log are skipped with a
// warning on `err`.
int run_verify(const VerifyCommand& command, QTextStream& out, QTextStream& err);
// Writes the points of every unfinished scan's journal as an incomplete spectrum into the folder,
// prints each file's path and removes the journal once the file is on disk; journals of scans
// still running are left alone (and named on `err`). 1 when any journal could not be recovered.
int run_recover(const RecoverCommand& command, QTextStream& out, QTextStream& err);

// Prints the peaks of a spectrum file as a table (peak_table_text); 1 when the file cannot be
// read or the search is refused.
int run_peaks(const PeaksCommand& command, QTextStream& out, QTextStream& err);
// Writes the spectrum files as one JCAMP-DX file, records it in the log of saved files and prints
// its path; 1 when a file cannot be read or the export cannot be written.
int run_export(const ExportCommand& command, QTextStream& out, QTextStream& err);

// Runs the command of the options.
int run_cli(const CliOptions& options, QTextStream& out, QTextStream& err);

#pragma once

#include "InstrumentSimulator.h"

#include <QString>

#include <optional>

namespace sim {

// Text forms of the simulator's controls, for the command line and for the control lines that
// lumivane-sim reads on its standard input.

// "KIND[:MATCH[:COUNT]]": KIND one of no-response, invalid, unreadable, partial, silent, late,
// hangup (back after 3 s), split, invalid-mixed-case, extra-bracket, empty, overlong, bad-value,
// foreign-prefix, endless-move;
// MATCH the start of the commands hit ("MC2 ", "PD1 read"); COUNT how many (default: all).
std::optional<Fault> parse_fault(const QString& text);
std::optional<SampleKind> parse_sample(const QString& text);
std::optional<TimingMode> parse_timing(const QString& text);

// Applies one control line and gives the text to print:
//   fault KIND[:MATCH[:COUNT]] | clear | drop silent|hangup|stall|busy | restore | sample
//   none|clear|dye | timing realistic|none | time
// An unknown line gives an error text beginning with "error:".
QString apply_control_line(InstrumentSimulator& simulator, const QString& line);

} // namespace sim

#pragma once

#include <QString>

#include <optional>

// Which characters a spectrum's name and notes may hold. A name ends up in file names, in the log
// of saved files and in printed paths, so it holds no control character (U+0000-U+001F, U+007F)
// and none of the characters that reverse the direction of the text around them (U+202A-U+202E,
// U+2066-U+2069), which would make a shown name differ from the real one. Notes may also hold line
// feeds and tabs, nothing else of that kind.
//
// Each gives what is wrong ("the name holds the control character U+0000", "the notes hold ..."),
// or none when the text may be used. Every place where a name or notes enter the program (the
// command line, a rename, a file or journal being read) refuses them with this message.
std::optional<QString> spectrum_name_problem(const QString& name);
std::optional<QString> spectrum_notes_problem(const QString& notes);

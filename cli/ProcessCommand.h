#pragma once

#include "models/data_models/SpectrumOrigin.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <variant>

#include <QTextStream>

namespace CLI {
class App;
}

// lumivane-cli process: derives a spectrum from saved spectrum files, as the window's Process
// menu does, by the steps given in order or by the recipe of a derived spectrum's file.
struct ProcessCommand {
    QStringList sources;     // spectrum files, in the recipe's order
    QList<RecipeStep> steps; // empty with a recipe
    QString recipe;          // a derived spectrum's file whose recipe is applied
    QString output;          // folder the derived spectrum is written into
};

// The subcommand's options, held until the command line is parsed.
class ProcessOptions {
public:
    explicit ProcessOptions(CLI::App& app);
    ~ProcessOptions();

    bool parsed() const;
    // The command, or the usage problem.
    std::variant<ProcessCommand, std::string> command() const;

private:
    struct Values;
    std::unique_ptr<Values> values_;
    CLI::App* command_;
};

// Reads the sources, applies the steps (checking, with a recipe, that each source's file is the
// one the recipe names), saves the result into the folder and prints its path. 1 when a file
// cannot be read, a step cannot be done, a source has changed since the recipe was made, or the
// result cannot be saved (the reason on `err`).
int run_process(const ProcessCommand& command, QTextStream& out, QTextStream& err);

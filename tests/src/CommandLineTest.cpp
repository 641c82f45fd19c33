/*
 * Feeds argument lists to the command-line parser and checks the result together with the text
 * written to two string streams. The result holds either the options to run with or an exit
 * status, 0 after help or version and 2 after a usage error. Each test first asserts which of the
 * two it got, since std::get throws on the wrong one.
 */
#include "CommandLine.h"

#include <LumivaneBuildInfo.h>
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

struct Parsed {
    CommandLineResult result;
    std::string out;
    std::string err;
};

Parsed parse(std::vector<const char*> args) {
    // The program name goes in front, as in a real argv, so tests list only the arguments
    // themselves.
    args.insert(args.begin(), "lumivane");
    std::ostringstream out, err;
    auto result = parse_command_line(int(args.size()), args.data(), out, err);
    return {result, out.str(), err.str()};
}

} // namespace

TEST(CommandLine, DebugFlagIsOffUnlessGiven) {
    for (auto [args, debug] : {std::pair{std::vector<const char*>{}, false},
                               std::pair{std::vector<const char*>{"--debug"}, true}}) {
        const auto parsed = parse(args);
        ASSERT_TRUE(std::holds_alternative<CommandLineOptions>(parsed.result));
        EXPECT_EQ(std::get<CommandLineOptions>(parsed.result).debug, debug);
        // A successful parse prints nothing on either stream.
        EXPECT_TRUE(parsed.out.empty());
        EXPECT_TRUE(parsed.err.empty());
    }
}

TEST(CommandLine, HelpListsBothOptionsOnStandardOutput) {
    const auto parsed = parse({"--help"});
    ASSERT_TRUE(std::holds_alternative<int>(parsed.result));
    EXPECT_EQ(std::get<int>(parsed.result), 0);
    EXPECT_NE(parsed.out.find("Usage: lumivane"), std::string::npos) << parsed.out;
    EXPECT_NE(parsed.out.find("--debug"), std::string::npos);
    EXPECT_NE(parsed.out.find("Run the application with debug logging."), std::string::npos);
    EXPECT_NE(parsed.out.find("--help"), std::string::npos);
    EXPECT_NE(parsed.out.find("Show this message and exit."), std::string::npos);
    EXPECT_TRUE(parsed.err.empty());
}

TEST(CommandLine, VersionPrintsTheVersionAndTheSourceRevision) {
    const auto parsed = parse({"--version"});
    ASSERT_TRUE(std::holds_alternative<int>(parsed.result));
    EXPECT_EQ(std::get<int>(parsed.result), 0);
    EXPECT_EQ(parsed.out, std::string("lumivane ") + build_info::VERSION +
                              "\nSource revision: " + build_info::REVISION + "\n");
    // The comparison above would also hold with an empty revision, so that is ruled out
    // separately.
    EXPECT_NE(std::string(build_info::REVISION), "");
    EXPECT_TRUE(parsed.err.empty());
}

// A valid flag does not rescue the line: "--debug foo" fails because of the extra word. Help has
// no short form, so "-h" is refused like an unknown option.
TEST(CommandLine, AnythingElseIsAUsageErrorOnStandardError) {
    // Unknown options, positional arguments, the GUI toolkit's own options, a value for the flag.
    const std::vector<std::vector<const char*>> cases = {
        {"--x"},          {"foo"}, {"--debug", "foo"}, {"-h"}, {"-platform", "offscreen"},
        {"--debug=maybe"}};
    for (const auto& args : cases) {
        const auto parsed = parse(args);
        ASSERT_TRUE(std::holds_alternative<int>(parsed.result)) << args.front();
        EXPECT_EQ(std::get<int>(parsed.result), 2) << args.front();
        EXPECT_NE(parsed.err.find("Usage: lumivane"), std::string::npos) << parsed.err;
        // Standard output stays empty, so a script reading it never takes the usage text for a
        // result.
        EXPECT_TRUE(parsed.out.empty());
    }
}

TEST(CommandLine, SimulateServesAFluorometerUnlessAPhotometerIsAsked) {
    using Kind = std::optional<SimulatedKind>;
    // An empty optional means that no simulator is wanted. The bare option picks the fluorometer,
    // a value after "=" chooses the kind, and other flags may follow.
    const std::vector<std::pair<std::vector<const char*>, Kind>> cases = {
        {{}, std::nullopt},
        {{"--simulate"}, SimulatedKind::Spectrofluorometer},
        {{"--simulate=fluorometer"}, SimulatedKind::Spectrofluorometer},
        {{"--simulate=photometer", "--debug"}, SimulatedKind::Spectrophotometer},
    };
    for (const auto& [args, kind] : cases) {
        const auto parsed = parse(args);
        ASSERT_TRUE(std::holds_alternative<CommandLineOptions>(parsed.result)) << parsed.err;
        EXPECT_EQ(std::get<CommandLineOptions>(parsed.result).simulate, kind);
    }
    const auto bad = parse({"--simulate=microscope"});
    ASSERT_TRUE(std::holds_alternative<int>(bad.result));
    EXPECT_EQ(std::get<int>(bad.result), 2);
    // An unknown kind is a usage error, and the message has to name the rejected value.
    EXPECT_NE(bad.err.find("microscope"), std::string::npos) << bad.err;
    EXPECT_NE(parse({"--help"}).out.find("Run with a simulated instrument."), std::string::npos);
}

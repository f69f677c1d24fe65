/*
 * Feeds argument lists to the command line parser and checks the resulting options or the exact
 * error. The local helper turns a list of strings into the argc and argv that a main function
 * receives, so each test states only the arguments after the program name. Refused values must
 * raise an error rather than be cut to a number that fits.
 */
#include "CommandLineOptions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

CommandLineOptions parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "quillmarsh");
    std::vector<char*> argv;
    // The pointers refer into the strings of the vector, so they are taken only after the program
    // name is inserted, which may move those strings. They stay valid until this helper returns.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The count leaves out the closing null pointer, as in main.
    return CommandLineOptions::parse(static_cast<int>(arguments.size()), argv.data());
}

} // namespace

TEST(CommandLineOptionsTest, DefaultsAndValueForms) {
    const CommandLineOptions defaults = parse({});
    EXPECT_FALSE(defaults.help);
    EXPECT_EQ(defaults.port, 6083u);
    EXPECT_EQ(defaults.debugPort, 8888u);
    EXPECT_EQ(defaults.worldSize, 250u);
    EXPECT_FALSE(defaults.worldSizeGiven);
    EXPECT_EQ(defaults.seed, 0u);
    EXPECT_EQ(defaults.name, "Human");
    EXPECT_EQ(defaults.worldName, "default_world");
    EXPECT_EQ(defaults.gameloopBenchmarkTicks, 100u);
    EXPECT_EQ(defaults.superPathBenchmarkPaths, 2000u);
    EXPECT_EQ(defaults.globalPathBenchmarkTicks, 1000u);
    EXPECT_TRUE(defaults.ip.empty());
    EXPECT_TRUE(defaults.blueprint.empty());

    // Covers a value joined by "=", a value as the next argument, and switches that take none.
    const CommandLineOptions given = parse({"-h", "--world_size=250", "--seed", "7", "--skip_title"});
    EXPECT_TRUE(given.help);
    EXPECT_TRUE(given.worldSizeGiven) << "given on the command line, even at the default value";
    EXPECT_EQ(given.seed, 7u);
    EXPECT_TRUE(given.skipTitle);
}

TEST(CommandLineOptionsTest, UnsignedValuesConvertAsDecimalOrFail) {
    // No value means that the text must be refused. 4294967295 is the largest 32-bit number and
    // one more fails; leading zeros do not count towards the size, while a sign without digits, a
    // blank or trailing letters fail.
    const std::vector<std::pair<std::string, std::optional<uint32_t>>> cases = {
        {"0", 0u},          {"+5", 5u},          {"000000000007", 7u}, {"4294967295", 4294967295u},
        {"4294967296", std::nullopt}, {"99999999999999999999999", std::nullopt},
        {"-1", std::nullopt}, {"+", std::nullopt}, {"", std::nullopt}, {"12x", std::nullopt},
        {" 3", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        if (value) {
            EXPECT_EQ(parse({"--seed", text}).seed, *value) << "'" << text << "'";
        } else {
            EXPECT_THROW(parse({"--seed", text}), CommandLineError) << "'" << text << "'";
        }
    }
}

TEST(CommandLineOptionsTest, PortsAboveSixteenBitsAreRefusedRatherThanCutToAnotherPort) {
    // Both ends of the port range are taken, 0 included.
    EXPECT_EQ(parse({"--port", "65535", "--debug_port", "0"}).port, 65535u);
    // Cut to 16 bits, 188911 would become 188911 - 2 * 65536 = 57839, a valid port that nobody
    // asked for.
    for (const char* key : {"--port", "--debug_port"}) {
        try {
            parse({key, "188911"});
            ADD_FAILURE() << key << " 188911 was taken";
        } catch (const CommandLineError& error) {
            EXPECT_EQ(std::string(error.what()), std::string("the argument ('188911') for option '") + key +
                                                     "' is invalid: the largest port is 65535");
        }
    }
}

// A world size the game cannot make is one line naming the option and its
// range, whatever is wrong with the text; the bounds themselves are taken.
TEST(CommandLineOptionsTest, WorldSizesOutsideTheRangeAreOneLineNamingTheOptionAndTheRange) {
    EXPECT_EQ(parse({"--world_size", "1"}).worldSize, 1u);
    EXPECT_EQ(parse({"--world_size=1024"}).worldSize, 1024u);
    // 4294967456 is 2^32 + 160: cut to 32 bits it would pass as a world size of 160.
    for (const std::string text : {"0", "-1", "abc", "1025", "4294967456", "12x"}) {
        // Both spellings must give the same message, which quotes the value alone and not the
        // whole "--world_size=..." argument.
        for (const std::vector<std::string>& form :
             {std::vector<std::string>{"--world_size", text}, std::vector<std::string>{"--world_size=" + text}}) {
            try {
                parse(form);
                ADD_FAILURE() << "'" << text << "' was taken";
            } catch (const CommandLineRangeError& error) {
                EXPECT_EQ(std::string(error.what()),
                          "Error. The option --world_size takes a whole number from 1 to 1024; '" + text +
                              "' is not one.");
            } catch (const CommandLineError& error) {
                ADD_FAILURE() << "'" << text << "' gave the parser's text: " << error.what();
            }
        }
    }
}

TEST(CommandLineOptionsTest, TheDrawPathIsOneOfThreeNamesAndBatchedByDefault) {
    EXPECT_EQ(parse({}).drawPath, SpriteDrawPath::BATCHED);
    EXPECT_EQ(parse({"--draw_path", "batched"}).drawPath, SpriteDrawPath::BATCHED);
    EXPECT_EQ(parse({"--draw_path", "immediate"}).drawPath, SpriteDrawPath::IMMEDIATE);
    EXPECT_EQ(parse({"--draw_path=twin"}).drawPath, SpriteDrawPath::TWIN);
    // Names match exactly: an empty text and a different case are refused like an unknown name.
    for (const std::string bad : {"", "Batched", "fast"}) {
        // Adds the tried value to any failure in this round, as "accepted" alone would not tell
        // which one it was.
        SCOPED_TRACE(bad);
        try {
            parse({"--draw_path", bad});
            ADD_FAILURE() << "accepted";
        } catch (const CommandLineError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "the argument ('" + bad + "') for option '--draw_path' is invalid: batched, immediate or twin");
        }
    }
}

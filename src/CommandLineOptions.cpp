/*
 * Turns the command line into a filled CommandLineOptions value by way of a Boost option table
 * that holds each option's name, type, default and help text. parse builds the table, lets the
 * library store the words against it, then checks the limits the table cannot express and copies
 * the values into fields. describe prints a table from the same builder, so the help text and the
 * accepted options stay in step. Bad input leaves parse as an exception: a CommandLineRangeError
 * for the world size, a CommandLineError for other rejected options.
 */
#include "CommandLineOptions.h"

#include "terrain/HexTerrain.h"

#include <boost/program_options.hpp>

#include <sstream>

namespace po = boost::program_options;

namespace {

constexpr uint32_t LARGEST_NEW_WORLD_SIZE = CommandLineOptions::LARGEST_NEW_WORLD_SIZE;
constexpr uint32_t LARGEST_PORT = CommandLineOptions::LARGEST_PORT;
// Ties the option's limit to the terrain's: raising the first above the second stops the build
// instead of letting parse accept a size HexTerrain does not allow.
static_assert(LARGEST_NEW_WORLD_SIZE <= static_cast<uint32_t>(HexTerrain::MAX_SIZE));

// The one line for a world size the game cannot make, whatever is wrong with
// it: not a number, negative, too large for 32 bits or outside the range.
CommandLineRangeError badWorldSize(const std::string& text) {
    return CommandLineRangeError("Error. The option --world_size takes a whole number from " +
                                 std::to_string(CommandLineOptions::SMALLEST_WORLD_SIZE) + " to " +
                                 std::to_string(LARGEST_NEW_WORLD_SIZE) + "; '" + text + "' is not one.");
}

// The text given for the world size, when the command line gives one.
std::string givenWorldSize(int argc, char** argv) {
    // Reads argv again because a rejected value never reaches the parsed map, and an accepted one
    // has lost its spelling, such as a leading plus sign. The result stays empty when neither
    // written form is found.
    std::string text;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        const std::string word = argv[i];
        if (word == "--world_size" && i + 1 < argc && argv[i + 1] != nullptr) {
            // Advancing i here consumes the value, so it is not examined as an option in the next
            // round.
            text = argv[++i];
        } else if (word.rfind("--world_size=", 0) == 0) {
            text = word.substr(std::string("--world_size=").size());
        }
    }
    return text;
}

// An unsigned 32-bit option value. The library's own conversion turns "-1"
// into 4294967295; a port or a world size written with a minus sign is a
// mistake, so only digits (after an optional plus sign) are accepted.
struct UnsignedValue {
    uint32_t value = 0;
};

// The library turns a default into text through this operator, which is how the help shows the
// number; default_value in unsignedValue would not compile without it.
std::ostream& operator<<(std::ostream& out, const UnsignedValue& v) {
    return out << v.value;
}

// Boost picks this overload through the type of the unnamed UnsignedValue pointer, whose value is
// not used. That is why the options need a type of their own: a plain uint32_t would go through
// the library's conversion.
void validate(boost::any& result, const std::vector<std::string>& values, UnsignedValue*, int) {
    // Throws when the result already holds a value, so an option given twice is an error and not a
    // silent override.
    po::validators::check_first_occurrence(result);
    const std::string& text = po::validators::get_single_string(values);
    const size_t first = !text.empty() && text[0] == '+' ? 1 : 0;
    // For "+80" the digits start at 1 and pass; a lone "+" has first equal to the size and is
    // refused, as is empty text.
    if (first == text.size() || text.find_first_not_of("0123456789", first) != std::string::npos) {
        throw po::invalid_option_value(text);
    }
    uint64_t number = 0;
    for (size_t i = first; i < text.size(); ++i) {
        number = number * 10 + static_cast<uint64_t>(text[i] - '0');
        // Testing after every digit keeps the sum from wrapping however long the text is: number
        // is at most 4294967295 before a step, so at most 42949672959 after it, far inside 64
        // bits.
        if (number > UINT32_MAX) {
            throw po::invalid_option_value(text);
        }
    }
    result = UnsignedValue{static_cast<uint32_t>(number)};
}

po::typed_value<UnsignedValue>* unsignedValue(uint32_t defaultValue) {
    // The returned pointer is handed to the option table, which takes ownership of it.
    return po::value<UnsignedValue>()->default_value(UnsignedValue{defaultValue});
}

po::options_description makeTable() {
    po::options_description table("Allowed options", 80, 40);
    // Every option except help has a default, bool_switch supplying false, so parse can read any
    // of them without first asking whether it was given.
    table.add_options()
        ("help,h", "help message")
        ("ip", po::value<std::string>()->default_value(""), "server ip address to connect")
        ("port", unsignedValue(6083), "port to connect")
        ("debug_port", unsignedValue(8888), "port to host debug web server")
        ("world_size", unsignedValue(250), "world size")
        ("print_times", po::bool_switch(), "print ticks time deltas")
        ("disable_graphics", po::bool_switch(), "disable graphics on server")
        ("flat_terrain", po::bool_switch(), "flat terrain")
        ("seed", unsignedValue(0), "seed")
        ("name", po::value<std::string>()->default_value("Human"), "character name")
        ("fast_forward", po::bool_switch(), "run game as fast as possible, ignoring real time")
        ("world_name", po::value<std::string>()->default_value("default_world"), "world name")
        ("create_only", po::bool_switch(), "exit after creating world")
        ("biome_benchmark", po::bool_switch(), "benchmark biome generation")
        ("gameloop_benchmark", po::bool_switch(), "benchmark game loop")
        ("gameloop_benchmark_ticks", unsignedValue(100), "game loop benchmark number of ticks")
        ("global_path_benchmark", po::bool_switch(), "benchmark global paths")
        ("super_path_benchmark", po::bool_switch(), "benchmark creature path finding")
        ("super_path_benchmark_paths", unsignedValue(2000), "number of paths to search")
        ("global_path_benchmark_ticks", unsignedValue(1000), "global paths benchmark number of ticks")
        ("event_benchmark", po::bool_switch(), "benchmark events")
        ("random_benchmark", po::bool_switch(), "benchmark random number generation")
        ("skip_title", po::bool_switch(), "Skip title screen and start world immediately")
        ("blueprint", po::value<std::string>()->default_value(""),
         "edit the terrain blueprint with this name, instead of playing a world")
        ("loopback_only", po::bool_switch(), "take players from this machine only (127.0.0.1)")
        ("draw_path", po::value<std::string>()->default_value("batched"),
         "how sprites are drawn, for speed runs: batched, immediate or twin");
    return table;
}

} // namespace

CommandLineOptions CommandLineOptions::parse(int argc, char** argv) {
    const po::options_description table = makeTable();
    po::variables_map values;
    try {
        po::store(po::parse_command_line(argc, argv, table), values);
        po::notify(values);
    } catch (const po::invalid_option_value& error) {
        // Text that is no 32-bit number ends here, while a readable number outside the range is
        // caught further down; both give the same message. This handler must precede the po::error
        // one, which is its base class and would take the exception first.
        if (error.get_option_name() == "--world_size") {
            throw badWorldSize(givenWorldSize(argc, argv));
        }
        throw CommandLineError(error.what());
    } catch (const po::error& error) {
        throw CommandLineError(error.what());
    }

    // The type asked for must match the one declared in makeTable, or the cast throws outside the
    // try block above. A new numeric option therefore needs unsignedValue there and number here.
    const auto text = [&](const char* key) { return values[key].as<std::string>(); };
    const auto number = [&](const char* key) { return values[key].as<UnsignedValue>().value; };
    const auto on = [&](const char* key) { return values[key].as<bool>(); };

    CommandLineOptions options;
    // Only recorded: the checks below still run, so help combined with a bad port throws.
    options.help = values.count("help") > 0;
    options.ip = text("ip");
    options.port = number("port");
    options.debugPort = number("debug_port");
    for (const char* key : {"port", "debug_port"}) {
        // A socket's port has 16 bits: a larger number would be cut down to
        // some other port without a word.
        if (number(key) > LARGEST_PORT) {
            throw CommandLineError("the argument ('" + std::to_string(number(key)) + "') for option '--" + key +
                                   "' is invalid: the largest port is " + std::to_string(LARGEST_PORT));
        }
    }
    options.worldSize = number("world_size");
    if (options.worldSize < SMALLEST_WORLD_SIZE || options.worldSize > LARGEST_NEW_WORLD_SIZE) {
        // A world of no columns has nowhere to start and nothing to save; a
        // larger one would ask for more memory than a machine has, and no
        // saved terrain of that size could be loaded again.
        throw badWorldSize(givenWorldSize(argc, argv));
    }
    // Tells a typed value from the default even when they are equal: "--world_size 250" counts as
    // given.
    options.worldSizeGiven = !values["world_size"].defaulted();
    options.printTimes = on("print_times");
    options.disableGraphics = on("disable_graphics");
    options.flatTerrain = on("flat_terrain");
    options.seed = number("seed");
    options.name = text("name");
    options.fastForward = on("fast_forward");
    options.worldName = text("world_name");
    options.createOnly = on("create_only");
    options.biomeBenchmark = on("biome_benchmark");
    options.gameloopBenchmark = on("gameloop_benchmark");
    options.gameloopBenchmarkTicks = number("gameloop_benchmark_ticks");
    options.globalPathBenchmark = on("global_path_benchmark");
    options.superPathBenchmark = on("super_path_benchmark");
    options.superPathBenchmarkPaths = number("super_path_benchmark_paths");
    options.globalPathBenchmarkTicks = number("global_path_benchmark_ticks");
    options.eventBenchmark = on("event_benchmark");
    options.randomBenchmark = on("random_benchmark");
    options.skipTitle = on("skip_title");
    options.blueprint = text("blueprint");
    options.loopbackOnly = on("loopback_only");
    const std::string drawPath = text("draw_path");
    // The match is exact and case-sensitive, so "Batched" falls through to the error.
    if (drawPath == "batched") {
        options.drawPath = SpriteDrawPath::BATCHED;
    } else if (drawPath == "immediate") {
        options.drawPath = SpriteDrawPath::IMMEDIATE;
    } else if (drawPath == "twin") {
        options.drawPath = SpriteDrawPath::TWIN;
    } else {
        throw CommandLineError("the argument ('" + drawPath +
                               "') for option '--draw_path' is invalid: batched, immediate or twin");
    }
    return options;
}

std::string CommandLineOptions::describe() {
    std::ostringstream text;
    text << makeTable();
    return text.str();
}

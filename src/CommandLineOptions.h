// The program's command line: one option table, captioned "Allowed options",
// parsed into plain values. The program entry reads it; the benchmarks and
// world creation get the values they need from the entry.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// A command line that the table does not accept: an undeclared option, a
// missing value or a value that does not convert. what() is the parser's text.
class CommandLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value that converts but that the option cannot take, or one that does not
// convert for an option whose range is known (the world size): what() is the
// whole "Error." line, printed alone, without the option table.
class CommandLineRangeError : public CommandLineError {
public:
    using CommandLineError::CommandLineError;
};

// How the window draws the world's sprites: in runs of one sheet (the
// game's way), one immediate-mode quad each (the way before runs), or the
// speed twin that draws each sheet's quads at once whatever the order (a
// picture that is not the game's). The last two exist for side-by-side
// speed runs by hand.
enum class SpriteDrawPath : uint8_t { BATCHED, IMMEDIATE, TWIN };

struct CommandLineOptions {
    // The sizes of a new world the command line and the title screen accept.
    // A world needs a column to stand on and a middle column to start from;
    // building one starts with waypoint generation over all of it, which at
    // twice the largest size took minutes and well over 2 GB. Saved terrains
    // up to the terrain's largest size still load.
    static constexpr uint32_t SMALLEST_WORLD_SIZE = 1;
    static constexpr uint32_t LARGEST_NEW_WORLD_SIZE = 1024;
    // A socket's port has 16 bits.
    static constexpr uint32_t LARGEST_PORT = 65535;

    bool help = false;               // "help,h"
    std::string ip;                  // server address to connect to
    uint32_t port = 6083;
    uint32_t debugPort = 8888;       // port of the debug web server
    uint32_t worldSize = 250;        // columns per side
    bool worldSizeGiven = false;     // "world_size" was on the command line
    bool printTimes = false;         // speed read-out every 10 s
    bool disableGraphics = false;
    bool flatTerrain = false;
    uint32_t seed = 0;               // 0 asks for a seed from the clock
    std::string name = "Human";      // the player's character name
    bool fastForward = false;
    std::string worldName = "default_world";
    bool createOnly = false;
    bool biomeBenchmark = false;
    bool gameloopBenchmark = false;
    uint32_t gameloopBenchmarkTicks = 100;
    bool globalPathBenchmark = false;
    bool superPathBenchmark = false;
    uint32_t superPathBenchmarkPaths = 2000;
    uint32_t globalPathBenchmarkTicks = 1000;
    bool eventBenchmark = false;
    bool randomBenchmark = false;
    bool skipTitle = false;
    std::string blueprint;           // edit this blueprint instead of playing a world
    bool loopbackOnly = false;       // the game port is bound to 127.0.0.1 (a title screen's server child)
    SpriteDrawPath drawPath = SpriteDrawPath::BATCHED; // "draw_path": "batched", "immediate" or "twin"

    // Parses the arguments (argv[0] is the program and is skipped). Throws
    // CommandLineError on a command line the table does not accept, and
    // CommandLineRangeError for a world size outside its range.
    static CommandLineOptions parse(int argc, char** argv);

    // The option table as the help text shows it, ending with a line feed.
    static std::string describe();
};

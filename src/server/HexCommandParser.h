// Console commands typed on standard input while a world runs, in either role.
// A detached reader thread queues the lines; the main thread runs them in its
// TICK_EVENT handler, between event dispatches, like any event handler.
//
// Threads: the reader only reads its input and appends to the shared queue
// under its mutex. Everything else, the commands included, runs on the main
// thread. The reader may outlive the parser (a blocked read cannot be
// interrupted): it holds the queue, the flag and the input through a shared
// state and never touches the parser itself. Standard input has one reader
// for the process, which the parser of each new world takes over; lines
// typed while no parser exists are dropped. One parser at a time reads it.
//
// On a client the world is a copy of the server's, which only the server
// changes: the console there runs the reports, the requests the server judges
// ("goto", "control"), the drawing traces and "stop", and answers every
// other command with one line that says so.
//
// The controlled creature the commands act on is the world's
// (HexCreatureControlManager); the parser keeps no copy of it.
//
// Every command that is refused (an unknown word, a missing or malformed
// argument, a name that matches nothing, a cell outside the world, another
// player's creature for "control") answers one line on standard output that
// says why; a command that is carried out says nothing unless it reports. A line longer than MAX_LINE_BYTES is read
// to its end without being kept and answered as refused.
//
// The world manager creates one parser per world, right after the world is built.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class EventSubscription;
class HexCity;
class HexCityTaskManager;
class HexCreature;
class HexEvent;
class HexWorld;
class NetworkHandler;

class HexCommandParser {
public:
    // The longest console line run, in bytes without the newline; no command
    // needs a tenth of it, and the reader keeps no more than this of a line.
    static constexpr size_t MAX_LINE_BYTES = 4096;
    // The highest dice level "skill" sets. A level is the number of sides of
    // the bonus die its creature rolls with every attack of that kind; level-
    // ups raise it one at a time, and a bonus beyond this would outweigh any
    // attack of the game. Levels below 0 mean nothing.
    static constexpr int32_t MAX_SKILL_LEVEL = 100;

    // Reads standard input, discarding lines queued for an earlier parser.
    HexCommandParser(HexWorld* world, NetworkHandler* networkHandler);
    // Reads the given stream instead (the parser and its reader share it).
    HexCommandParser(HexWorld* world, NetworkHandler* networkHandler, std::shared_ptr<std::istream> input);
    virtual ~HexCommandParser();
    HexCommandParser(const HexCommandParser&) = delete;
    HexCommandParser& operator=(const HexCommandParser&) = delete;

    // Runs every queued line in arrival order; an error a command raises is
    // answered with its text and the next line runs. Called for each TICK_EVENT.
    void processTickEvent(HexEvent* event);
    // Splits one line at blanks and runs the command it names; an empty line
    // or one of blanks does nothing, any other unknown word is answered.
    void processCommand(const std::string& line);

    // Lines read and not yet run.
    size_t getQueuedLineCount() const;

    // The pieces between separators, empty ones included; a separator at the
    // very end adds no piece; an empty text gives none. Nothing is trimmed.
    static std::vector<std::string> splitString(std::string_view text, char separator);
    // Decimal numbers at the start of a word: optional white space and sign,
    // then digits; whatever follows the digits is ignored. Empty when the word
    // does not begin with a number or the value does not fit.
    static std::optional<int32_t> readInt32(const std::string& word);
    // As readInt32 for unsigned 64-bit ids; a minus sign negates modulo 2^64.
    static std::optional<uint64_t> readUint64(const std::string& word);
    // A cell written q,r,z: three signed 32-bit numbers (readInt32) between
    // commas; a trailing comma is allowed. Empty for anything else.
    static std::optional<HexCoord> readCell(const std::string& word);

    // ---- Reports: plain lines on standard output; they change nothing.
    // "info": the creature and brain counts, then each city's number of
    // available tasks. The arguments are ignored.
    void printInfo(const std::vector<std::string>& arguments);
    // "pop" / "population": the live count of each creature type by name, in
    // byte order of the names (types without a name share one line), then an
    // empty line.
    void printPopulation();
    // "stocks": each city's stock lines, sorted byte-wise.
    void printStocks();
    // One city's section of "stocks", given its stock table (item type id to count).
    static void printCityStocks(const HexCity& city, const std::map<uint64_t, int32_t>& stocks);
    // "tasks": each city's available tasks, in the order its task pool gives them.
    void printAvailableTasks();
    // One city's section of "tasks".
    void printCityTasks(const HexCity& city, const HexCityTaskManager& cityTasks);
    // One task's line: "(q,r,z): " or "N/A: ", then type, class and
    // description; a multi task's subtasks follow, each line after one tab.
    void printTask(uint64_t taskId);

private:
    struct InputState;
    using Arguments = std::vector<std::string>;
    using Command = void (HexCommandParser::*)(const Arguments& arguments);
    struct CommandEntry {
        std::string_view word;
        Command command;
        bool onClient; // a client runs it; it changes nothing of the client's copy of the world
    };
    static const std::vector<CommandEntry>& commandTable();
    // The words a client runs, "a, b and c".
    static std::string clientCommandList();

    static void readInputThread(std::shared_ptr<InputState> state);
    void subscribe();
    // The one line a refused command answers, on standard output.
    static void answer(const std::string& text);
    // For the speed commands, which take no arguments: answers and returns
    // true when one was given some.
    static bool refuseArguments(const char* command, const Arguments& arguments);
    // The controlled creature as a registered creature of the world; without
    // one (no world, none controlled, one that has gone) the command is
    // answered and the result is null.
    HexCreature* controlledCreature(const char* command);
    bool isCreatureInWorld(uint64_t creatureId) const;
    // Answers and returns true for a cell outside the world's terrain.
    bool refuseOutsideWorld(const char* command, const HexCoord& cell);

    void stop(const Arguments& arguments);
    void save(const Arguments& arguments);
    void speedFast(const Arguments& arguments);
    void speedNormal(const Arguments& arguments);
    void toggleGlobalWaypoints(const Arguments& arguments);
    void toggleDrawOrder(const Arguments& arguments);
    // The controlled creature's main brain starts / stops (a request on the
    // local bus only; a client does not forward it).
    void startBrain(const Arguments& arguments);
    void stopBrain(const Arguments& arguments);

    // "pos": the controlled creature's position.
    void printPosition(const Arguments& arguments);
    // The record of what stands around the controlled creature, the same on
    // a server and on its client when the client's copy is up to date:
    // "view controlled", one "view creature" line per creature on the columns
    // within the radius (default 10) in ascending id (around the creature
    // whose id is the second argument, when given), a "view stray creature"
    // line for each tile that lists a creature standing elsewhere, one
    // "view item" line per item lying on those columns, "view columns" with
    // the number of columns and a checksum of their tiles, "view tile types"
    // with a checksum of the tiles' types alone (without the free bits that
    // steps reserve), then "view end".
    void printView(const Arguments& arguments);
    void printInfoCommand(const Arguments& arguments) { printInfo(arguments); }
    void printPopulationCommand(const Arguments&) { printPopulation(); }
    void printStocksCommand(const Arguments&) { printStocks(); }
    void printAvailableTasksCommand(const Arguments&) { printAvailableTasks(); }
    // The city's stock table by item type; empty for a city that has not started.
    static const std::map<uint64_t, int32_t>& cityStocks(const HexCity& city);
    // The city's task pool from the world's city task director; an empty
    // placeholder pool in a world without one.
    const HexCityTaskManager& cityTaskManager(const HexCity& city);

    // The world's controlled creature; 0 without a world.
    uint64_t controlledCreatureId() const;

    // "goto q,r,z": asks for a path move of the controlled creature to the
    // cell; a client forwards the request to its server.
    void processGoto(const Arguments& arguments);

    // Commands that act on creatures of the world.
    void processSkill(const Arguments& arguments);
    void processControl(const Arguments& arguments);
    void processTeleport(const Arguments& arguments);
    // Puts the creature on the cell as if it were placed there anew: no step,
    // queued step or path of its old place goes with it.
    void placeAnew(HexCreature& creature, const HexCoord& cell);
    void processSpawnCreature(const Arguments& arguments);
    // The cell in front of the controlled creature: its position plus the unit
    // step of its effective orientation, at the same height.
    HexCoord cellInFrontOfControlledCreature() const;

    // "spawn_item <item name> [count]": one item of that type, holding count
    // units, on the cell in front of the controlled creature. A count below 1
    // is refused; one above the type's stack size is lowered to it.
    void processSpawnItem(const Arguments& arguments);

    HexWorld* world;                // not owned
    NetworkHandler* networkHandler; // not owned; asked for the client's connection id
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::shared_ptr<InputState> input;                  // shared with the reader thread
    std::unique_ptr<HexCityTaskManager> emptyCityTasks; // the placeholder pool, made on first need
};

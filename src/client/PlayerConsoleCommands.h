// The commands a player types in the console window, a line that begins with
// "/". The window's world may be a client's copy of the server's, which only
// the server may change, so no command here changes the world: "pos" reads
// the controlled creature's cell, and "goto q,r,z" asks for the same walk a
// middle click asks for (a client forwards the request, and the server
// judges it). Every other word is refused with one line that names the
// commands there are; the operator's commands (spawning, teleporting, skill
// levels, control, stop and save) stay with the console on standard input.
//
// The answers are lines for the console window's log, not for the terminal:
// the player who typed the line reads them where the line was typed.
//
// Main thread only (it reads the world and posts on the event bus).
#pragma once

#include <string>
#include <vector>

class HexWorld;

class PlayerConsoleCommands {
public:
    // Runs one line without its "/"; the lines to log in the console window,
    // none for a walk that was asked for.
    static std::vector<std::string> run(HexWorld* world, const std::string& line);

    // The one line that names the commands the window runs.
    static constexpr const char* COMMANDS_LINE = "The console runs /pos and /goto q,r,z; any other line is chat.";
};

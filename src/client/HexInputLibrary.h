// The key binding library: which of the game's input actions a key or mouse
// button stands for. One process-wide instance; the world manager's start-up
// fills it from "../input_config.txt" beside the executable's folder (written
// from the built-in defaults when missing), and the window input handler asks
// it, for every key and button event, which INPUT_ACTION_EVENTs to announce.
//
// Keys and buttons are named by GLFW 3's tokens ("GLFW_KEY_W",
// "GLFW_MOUSE_BUTTON_LEFT") and carry GLFW's codes; modifiers play no part in
// a binding. This header is read by every user of events, so it names no
// window library: the codes are plain ints.
//
// Threads: main thread only. Filled once at start-up, then only read.
#pragma once

#include "kinds/InputKinds.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class HexInputLibrary : public InputKinds {
public:
    // The input actions (Action, named in the file by their spelling) and the key actions (KeyAction) come
    // from InputKinds (kinds/InputKinds.h), which events and data files include without this class; they
    // are reached under this class's name as before (HexInputLibrary::...).
    using Actions = std::vector<Action>;

    // The key-binding file, relative to the executable's folder.
    static constexpr const char* RELATIVE_PATH_TO_INPUT_CONFIG = "../input_config.txt";

    // The process-wide library, made on first use with its name tables and
    // no bindings.
    static HexInputLibrary* getInstance();
    virtual ~HexInputLibrary() = default;
    HexInputLibrary(const HexInputLibrary&) = delete;
    HexInputLibrary& operator=(const HexInputLibrary&) = delete;

    // The file beside the program (argv[0]), the defaults, then the file.
    void initialize(int argc, char** argv);
    // Gives each default key and button its default list, replacing what it
    // had; other keys and buttons keep theirs.
    void loadDefaults();
    // Reads the file into the binding tables, or writes it from the current
    // tables when nothing exists at the path. An existing file replaces every
    // binding. A line naming no action, or no key or button, prints its
    // "Error. " line and is left out; the other lines still bind. A file
    // that cannot be read prints the reader's error and keeps the bindings
    // as they were, so the game stays playable and the file is not replaced.
    void loadConfig();
    // Writes the binding tables to the path: one block "INPUT", keys by
    // ascending code then buttons by ascending number, each list in order.
    // False (after the writer's "Error. " line) when it could not be written.
    bool saveConfig() const;

    // The actions of a key or button in binding order; an empty list when none.
    const Actions& getActionsForKey(int32_t keyCode) const;
    const Actions& getActionsForMouseButton(int32_t button) const;

    // Empties both binding tables (for a test that starts from nothing).
    void clearBindings();
    // The file the library reads and writes; tests point it elsewhere.
    const std::string& getConfigPath() const { return configPath; }
    void setConfigPath(const std::string& path) { configPath = path; }

    // Names: the action's keyword ("" for a value that is no action), a key
    // or button name's code (-1 when it is no name of that kind).
    const std::string& getActionName(Action action) const;
    int32_t getKeyCode(const std::string& name) const;
    int32_t getMouseButtonCode(const std::string& name) const;

private:
    HexInputLibrary();
    // Fills the name tables; where several names share a code, the one that
    // sorts last becomes the code's name.
    void populateNameMaps();

    std::string configPath;                          // the key-binding file
    std::map<int32_t, Actions> keyBindings;          // key code -> actions in binding order
    std::map<int32_t, Actions> mouseButtonBindings;  // button number -> actions in binding order
    std::map<std::string, int32_t> keyCodes;         // the 120 key names -> GLFW key codes
    std::map<int32_t, std::string> keyNames;         // key code -> its one name
    std::map<std::string, int32_t> mouseButtonCodes; // the 11 button names -> button numbers
    std::map<int32_t, std::string> mouseButtonNames; // button number -> its one name
    std::map<Action, std::string> actionNames;
    std::map<std::string, Action> actionsByName;
};

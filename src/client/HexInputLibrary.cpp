/*
 * Translates between the words of the key-binding file, GLFW's codes and the game's actions, and
 * keeps the bindings that result. The constructor fills the name tables from the constant arrays
 * below; initialize then settles the path, binds the defaults and lets the file replace them.
 * Loading and saving both go through the name tables, so those must be complete before either
 * runs. Lookups by key or button afterwards only read the binding tables.
 */
#include "client/HexInputLibrary.h"

#include "HexDefinitionLibrary.h"
#include "HexFileLoader.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <utility>

namespace {

// clang-format off
// A token and the code GLFW gives it, spelled once.
#define NAMED(token) {#token, token}

// NAMED turns the token into text before the preprocessor replaces it by its number, so the name
// in the file and the code cannot drift apart. A key left out here cannot be named in the file,
// and a default binding on it would make saveConfig throw, since keyNames.at finds no name for its
// code.
const std::pair<const char*, int32_t> KEY_NAMES[] = {
    NAMED(GLFW_KEY_SPACE), NAMED(GLFW_KEY_APOSTROPHE), NAMED(GLFW_KEY_COMMA), NAMED(GLFW_KEY_MINUS),
    NAMED(GLFW_KEY_PERIOD), NAMED(GLFW_KEY_SLASH),
    NAMED(GLFW_KEY_0), NAMED(GLFW_KEY_1), NAMED(GLFW_KEY_2), NAMED(GLFW_KEY_3), NAMED(GLFW_KEY_4),
    NAMED(GLFW_KEY_5), NAMED(GLFW_KEY_6), NAMED(GLFW_KEY_7), NAMED(GLFW_KEY_8), NAMED(GLFW_KEY_9),
    NAMED(GLFW_KEY_SEMICOLON), NAMED(GLFW_KEY_EQUAL),
    NAMED(GLFW_KEY_A), NAMED(GLFW_KEY_B), NAMED(GLFW_KEY_C), NAMED(GLFW_KEY_D), NAMED(GLFW_KEY_E),
    NAMED(GLFW_KEY_F), NAMED(GLFW_KEY_G), NAMED(GLFW_KEY_H), NAMED(GLFW_KEY_I), NAMED(GLFW_KEY_J),
    NAMED(GLFW_KEY_K), NAMED(GLFW_KEY_L), NAMED(GLFW_KEY_M), NAMED(GLFW_KEY_N), NAMED(GLFW_KEY_O),
    NAMED(GLFW_KEY_P), NAMED(GLFW_KEY_Q), NAMED(GLFW_KEY_R), NAMED(GLFW_KEY_S), NAMED(GLFW_KEY_T),
    NAMED(GLFW_KEY_U), NAMED(GLFW_KEY_V), NAMED(GLFW_KEY_W), NAMED(GLFW_KEY_X), NAMED(GLFW_KEY_Y),
    NAMED(GLFW_KEY_Z),
    NAMED(GLFW_KEY_LEFT_BRACKET), NAMED(GLFW_KEY_BACKSLASH), NAMED(GLFW_KEY_RIGHT_BRACKET),
    NAMED(GLFW_KEY_GRAVE_ACCENT), NAMED(GLFW_KEY_WORLD_1), NAMED(GLFW_KEY_WORLD_2),
    NAMED(GLFW_KEY_ESCAPE), NAMED(GLFW_KEY_ENTER), NAMED(GLFW_KEY_TAB), NAMED(GLFW_KEY_BACKSPACE),
    NAMED(GLFW_KEY_INSERT), NAMED(GLFW_KEY_DELETE), NAMED(GLFW_KEY_RIGHT), NAMED(GLFW_KEY_LEFT),
    NAMED(GLFW_KEY_DOWN), NAMED(GLFW_KEY_UP), NAMED(GLFW_KEY_PAGE_UP), NAMED(GLFW_KEY_PAGE_DOWN),
    NAMED(GLFW_KEY_HOME), NAMED(GLFW_KEY_END), NAMED(GLFW_KEY_CAPS_LOCK), NAMED(GLFW_KEY_SCROLL_LOCK),
    NAMED(GLFW_KEY_NUM_LOCK), NAMED(GLFW_KEY_PRINT_SCREEN), NAMED(GLFW_KEY_PAUSE),
    NAMED(GLFW_KEY_F1), NAMED(GLFW_KEY_F2), NAMED(GLFW_KEY_F3), NAMED(GLFW_KEY_F4), NAMED(GLFW_KEY_F5),
    NAMED(GLFW_KEY_F6), NAMED(GLFW_KEY_F7), NAMED(GLFW_KEY_F8), NAMED(GLFW_KEY_F9), NAMED(GLFW_KEY_F10),
    NAMED(GLFW_KEY_F11), NAMED(GLFW_KEY_F12), NAMED(GLFW_KEY_F13), NAMED(GLFW_KEY_F14), NAMED(GLFW_KEY_F15),
    NAMED(GLFW_KEY_F16), NAMED(GLFW_KEY_F17), NAMED(GLFW_KEY_F18), NAMED(GLFW_KEY_F19), NAMED(GLFW_KEY_F20),
    NAMED(GLFW_KEY_F21), NAMED(GLFW_KEY_F22), NAMED(GLFW_KEY_F23), NAMED(GLFW_KEY_F24), NAMED(GLFW_KEY_F25),
    NAMED(GLFW_KEY_KP_0), NAMED(GLFW_KEY_KP_1), NAMED(GLFW_KEY_KP_2), NAMED(GLFW_KEY_KP_3),
    NAMED(GLFW_KEY_KP_4), NAMED(GLFW_KEY_KP_5), NAMED(GLFW_KEY_KP_6), NAMED(GLFW_KEY_KP_7),
    NAMED(GLFW_KEY_KP_8), NAMED(GLFW_KEY_KP_9),
    NAMED(GLFW_KEY_KP_DECIMAL), NAMED(GLFW_KEY_KP_DIVIDE), NAMED(GLFW_KEY_KP_MULTIPLY),
    NAMED(GLFW_KEY_KP_SUBTRACT), NAMED(GLFW_KEY_KP_ADD), NAMED(GLFW_KEY_KP_ENTER), NAMED(GLFW_KEY_KP_EQUAL),
    NAMED(GLFW_KEY_LEFT_SHIFT), NAMED(GLFW_KEY_LEFT_CONTROL), NAMED(GLFW_KEY_LEFT_ALT),
    NAMED(GLFW_KEY_LEFT_SUPER), NAMED(GLFW_KEY_RIGHT_SHIFT), NAMED(GLFW_KEY_RIGHT_CONTROL),
    NAMED(GLFW_KEY_RIGHT_ALT), NAMED(GLFW_KEY_RIGHT_SUPER), NAMED(GLFW_KEY_MENU),
};

// LEFT, RIGHT and MIDDLE are GLFW's other names for buttons 1, 2 and 3, so these 11 names cover 8
// numbers. The file may use either name.
const std::pair<const char*, int32_t> MOUSE_BUTTON_NAMES[] = {
    NAMED(GLFW_MOUSE_BUTTON_1), NAMED(GLFW_MOUSE_BUTTON_2), NAMED(GLFW_MOUSE_BUTTON_3),
    NAMED(GLFW_MOUSE_BUTTON_4), NAMED(GLFW_MOUSE_BUTTON_5), NAMED(GLFW_MOUSE_BUTTON_6),
    NAMED(GLFW_MOUSE_BUTTON_7), NAMED(GLFW_MOUSE_BUTTON_8), NAMED(GLFW_MOUSE_BUTTON_LEFT),
    NAMED(GLFW_MOUSE_BUTTON_RIGHT), NAMED(GLFW_MOUSE_BUTTON_MIDDLE),
};

#undef NAMED

using Action = HexInputLibrary::Action;

// The words that stand for the actions in the file. The array fills the tables of both directions,
// so each action and each word belongs here once. An action that is bound but not listed would be
// saved under an empty name, which loadConfig could not match again.
const std::pair<const char*, Action> ACTION_NAMES[] = {
    {"MOVE_NW", HexInputLibrary::MOVE_NW},
    {"MOVE_N", HexInputLibrary::MOVE_N},
    {"MOVE_NE", HexInputLibrary::MOVE_NE},
    {"MOVE_SE", HexInputLibrary::MOVE_SE},
    {"MOVE_S", HexInputLibrary::MOVE_S},
    {"MOVE_SW", HexInputLibrary::MOVE_SW},
    {"ROTATE_LEFT", HexInputLibrary::ROTATE_LEFT},
    {"ROTATE_RIGHT", HexInputLibrary::ROTATE_RIGHT},
    {"PAUSE", HexInputLibrary::PAUSE},
    {"CANCEL", HexInputLibrary::CANCEL},
    {"CHAT", HexInputLibrary::CHAT},
    {"CONSOLE", HexInputLibrary::CONSOLE},
    {"ABILITY_1", HexInputLibrary::ABILITY_1},
    {"ABILITY_2", HexInputLibrary::ABILITY_2},
    {"ABILITY_3", HexInputLibrary::ABILITY_3},
    {"ABILITY_4", HexInputLibrary::ABILITY_4},
    {"ABILITY_5", HexInputLibrary::ABILITY_5},
    {"ABILITY_6", HexInputLibrary::ABILITY_6},
    {"ABILITY_7", HexInputLibrary::ABILITY_7},
    {"ABILITY_8", HexInputLibrary::ABILITY_8},
    {"ABILITY_9", HexInputLibrary::ABILITY_9},
    {"ABILITY_10", HexInputLibrary::ABILITY_10},
    {"SELECT", HexInputLibrary::SELECT},
    {"ACTION", HexInputLibrary::ACTION},
    {"PATH_MOVE", HexInputLibrary::PATH_MOVE},
    {"TEXT_LEFT", HexInputLibrary::TEXT_LEFT},
    {"TEXT_RIGHT", HexInputLibrary::TEXT_RIGHT},
    {"TEXT_BACKSPACE", HexInputLibrary::TEXT_BACKSPACE},
    {"TEXT_DELETE", HexInputLibrary::TEXT_DELETE},
    {"TEXT_HOME", HexInputLibrary::TEXT_HOME},
    {"TEXT_END", HexInputLibrary::TEXT_END},
    {"FPS_TOGGLE", HexInputLibrary::FPS_TOGGLE},
};

// The built-in bindings, in action order. The arrow keys carry two actions
// each: the camera turn first, then the text cursor.
struct DefaultBinding {
    Action action;
    int32_t code;
    // Tells which table the code belongs to. Keys and buttons are numbered separately by GLFW, so
    // the number alone does not settle it.
    bool mouseButton;
};
// Entries that share a code keep their order from here in the list that getActionsForKey returns,
// so moving one changes which action comes first.
const DefaultBinding DEFAULT_BINDINGS[] = {
    {HexInputLibrary::MOVE_NW, GLFW_KEY_Q, false},
    {HexInputLibrary::MOVE_N, GLFW_KEY_W, false},
    {HexInputLibrary::MOVE_NE, GLFW_KEY_E, false},
    {HexInputLibrary::MOVE_SE, GLFW_KEY_D, false},
    {HexInputLibrary::MOVE_S, GLFW_KEY_S, false},
    {HexInputLibrary::MOVE_SW, GLFW_KEY_A, false},
    {HexInputLibrary::ROTATE_LEFT, GLFW_KEY_LEFT, false},
    {HexInputLibrary::ROTATE_RIGHT, GLFW_KEY_RIGHT, false},
    {HexInputLibrary::PAUSE, GLFW_KEY_P, false},
    {HexInputLibrary::CANCEL, GLFW_KEY_ESCAPE, false},
    {HexInputLibrary::CHAT, GLFW_KEY_ENTER, false},
    {HexInputLibrary::CONSOLE, GLFW_KEY_TAB, false},
    {HexInputLibrary::ABILITY_1, GLFW_KEY_1, false},
    {HexInputLibrary::ABILITY_2, GLFW_KEY_2, false},
    {HexInputLibrary::ABILITY_3, GLFW_KEY_3, false},
    {HexInputLibrary::ABILITY_4, GLFW_KEY_4, false},
    {HexInputLibrary::ABILITY_5, GLFW_KEY_5, false},
    {HexInputLibrary::ABILITY_6, GLFW_KEY_6, false},
    {HexInputLibrary::ABILITY_7, GLFW_KEY_7, false},
    {HexInputLibrary::ABILITY_8, GLFW_KEY_8, false},
    {HexInputLibrary::ABILITY_9, GLFW_KEY_9, false},
    {HexInputLibrary::ABILITY_10, GLFW_KEY_0, false},
    {HexInputLibrary::SELECT, GLFW_MOUSE_BUTTON_LEFT, true},
    {HexInputLibrary::ACTION, GLFW_MOUSE_BUTTON_RIGHT, true},
    {HexInputLibrary::PATH_MOVE, GLFW_MOUSE_BUTTON_MIDDLE, true},
    {HexInputLibrary::TEXT_LEFT, GLFW_KEY_LEFT, false},
    {HexInputLibrary::TEXT_RIGHT, GLFW_KEY_RIGHT, false},
    {HexInputLibrary::TEXT_BACKSPACE, GLFW_KEY_BACKSPACE, false},
    {HexInputLibrary::TEXT_DELETE, GLFW_KEY_DELETE, false},
    {HexInputLibrary::TEXT_HOME, GLFW_KEY_HOME, false},
    {HexInputLibrary::TEXT_END, GLFW_KEY_END, false},
    {HexInputLibrary::FPS_TOGGLE, GLFW_KEY_F12, false},
};
// clang-format on

const HexInputLibrary::Actions EMPTY_ACTIONS;
// Like EMPTY_ACTIONS, it lives as long as the program, so a lookup that finds nothing can still
// return a reference.
const std::string NO_NAME;

// Looks up with find and not with [], so asking for an unbound key adds no entry. The reference
// points into the table and is good only until that table is cleared or the entry is replaced.
const HexInputLibrary::Actions& actionsOf(const std::map<int32_t, HexInputLibrary::Actions>& table, int32_t code) {
    const auto found = table.find(code);
    return found != table.end() ? found->second : EMPTY_ACTIONS;
}

// The reverse of a name table, walked in ascending name order: where names
// share a code, the last one wins.
std::map<int32_t, std::string> reverseOf(const std::map<std::string, int32_t>& names) {
    std::map<int32_t, std::string> reverse;
    for (const auto& [name, code] : names) {
        // GLFW_MOUSE_BUTTON_1 and GLFW_MOUSE_BUTTON_LEFT both have code 0. The digit sorts before
        // the letter, so LEFT is stored second and is the name that stays.
        reverse[code] = name;
    }
    return reverse;
}

} // namespace

HexInputLibrary* HexInputLibrary::getInstance() {
    // Made at the first call and destroyed at program exit; callers share the pointer and must not
    // delete it.
    static HexInputLibrary instance;
    return &instance;
}

// The binding tables stay empty here: until initialize, loadDefaults or loadConfig has run, no key
// or button has an action.
HexInputLibrary::HexInputLibrary() { populateNameMaps(); }

void HexInputLibrary::populateNameMaps() {
    for (const auto& [name, code] : KEY_NAMES) {
        keyCodes[name] = code;
    }
    for (const auto& [name, code] : MOUSE_BUTTON_NAMES) {
        mouseButtonCodes[name] = code;
    }
    // Has to follow the loops above, since it reads the finished maps. The sorting comes from
    // std::map, so the order of the arrays has no say in which name wins.
    keyNames = reverseOf(keyCodes);
    mouseButtonNames = reverseOf(mouseButtonCodes);
    for (const auto& [name, action] : ACTION_NAMES) {
        actionNames[action] = name;
        actionsByName[name] = action;
    }
}

void HexInputLibrary::initialize(int argc, char** argv) {
    configPath = HexDefinitionLibrary::pathBesideProgram(argc > 0 ? argv[0] : "", RELATIVE_PATH_TO_INPUT_CONFIG);
    // The defaults go in before the file is looked at, because loadConfig writes the current
    // tables when there is no file and keeps them when the file cannot be read.
    loadDefaults();
    loadConfig();
}

void HexInputLibrary::loadDefaults() {
    // The lists are gathered in fresh maps and then replace the old ones whole. Appending straight
    // to the binding tables would double them on a second call: GLFW_KEY_LEFT would hold four
    // actions in place of ROTATE_LEFT and TEXT_LEFT.
    std::map<int32_t, Actions> keys;
    std::map<int32_t, Actions> buttons;
    for (const DefaultBinding& binding : DEFAULT_BINDINGS) {
        (binding.mouseButton ? buttons : keys)[binding.code].push_back(binding.action);
    }
    for (auto& [code, actions] : keys) {
        keyBindings[code] = std::move(actions);
    }
    for (auto& [button, actions] : buttons) {
        mouseButtonBindings[button] = std::move(actions);
    }
}

void HexInputLibrary::loadConfig() {
    std::error_code error;
    // Writes a new file only when its absence is certain. If the check itself fails, error is set
    // and the code goes on to the reader, so a file that may be there is not overwritten.
    if (!std::filesystem::exists(configPath, error) && !error) {
        // The result is not needed: the bindings in memory hold whether or not the file could be
        // written.
        saveConfig();
        return;
    }
    HexFileLoader::FileContents contents;
    try {
        contents = HexFileLoader::loadFileContents(configPath);
    } catch (const std::exception& failure) {
        std::cout << failure.what() << '\n' << std::flush;
        return;
    }
    // Cleared only once the whole file has been read, which is what keeps the old bindings after a
    // failed read. From here on the file alone decides: if it has no line for PAUSE, no key
    // pauses, whatever the defaults said.
    keyBindings.clear();
    mouseButtonBindings.clear();
    // The block's name is not looked at, so the entries of every block bind, not just those under
    // INPUT.
    for (const auto& [block, entries] : contents) {
        for (const auto& [actionName, bindingName] : entries) {
            const auto action = actionsByName.find(actionName);
            if (action == actionsByName.end()) {
                std::cout << "Error. Invalid action name \"" << actionName << "\" found on " << configPath << ".\n"
                          << std::flush;
                continue;
            }
            // Keys are tried first, then buttons. Their names begin differently, so no name can
            // match both.
            if (const auto key = keyCodes.find(bindingName); key != keyCodes.end()) {
                // Appends, so several lines may share a key and the order of the lines becomes the
                // order of its actions. The same line given twice binds its action twice.
                keyBindings[key->second].push_back(action->second);
            } else if (const auto button = mouseButtonCodes.find(bindingName); button != mouseButtonCodes.end()) {
                mouseButtonBindings[button->second].push_back(action->second);
            } else {
                std::cout << "Error. Invalid key name \"" << bindingName << "\" found on " << configPath << ".\n"
                          << std::flush;
            }
        }
    }
}

bool HexInputLibrary::saveConfig() const {
    HexFileLoader::Entries lines;
    for (const auto& [code, actions] : keyBindings) {
        for (Action action : actions) {
            // Writes one line for each action and not for each key, so GLFW_KEY_LEFT with its two
            // default actions gives two lines. Their order is kept, and reading them back builds
            // the same list.
            lines.emplace_back(getActionName(action), keyNames.at(code));
        }
    }
    for (const auto& [button, actions] : mouseButtonBindings) {
        for (Action action : actions) {
            // The name comes from the reverse table, so a button read as GLFW_MOUSE_BUTTON_1 is
            // written back as GLFW_MOUSE_BUTTON_LEFT.
            lines.emplace_back(getActionName(action), mouseButtonNames.at(button));
        }
    }
    return HexFileLoader::saveFileContents(configPath, {{"INPUT", std::move(lines)}});
}

const HexInputLibrary::Actions& HexInputLibrary::getActionsForKey(int32_t keyCode) const {
    return actionsOf(keyBindings, keyCode);
}

const HexInputLibrary::Actions& HexInputLibrary::getActionsForMouseButton(int32_t button) const {
    return actionsOf(mouseButtonBindings, button);
}

// The name tables are left alone, so loadDefaults and loadConfig can fill the bindings again
// afterwards.
void HexInputLibrary::clearBindings() {
    keyBindings.clear();
    mouseButtonBindings.clear();
}

const std::string& HexInputLibrary::getActionName(Action action) const {
    const auto found = actionNames.find(action);
    return found != actionNames.end() ? found->second : NO_NAME;
}

int32_t HexInputLibrary::getKeyCode(const std::string& name) const {
    const auto found = keyCodes.find(name);
    return found != keyCodes.end() ? found->second : -1;
}

// Compare the result with -1 and not with 0: 0 is a real button, the left one.
int32_t HexInputLibrary::getMouseButtonCode(const std::string& name) const {
    const auto found = mouseButtonCodes.find(name);
    return found != mouseButtonCodes.end() ? found->second : -1;
}

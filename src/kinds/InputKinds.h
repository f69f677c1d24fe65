// The game's input actions and what can happen to a key. HexInputLibrary
// keeps them under their old names (HexInputLibrary::Action,
// HexInputLibrary::SELECT, HexInputLibrary::KEY_PRESS); they live here, in a
// header of their own, so that events can name them without knowing the key
// bindings. The numbers travel in INPUT_ACTION_EVENT; never renumber them.
#pragma once

#include <cstdint>

struct InputKinds {
    // The input actions; the file names each by its enumerator's spelling.
    enum Action : int32_t {
        MOVE_NW = 0,
        MOVE_N = 1,
        MOVE_NE = 2,
        MOVE_SE = 3,
        MOVE_S = 4,
        MOVE_SW = 5,
        ROTATE_LEFT = 6,
        ROTATE_RIGHT = 7,
        PAUSE = 8,
        CANCEL = 9,
        CHAT = 10,
        CONSOLE = 11,
        ABILITY_1 = 12,
        ABILITY_2 = 13,
        ABILITY_3 = 14,
        ABILITY_4 = 15,
        ABILITY_5 = 16,
        ABILITY_6 = 17,
        ABILITY_7 = 18,
        ABILITY_8 = 19,
        ABILITY_9 = 20,
        ABILITY_10 = 21,
        SELECT = 22,
        ACTION = 23,
        PATH_MOVE = 24,
        TEXT_LEFT = 25,
        TEXT_RIGHT = 26,
        TEXT_BACKSPACE = 27,
        TEXT_DELETE = 28,
        TEXT_HOME = 29,
        TEXT_END = 30,
        FPS_TOGGLE = 31,
    };

    static constexpr int32_t ACTION_COUNT = 32;

    // What happened to a key or mouse button, as the window reports it and as
    // HEX_KEY_EVENT and INPUT_ACTION_EVENT carry it in KEY_ACTION. The numbers are
    // the window library's own (release 0, press 1, repeat 2), so the window's
    // values pass through unchanged.
    enum KeyAction : int32_t {
        KEY_RELEASE = 0,
        KEY_PRESS = 1,
        KEY_REPEAT = 2, // the key is held and the window repeats its press
    };
};

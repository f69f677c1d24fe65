// Writes and reads "custom_sprites.txt": the world's recoloured sprites, each
// as its base sprite's name and its colour list. Sections are named after the
// recoloured sprite's generated name; loading registers every valid one
// under a new id from the sprite registry, in the order of the section names,
// and creatures and items find them again by that name. Read first of the
// entity files, so that everything after it can name the sprites.
//
// Made on the stack by the save-file handler for one call, main thread only.
#pragma once

#include "HexFileLoader.h"

#include <string>

class HexWorld;

class CustomizedSpriteLoader {
public:
    explicit CustomizedSpriteLoader(HexWorld* world);
    virtual ~CustomizedSpriteLoader() = default;

    bool saveCustomSpritesToDisk(const std::string& path);
    // Prints "Error. Custom sprite <name> has no valid parent image." for a
    // section whose base sprite the registry does not hold and goes on;
    // throws the reader's error and "stoi" for a colour piece that is no
    // number, the sprites of earlier sections staying registered.
    void loadCustomSpritesFromDisk(const std::string& path);

private:
    HexWorld* world; // not owned
};

// The files of a saved game that hold one section per entity (creatures,
// items, containers, abilities, cities, spawners and the rest): what every
// such section must hold, and how many sections a file may have.
//
// The writer gives every entity all of its keys, so a section without one
// of them (an empty "999999 { }" above all) is damage, not an entity with
// default values. Such sections are cheap to write and dear to load: each
// becomes an object of the world, hundreds of bytes for a dozen in the
// file. So the file is looked through before it is parsed, without keeping
// its text: more sections than the world has cells, or any section without
// a key, stops the load with one line before memory is spent on it.
//
// Free functions of a class without state; the thread that loads.
#pragma once

#include "HexFileLoader.h"
#include "saving/SavedFileReader.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

class HexWorld;

class SavedEntityFile {
public:
    SavedEntityFile() = delete;

    // What any world may hold whatever its size: a player's belongings, the
    // abilities of its items, in a world of a single column too.
    static constexpr uint64_t EVERY_WORLD_ENTITIES = 65536;
    // The most entities a world of the given size can hold in one file: the
    // share every world has, and one per cell of its terrain (every
    // column's full height).
    static uint64_t maxEntities(int worldSize);

    // Looks the file through, then reads it as loadSavedFileContents does.
    // Throws "Error. <path>: <n> sections or more, more than the <cap>
    // entities a world of size <size> can hold; the file is damaged." or
    // "Error. <path>: section "<name>" holds no keys; the file is damaged."
    // before the text is parsed.
    static HexFileLoader::FileContents load(const std::string& path, const HexWorld& world);
    // Looks the file through as load does, then hands its sections to visit
    // one at a time in file order (forEachSavedSection): a loader that needs
    // each section once keeps only the file's text and the objects it makes,
    // not every section parsed at once.
    static void forEachSection(const std::string& path, const HexWorld& world, const SavedSectionVisit& visit);

    // "Error: key "<key>" is missing." for the first of the keys that the
    // section's entries lack (the caller's section scope names the section).
    static void requireKeys(const HexFileLoader::Entries& entries, std::initializer_list<std::string_view> keys);
    // As requireKeys for a section that holds one key of the list or the other.
    static void requireOneOf(const HexFileLoader::Entries& entries, std::initializer_list<std::string_view> keys);
};

#include "graphics/PaletteLibrary.h"

#include "DefinitionFileReader.h"
#include "HexDefinitionLibrary.h"
#include "HexFileLoader.h"
#include "HexIdMaker.h"
#include "graphics/HexColor.h"
#include "random/HexRandom.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const std::vector<Color> invalid_colors = {Color{0, 0, 0, 255}};
const std::vector<uint64_t> invalid_palette_set;

void printError(const std::string& text) {
    std::cout << (text + "\n") << std::flush;
}

// "slot, colour": a decimal slot and a hexadecimal 0xRRGGBB colour, read like
// std::stoi (leading blanks, a sign and a 0x prefix accepted). Throws
// std::invalid_argument or std::out_of_range for a number that is not one.
std::pair<int32_t, Color> parseColorLine(const std::string& slotText, const std::string& colorText) {
    const int32_t slot = std::stoi(slotText, nullptr, 10);
    const auto rgb = static_cast<uint32_t>(std::stoi(colorText, nullptr, 16));
    // Bits above 23 are dropped; a palette file cannot make a transparent colour.
    return {slot, Color{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb),
                        255}};
}

} // namespace

PaletteLibrary* PaletteLibrary::getInstance() {
    static PaletteLibrary palette_library;
    return &palette_library;
}

void PaletteLibrary::initialize(int argc, char** argv) {
    if (initialized) {
        return;
    }
    initialized = true;
    const std::string_view programPath = argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : "";
    loadPalettes(HexDefinitionLibrary::pathBesideProgram(programPath, RELATIVE_PATH_TO_PALETTES_FOLDER));
}

void PaletteLibrary::loadPalettes(const std::string& folder) {
    std::error_code error;
    if (!fs::exists(fs::status(folder, error))) {
        return;
    }
    std::vector<std::string> paths;
    try {
        paths = HexDefinitionLibrary::listRegularFilesSorted(folder);
    } catch (const fs::filesystem_error& listingError) {
        printError("Error. Could not list the palette folder " + folder + ": " + listingError.code().message() + ".");
        return;
    }
    for (const std::string& path : paths) {
        loadPaletteFile(path);
    }
}

void PaletteLibrary::loadPaletteFile(const std::string& path) {
    HexFileLoader::FileContents contents;
    std::vector<std::string> repeatedNames;
    try {
        contents = loadDefinitionFileContents(path, repeatedNames);
    } catch (const std::exception& e) {
        // One unreadable file costs its own sets, not the start of the game.
        printError(e.what());
        return;
    }

    for (const auto& [setName, entries] : contents) {
        std::map<int32_t, std::vector<Color>> slots;
        for (const auto& [key, value] : entries) {
            if (key != "COLOR") {
                HexDefinitionLibrary::reportSkippedEntry("PaletteLibrary", path, setName,
                                                         "Error. Unknown property " + key + ".");
                continue;
            }
            const std::vector<std::string> pieces = HexFileLoader::splitString(value, ',');
            try {
                if (pieces.size() != 2) throw std::runtime_error("two pieces expected");
                const auto [slot, color] = parseColorLine(pieces[0], pieces[1]);
                slots[slot].push_back(color);
            } catch (const std::exception&) {
                printError("Error. Palette set " + setName + " in " + path + " has a malformed COLOR value: " + value +
                           ".");
            }
        }
        // Slots in increasing order; negative slots are not colour slots and
        // gaps close up, so slots 0, 2 and 5 become palettes 0, 1 and 2.
        std::vector<uint64_t> paletteIds;
        for (auto& [slot, colors] : slots) {
            if (slot >= 0) {
                paletteIds.push_back(addPalette(std::move(colors)));
            }
        }
        // Unlike most libraries the later definition of a name wins; the
        // earlier set stays stored under its id.
        setNames[setName] = addPaletteSet(std::move(paletteIds));
    }
    // Within one file the first set of a name stays.
    for (const std::string& name : repeatedNames) {
        HexDefinitionLibrary::reportSkippedEntry("PaletteLibrary", path, name,
                                                 "Error. Duplicate palette set name " + name + ".");
    }
}

uint64_t PaletteLibrary::addPalette(std::vector<Color> colors) {
    const uint64_t id = HexIdMaker::getInstance()->getUniqueId();
    palettes[id] = std::move(colors);
    return id;
}

const std::vector<Color>& PaletteLibrary::getPalette(uint64_t paletteId) const {
    auto found = palettes.find(paletteId);
    return found != palettes.end() ? found->second : invalid_colors;
}

uint64_t PaletteLibrary::addPaletteSet(std::vector<uint64_t> paletteIds) {
    const uint64_t id = HexIdMaker::getInstance()->getUniqueId();
    paletteSets[id] = std::move(paletteIds);
    return id;
}

const std::vector<uint64_t>& PaletteLibrary::getPaletteSet(uint64_t setId) const {
    auto found = paletteSets.find(setId);
    return found != paletteSets.end() ? found->second : invalid_palette_set;
}

uint64_t PaletteLibrary::getPaletteSetId(const std::string& name) const {
    auto found = setNames.find(name);
    return found != setNames.end() ? found->second : 0;
}

std::vector<Color> PaletteLibrary::generatePaletteFromSet(uint64_t setId) const {
    std::vector<Color> chosen;
    const std::vector<uint64_t>& paletteIds = getPaletteSet(setId);
    chosen.reserve(paletteIds.size());
    for (uint64_t paletteId : paletteIds) {
        const std::vector<Color>& stored = getPalette(paletteId);
        // A palette added empty through addPalette has nothing to draw from; it
        // stands as the invalid palette and still takes its one draw.
        const std::vector<Color>& colors = stored.empty() ? invalid_colors : stored;
        const int32_t index = HexRandom::getUniformInt(0, static_cast<int32_t>(colors.size()) - 1);
        chosen.push_back(colors[static_cast<size_t>(index)]);
    }
    return HexColor::generatePaletteWithShadows(std::move(chosen));
}

/*
 * Turns the key and value entries of a definition block into an effect record and answers lookups
 * by name or id. The base class reaches this code through hasDefinition and addDefinition, and
 * loadVisualEffectEntry does the building. It fills two maps together, name to id and id to
 * record, with nextId linking them. Lookups take no lock, so loading has to be finished before
 * other threads read.
 */
#include "graphics/HexVisualEffectLibrary.h"

#include "HexDefinitionMessages.h"

#include "graphics/SpriteManager.h"

#include <stdexcept>

namespace {

// Handed out for every id that names no effect. Never written, so worker
// threads that time abilities may read it while the main thread does too.
const HexVisualEffectLibrary::EffectProperties invalid_properties;

}  // namespace

HexVisualEffectLibrary* HexVisualEffectLibrary::getInstance() {
    // Constructed on the first call; the language makes that initialisation happen once even if
    // threads race to it.
    static HexVisualEffectLibrary visual_effect_library;
    return &visual_effect_library;
}

HexVisualEffectLibrary::HexVisualEffectLibrary()
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_EFFECTS_FOLDER), "HexVisualEffectLibrary") {
    // Runs for every library constructed, not just the shared one, so the same key is then set
    // again.
    HexDefinitionMessages::set("HexVisualEffectLibrary",
                               {"Error. Duplicate visual effect name %s.", "Error. Failed to parse visual effect %s"});
}

HexVisualEffectLibrary::EffectType HexVisualEffectLibrary::readEffectType(const std::string& text) {
    // The match is exact: lower case or a stray blank ends in the throw, not in a default type.
    if (text == "IMAGE_ANIMATION") return IMAGE_ANIMATION;
    if (text == "SLIDING_TEXT") return SLIDING_TEXT;
    if (text == "VARIABLE_TEXT") return VARIABLE_TEXT;
    throw std::runtime_error("unknown visual effect type \"" + text + "\"");
}

HexVisualEffectLibrary::AnchorType HexVisualEffectLibrary::readAnchorType(const std::string& text) {
    if (text == "TERRAIN") return TERRAIN;
    if (text == "CREATURE") return CREATURE;
    throw std::runtime_error("unknown visual effect anchor type \"" + text + "\"");
}

void HexVisualEffectLibrary::loadVisualEffectEntry(const std::string& name, const HexFileLoader::Entries& entries) {
    // Filled as a local first, so a throw from any entry leaves both maps and nextId untouched.
    // Keys that are absent keep their defaults, and a key that comes twice keeps the value visited
    // last.
    EffectProperties effect;
    for (const auto& [key, value] : entries) {
        // std::stoi and std::stof read a number from the start of the value and
        // fail with "stoi" / "stof" when there is none or it does not fit.
        if (key == "EFFECT_TYPE") {
            effect.effectType = readEffectType(value);
        } else if (key == "ANCHOR_TYPE") {
            effect.anchorType = readAnchorType(value);
        } else if (key == "DURATION") {
            effect.duration = std::stoi(value);
        } else if (key == "PROJECTILE_DURATION") {
            effect.projectileDuration = std::stoi(value);
        } else if (key == "SPEED") {
            effect.speed = std::stoi(value);
        } else if (key == "SPRITE") {
            // The sprite name is resolved once, here; the record keeps only the id.
            effect.spriteId = SpriteManager::getInstance()->getImageId(value);
        } else if (key == "TEXT") {
            effect.text = HexFileLoader::trim(value);
        } else if (key == "COLOR_R") {
            effect.colorR = static_cast<uint8_t>(std::stoi(value));  // low 8 bits: 300 stores 44
        } else if (key == "COLOR_G") {
            effect.colorG = static_cast<uint8_t>(std::stoi(value));
        } else if (key == "COLOR_B") {
            effect.colorB = static_cast<uint8_t>(std::stoi(value));
        } else if (key == "Z_OFFSET") {
            effect.zOffset = std::stof(value);
        } else {
            // One misspelt key rejects the whole effect, not just that entry.
            throw std::runtime_error("unknown property \"" + key + "\"");
        }
    }
    // Assignment repoints a name that is already taken to the new id, while the earlier record
    // stays reachable by its old id.
    names[name] = nextId;
    properties.emplace(nextId, std::move(effect));
    ++nextId;
}

bool HexVisualEffectLibrary::hasDefinition(const std::string& name) const {
    return names.count(name) != 0;
}

void HexVisualEffectLibrary::addDefinition(const std::string& name, const HexFileLoader::Entries& entries) {
    loadVisualEffectEntry(name, entries);
}

uint64_t HexVisualEffectLibrary::getVisualEffectId(const std::string& name) const {
    auto found = names.find(name);
    // 0 cannot be mistaken for an effect, because nextId starts at 1.
    return found == names.end() ? 0 : found->second;
}

std::string HexVisualEffectLibrary::getVisualEffectName(uint64_t id) const {
    // The map is keyed by name, so finding an id means walking it; the cost grows with the number
    // of effects.
    for (const auto& [name, effectId] : names) {
        if (effectId == id) return name;
    }
    return "invalid";
}

const HexVisualEffectLibrary::EffectProperties& HexVisualEffectLibrary::getVisualEffectProperties(uint64_t id) const {
    auto found = properties.find(id);
    // The reference stays valid when more effects are added, since std::map does not move its
    // elements and nothing here erases them.
    return found == properties.end() ? invalid_properties : found->second;
}

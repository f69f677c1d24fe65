// Definitions of the visual effects of "../data/effects": what an effect looks
// like (an animated sprite or a rising text), what it is anchored to and how
// long it lasts. The durations also time the server's abilities, so server and
// client must load the same files. Effect ids are the library's own numbers,
// 1, 2, 3... in load order (files in sorted path order, blocks by name); 0 is
// no effect. Saved games store effect names, events carry ids.
//
// Loaded once on the main thread before any world exists (the shared loading
// pattern, HexDefinitionLibrary); afterwards read without locks from any
// thread.
#pragma once

#include "HexDefinitionLibrary.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class HexVisualEffectLibrary : public HexDefinitionLibrary {
public:
    static constexpr std::string_view RELATIVE_PATH_TO_EFFECTS_FOLDER = "../data/effects";

    enum EffectType : int32_t {
        IMAGE_ANIMATION = 0, // an animated sprite
        SLIDING_TEXT = 1,    // a rising text with the definition's text
        VARIABLE_TEXT = 2,   // a rising text whose words come with the starting event
    };

    enum AnchorType : int32_t {
        TERRAIN = 0,  // stays where it starts
        CREATURE = 1, // an image animation follows the creature it was started on
    };

    // One effect definition; the initialisers are the defaults every
    // definition starts from.
    struct EffectProperties {
        EffectType effectType = IMAGE_ANIMATION;
        uint64_t spriteId = 0;          // 0 is the invalid sprite
        int32_t duration = 30;          // ticks
        int32_t projectileDuration = 10; // ticks per tile of travel
        std::string text;
        uint8_t colorR = 255;
        uint8_t colorG = 255;
        uint8_t colorB = 255;
        int32_t speed = 10;             // a sliding text rises speed * 0.001 height units per tick
        AnchorType anchorType = TERRAIN;
        float zOffset = 0.2f;           // height units above the anchor
    };

    // The process-wide library, made empty on first use.
    static HexVisualEffectLibrary* getInstance();
    // A library of its own; the process uses getInstance, tests make their own.
    HexVisualEffectLibrary();

    // Loads every regular file of the folder in sorted path order / one file.
    // A missing folder or an unreadable file raises its error uncaught.
    void loadVisualEffects(const std::string& folder) { loadFolder(folder); }
    void loadVisualEffectFile(const std::string& path) { loadFile(path); }
    // Builds and registers one effect; throws for a bad entry, registering
    // nothing (its id stays free for the next effect).
    void loadVisualEffectEntry(const std::string& name, const HexFileLoader::Entries& entries);

    // Keyword readers; throw "unknown visual effect type \"<text>\"" and
    // "unknown visual effect anchor type \"<text>\"".
    static EffectType readEffectType(const std::string& text);
    static AnchorType readAnchorType(const std::string& text);

    // Id of the effect of that name; 0 when none.
    uint64_t getVisualEffectId(const std::string& name) const;
    // Name of the effect; "invalid" for an id that names none.
    std::string getVisualEffectName(uint64_t id) const;
    // The effect's record; for an id that names none (0 included) the default
    // record (duration 30, projectile duration 10). Callers that time the
    // simulation test the id 0 themselves.
    const EffectProperties& getVisualEffectProperties(uint64_t id) const;

protected:
    bool hasDefinition(const std::string& name) const override;
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override;

private:
    uint64_t nextId = 1;                                   // id of the next defined effect
    std::map<std::string, uint64_t> names;                 // effect name -> id
    std::map<uint64_t, EffectProperties> properties;       // id -> record
};

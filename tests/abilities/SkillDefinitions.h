// Helpers for the tests of the skill kinds (jump, phase, build, seed, food,
// grants, passive statistics, dice bonuses, mana shield): one definition read
// into a library of its own, with the error that loading raised.
#pragma once

#include "../TemporaryFolder.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace skill_definitions {

// The definitions of the text, as one file; "" when they load, else the error.
struct Definitions {
    explicit Definitions(const std::string& fileText) {
        folder.write("a.txt", fileText);
        try {
            library.loadAbilities(folder.path().string());
        } catch (const std::exception& failure) {
            error = failure.what();
        }
    }
    // A new instance of the named type, made without a world.
    std::unique_ptr<HexAbility> make(const std::string& name) const {
        return library.makeAbility(nullptr, library.getAbilityId(name), 0);
    }

    TemporaryFolder folder;
    HexAbilityLibrary library;
    std::string error;
};

// One definition named "it" with the body's key lines.
struct OneDefinition : Definitions {
    explicit OneDefinition(const std::string& body) : Definitions("it\n{\n" + body + "}\n") {}
    std::unique_ptr<HexAbility> make() const { return Definitions::make("it"); }
};

// The prefix an error of a kind's loader carries out of the library.
inline std::string entryError(const std::string& message) {
    return "Failed to parse ability it. ability \"it\": " + message;
}

} // namespace skill_definitions

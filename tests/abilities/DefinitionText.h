// Reads one ability definition from text into a library of the test's own,
// for the tests of the kinds' definition keys.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbilityLibrary.h"

#include <stdexcept>
#include <string>

namespace definition_text {

// The definition "it" with the given body lines; its type id, or 0 with the
// error text when loading it raised one.
struct Definition {
    HexAbilityLibrary library;
    uint64_t typeId = 0;
    std::string error;

    explicit Definition(const std::string& body) {
        const HexFileLoader::FileContents contents = HexFileLoader::parseFileContents("it\n{\n" + body + "}\n");
        try {
            typeId = library.defineAbility("it", contents.at("it"));
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    template <typename Kind>
    std::unique_ptr<Kind> make(HexWorld* world) const {
        std::unique_ptr<HexAbility> ability = library.makeAbility(world, typeId, 0);
        Kind* kind = dynamic_cast<Kind*>(ability.get());
        if (kind == nullptr) return nullptr;
        ability.release();
        return std::unique_ptr<Kind>(kind);
    }
};

} // namespace definition_text

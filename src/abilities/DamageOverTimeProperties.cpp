/*
 * Fills the damage-over-time record from definition text. addHandlers only installs closures; the
 * text is converted later, when the definition is read. The closures write through this, so the
 * record must stay where it is until reading ends. A key that is not given leaves the member's
 * default.
 */
#include "abilities/DamageOverTimeProperties.h"

#include "HexFileLoader.h"
#include "abilities/HexAbilityLibrary.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace {

// Standard unsigned conversion that must also fit 32 bits.
uint32_t readUnsigned32(const std::string& value) {
    // stoull accepts a minus sign and wraps, so "-1" becomes a huge number that the check below
    // refuses. It stops at the first character that is no digit, so "30x" reads as 30.
    const unsigned long long number = std::stoull(value);
    if (number > std::numeric_limits<uint32_t>::max()) {
        throw std::out_of_range("stoull");
    }
    return static_cast<uint32_t>(number);
}

// Names are matched in upper case after trimming. An unknown one throws instead of falling back to
// NONE, so a misspelt definition does not pass unnoticed.
HexDamageOverTimeManager::DecayType readDecayType(const std::string& value) {
    const std::string name = HexFileLoader::trim(value);
    if (name == "NONE") {
        return HexDamageOverTimeManager::NONE;
    }
    if (name == "LINEAR") {
        return HexDamageOverTimeManager::LINEAR;
    }
    if (name == "PERCENT") {
        return HexDamageOverTimeManager::PERCENT;
    }
    throw std::runtime_error("unknown DAMAGE_OVER_TIME_DECAY_TYPE \"" + name + "\"");
}

} // namespace

void DamageOverTimeProperties::addHandlers(AbilityPropertyHandlers& handlers) {
    handlers["DAMAGE_OVER_TIME_TYPE"] = [this](const std::string& value) {
        type = HexFileLoader::trim(value);
    };
    handlers["DAMAGE_OVER_TIME_TICK_INTERVAL"] = [this](const std::string& value) {
        tickInterval = readUnsigned32(value);
    };
    handlers["DAMAGE_OVER_TIME_DURATION"] = [this](const std::string& value) {
        duration = readUnsigned32(value);
    };
    handlers["DAMAGE_OVER_TIME_DECAY_TYPE"] = [this](const std::string& value) {
        decayType = readDecayType(value);
    };
    handlers["DAMAGE_OVER_TIME_DECAY_VALUE"] = [this](const std::string& value) {
        decayValue = std::stod(value);
    };
    handlers["DAMAGE_OVER_TIME_STATUS_ICON"] = [this](const std::string& value) {
        statusIcon = HexFileLoader::trim(value);
    };
    handlers["DAMAGE_OVER_TIME_STATUS_DESCRIPTION"] = [this](const std::string& value) {
        statusDescription = HexFileLoader::trim(value);
    };
    handlers["DAMAGE_OVER_TIME_CAUSES_BLOOD"] = [this](const std::string& value) {
        // Only 1 means true: 0 and 2 both give false.
        causesBlood = std::stoi(value) == 1;
    };
    HexAbilityLibrary::addEffectHandler(handlers, "DAMAGE_OVER_TIME_EFFECT", effect);
}

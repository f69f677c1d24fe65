/*
 * Evaluates, merges, prints and reads dice rolls as plain values. Text goes through parse into a
 * constant and a list of pairs; roll, expectedValue and serialize read these without changing
 * them, and combine adds another roll's into them. Totals go through the wrapping helpers, so a
 * sum past 2147483647 continues from -2147483648.
 */
#include "random/HexDiceRoll.h"

#include "HexFileLoader.h"

#include "random/HexRandom.h"

#include <sstream>

namespace {

// Sums wrap in 32 bits (as the values the game has always shown) instead of
// being undefined when a hostile data file gives huge counts.
int32_t wrappingAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t wrappingMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

} // namespace

int32_t HexDiceRoll::roll() const {
    int32_t total = constant;
    for (const auto& [count, sides] : dice) {
        if (sides < 1) continue; // such dice add 0 and draw nothing
        // Widened before negating, because the negative of -2147483648 does not fit in 32 bits.
        // The sign is applied to each die below, so -2d6 still draws two values from 1 to 6 and
        // subtracts them.
        int64_t times = count < 0 ? -static_cast<int64_t>(count) : count;
        for (int64_t i = 0; i < times; ++i) {
            int32_t v = HexRandom::getUniformInt(1, sides);
            total = count >= 0 ? wrappingAdd(total, v) : wrappingAdd(total, -v);
        }
    }
    return total;
}

int32_t HexDiceRoll::expectedValue() const {
    int32_t total = constant;
    for (const auto& [count, sides] : dice) {
        // Each pair is halved and truncated by itself: 1d6+1d4 gives 7 / 2 + 5 / 2 = 3 + 2 = 5,
        // not 6.
        total = wrappingAdd(total, wrappingMul(count, wrappingAdd(sides, 1)) / 2);
    }
    return total;
}

void HexDiceRoll::combine(const HexDiceRoll& other) {
    // Combining a roll into itself must read the pairs as they were before.
    const std::vector<std::pair<int32_t, int32_t>> added = other.dice;
    constant = wrappingAdd(constant, other.constant);
    for (const auto& [count, sides] : added) {
        bool merged = false;
        for (auto& pair : dice) {
            // The signs must match, or 2d6 and -1d6 would collapse into 1d6, which draws one die
            // instead of three and has another spread.
            if ((pair.first >= 0) == (count >= 0) && pair.second == sides) {
                pair.first = wrappingAdd(pair.first, count);
                merged = true;
                break;
            }
        }
        if (!merged) dice.emplace_back(count, sides);
    }
}

std::string HexDiceRoll::serialize() const {
    if (dice.empty()) return std::to_string(constant);
    std::string text;
    if (constant != 0) text = std::to_string(constant) + "+";
    for (size_t i = 0; i < dice.size(); ++i) {
        if (i > 0) text += '+';
        text += std::to_string(dice[i].first);
        text += 'd';
        text += std::to_string(dice[i].second);
    }
    return text;
}

HexDiceRoll HexDiceRoll::parse(std::string_view text) {
    // "2d6-1" becomes "2d6+-1" so that every piece carries its own sign.
    std::string signedText;
    signedText.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '-' && i > 0) signedText += '+';
        signedText += text[i];
    }

    HexDiceRoll result;
    for (const std::string& piece : HexFileLoader::splitString(signedText, '+')) {
        std::vector<std::string> parts = HexFileLoader::splitString(piece, 'd');
        // A text that already has "+-", as "1d6+-1d4", has become "1d6++-1d4" and can leave an
        // empty piece; it is skipped, since stoi throws on text without digits.
        if (parts.size() == 2) {
            int32_t count = std::stoi(parts[0]);
            int32_t sides = std::stoi(parts[1]);
            result.dice.emplace_back(count, sides);
        } else if (!piece.empty()) {
            result.constant = wrappingAdd(result.constant, std::stoi(piece));
        }
    }
    return result;
}

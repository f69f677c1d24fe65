// The diagnostic label of an event subscription: the name of the source file
// that made it, without folder or extension, and the line ("BackstabAbility:42"),
// as the event handler's profiler and dumps show it. Every subscription of the
// program is labelled through subscriptionLabel(), called on the line that
// subscribes; a helper that subscribes for its callers takes the label made on
// the caller's line, and a label shared by several subscriptions is made once
// where it is defined. No line number is typed by hand.
// The text lives inside the value: making a label allocates nothing, since
// behaviours subscribe per creature many times a second; the event handler
// keeps its own interned copy.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

class SubscriptionLabel {
public:
    constexpr explicit SubscriptionLabel(const std::source_location& where)
        : SubscriptionLabel(where.file_name(), where.line()) {}

    // The label of a line of a file given by its path.
    constexpr SubscriptionLabel(std::string_view file, uint_least32_t line) {
        if (const auto slash = file.find_last_of("/\\"); slash != std::string_view::npos) {
            file.remove_prefix(slash + 1);
        }
        if (const auto dot = file.find('.'); dot != std::string_view::npos) {
            file = file.substr(0, dot);
        }
        // A name too long for the buffer loses its end, never the line.
        char digits[10];
        std::size_t digitCount = 0;
        for (; digitCount == 0 || line != 0; line /= 10) {
            digits[digitCount++] = static_cast<char>('0' + line % 10);
        }
        const std::size_t nameSize = std::min(file.size(), text.size() - 1 - digitCount);
        std::copy_n(file.data(), nameSize, text.data());
        size = nameSize;
        text[size++] = ':';
        while (digitCount > 0) text[size++] = digits[--digitCount];
    }

    constexpr std::string_view view() const { return {text.data(), size}; }
    constexpr operator std::string_view() const { return view(); }
    operator std::string() const { return std::string(view()); }

private:
    std::array<char, 64> text{}; // file name, ':' and line, not terminated
    std::size_t size = 0;        // characters used in text
};

constexpr SubscriptionLabel subscriptionLabel(const std::source_location& where = std::source_location::current()) {
    return SubscriptionLabel(where);
}

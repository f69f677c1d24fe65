// The diagnostic label of an event subscription: the name of the source file
// that made it, without folder or extension, and the line ("BackstabAbility:42"),
// as the event handler's profiler and dumps show it. Every subscriber names its
// subscriptions through this one function instead of a helper of its own.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

inline std::string subscriptionLabel(const std::source_location& where = std::source_location::current()) {
    std::string_view file = where.file_name();
    if (const auto slash = file.find_last_of("/\\"); slash != std::string_view::npos) {
        file.remove_prefix(slash + 1);
    }
    if (const auto dot = file.find('.'); dot != std::string_view::npos) {
        file = file.substr(0, dot);
    }
    std::string label(file);
    label += ':';
    label += std::to_string(where.line());
    return label;
}

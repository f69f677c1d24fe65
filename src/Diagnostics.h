// Diagnostic and warning lines on standard output, in the system's one form:
//   diagnostic: "<File>:<function>:<line> (<tick>) name: value ... message"
//   warning:    "Warning. <File>:<line> message name: value ..."
// The line is assembled in memory and written with one call when the object
// dies, then flushed, so lines from several threads never interleave.
#pragma once

#include <sstream>
#include <string_view>

class DiagnosticLine {
public:
    // A diagnostic line of a source file (named without extension), function and line.
    DiagnosticLine(std::string_view file, std::string_view function, int line);
    // A warning line of a source file and line.
    static DiagnosticLine warning(std::string_view file, int line);

    DiagnosticLine(DiagnosticLine&& other) noexcept;
    DiagnosticLine(const DiagnosticLine&) = delete;
    DiagnosticLine& operator=(const DiagnosticLine&) = delete;
    ~DiagnosticLine();

    // Appends a named value: "name: value ".
    template <typename T>
    DiagnosticLine& value(std::string_view name, const T& v) {
        text << name << ": " << v << ' ';
        return *this;
    }

    // Appends raw text.
    template <typename T>
    DiagnosticLine& operator<<(const T& v) {
        text << v;
        return *this;
    }

private:
    DiagnosticLine() = default;

    std::ostringstream text;
    bool active = true; // false once moved from
};

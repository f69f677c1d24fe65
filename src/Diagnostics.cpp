/*
 * Both ways of building a line only fill the buffer; the destructor adds the line feed and writes,
 * so a temporary prints at the end of its statement.
 */
#include "Diagnostics.h"

#include "TickHandler.h"

#include <iostream>

DiagnosticLine::DiagnosticLine(std::string_view file, std::string_view function, int line) {
    text << file << ':' << function << ':' << line << " (" << TickHandler::getInstance()->getTick() << ") ";
}

DiagnosticLine DiagnosticLine::warning(std::string_view file, int line) {
    DiagnosticLine result;
    result.text << "Warning. " << file << ':' << line << ' ';
    return result;
}

DiagnosticLine::DiagnosticLine(DiagnosticLine&& other) noexcept : text(std::move(other.text)) {
    // Silences the moved-from object, whose destructor would otherwise print a second line.
    other.active = false;
}

DiagnosticLine::~DiagnosticLine() {
    if (!active) return;
    text << '\n';
    std::cout << text.str() << std::flush;
}

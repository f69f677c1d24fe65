/*
 * Finds printable names by using the numeric value itself as the index into a catalogue table.
 */
#include "events/HexEventPrinter.h"

#include "events/HexEventCatalogue.h"

std::string HexEventPrinter::printEventType(HexEvent::EventType type) {
    if (type >= HexEventCatalogue::EVENT_KINDS.size()) return "INVALID";
    return std::string(HexEventCatalogue::EVENT_KINDS[type].name);
}

std::string HexEventPrinter::printEventDataType(HexEvent::DataType type) {
    // A key equal to the table size is already past the end.
    if (type >= HexEventCatalogue::DATA_TYPES.size()) return "INVALID";
    return std::string(HexEventCatalogue::DATA_TYPES[type].name);
}

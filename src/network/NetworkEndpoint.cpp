/*
 * Writes the address as four decimal bytes, the most significant first.
 */
#include "network/NetworkEndpoint.h"

std::string NetworkEndpoint::addressText() const {
    return std::to_string((address >> 24) & 0xFF) + '.' + std::to_string((address >> 16) & 0xFF) + '.' +
           std::to_string((address >> 8) & 0xFF) + '.' + std::to_string(address & 0xFF);
}

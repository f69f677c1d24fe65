#include "webserver/JsonData.h"

namespace {

// A name or value as the inside of a JSON string: quotes, backslashes and
// every control character are escaped, so a player who names a creature
// Q"uo\te cannot break the answer. Bytes from 0x80 on pass as they are
// (text is UTF-8).
void appendEscaped(std::string& out, const std::string& text) {
    static constexpr char HEX[] = "0123456789abcdef";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default: {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7f) {
                out += "\\u00";
                out += HEX[byte >> 4];
                out += HEX[byte & 0xf];
            } else {
                out += c;
            }
        }
        }
    }
}

void appendRecord(std::string& out, const JsonRecord& record) {
    out += "{\n";
    bool first = true;
    for (const auto& [name, value] : record) {
        if (!first) {
            out += ",\n";
        }
        first = false;
        out += '"';
        appendEscaped(out, name);
        out += "\":\"";
        appendEscaped(out, value);
        out += '"';
    }
    if (!record.empty()) {
        out += '\n';
    }
    out += '}';
}

} // namespace

std::string dataToJson(const JsonData& data) {
    std::string out = "{\n";
    bool firstList = true;
    for (const auto& [name, records] : data) {
        if (!firstList) {
            out += ",\n";
        }
        firstList = false;
        out += '"';
        appendEscaped(out, name);
        out += "\":[\n";
        bool firstRecord = true;
        for (const JsonRecord& record : records) {
            if (!firstRecord) {
                out += ",\n";
            }
            firstRecord = false;
            appendRecord(out, record);
        }
        if (!records.empty()) {
            out += '\n';
        }
        out += ']';
    }
    if (!data.empty()) {
        out += '\n';
    }
    out += '}';
    return out;
}

std::string makeLink(const std::string& target, const std::string& label) {
    return "__link__" + target + "__name__" + label;
}

std::string posToStr(const HexCoord& pos) {
    // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) about
    // prefixing a temporary string.
    std::string text = "(";
    text += std::to_string(pos.q);
    text += ',';
    text += std::to_string(pos.r);
    text += ',';
    text += std::to_string(pos.z);
    text += ')';
    return text;
}

#include "webserver/JsonData.h"

namespace {

// Values keep every character but the line feed, which would break the
// one-field-per-line layout the pages rely on.
void appendValue(std::string& out, const std::string& value) {
    for (char c : value) {
        if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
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
        out += name;
        out += "\":\"";
        appendValue(out, value);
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
        out += name;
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

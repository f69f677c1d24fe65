// The answer of every debug web view: named lists of flat records whose
// fields are all text, and the writer that turns them into the text sent to
// the browser. Lists and fields come out in byte order of their names, so a
// view that wants a fixed field order starts the names with a number
// ("01_name", "02_id"); records keep the order the view appended them in.
// Pure functions, called on the web request thread that builds a view.
#pragma once

#include "geometry/HexCoord.h"

#include <map>
#include <string>
#include <vector>

// Field name -> text value.
using JsonRecord = std::map<std::string, std::string>;
// List name -> records in append order.
using JsonData = std::map<std::string, std::vector<JsonRecord>>;

// The JSON text of the data, without a line break at its end. Every value is
// a quoted string; in names and values, quotes, backslashes and control
// characters are escaped (a line feed as \n), so the text is always JSON.
std::string dataToJson(const JsonData& data);

// A value the pages show as a link: "__link__" target "__name__" label.
std::string makeLink(const std::string& target, const std::string& label);

// "(q,r,z)" in signed decimal, without blanks.
std::string posToStr(const HexCoord& pos);

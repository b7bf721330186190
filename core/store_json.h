#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace corvane {

struct JsonRead {
    nlohmann::ordered_json value;
    std::string error;  // empty when the text was read
};

// Standard JSON plus the bare words NaN, Infinity and -Infinity as numbers. Text that begins with
// a byte-order mark, holds a raw control character inside a string or is not valid UTF-8 is refused.
JsonRead read_store_json(std::string_view text);

// Appends value in the store's indented layout; `indent` is the nesting level's number of spaces.
void write_store_json(std::string& out, const nlohmann::ordered_json& value, std::size_t indent);

}  // namespace corvane

/*
 * Turns a JSON tree into indented text, appended to a string the caller owns. write_store_json
 * switches on the type of the value and calls itself for members and elements with two more spaces
 * of indent, while the small helpers write the strings, numbers and line breaks. Existing text in
 * the string is kept and no line feed follows the last bracket, so framing is up to the caller.
 * Object members come out in insertion order, as ordered_json keeps them.
 */
#include "store_json.h"

#include <charconv>
#include <cmath>

namespace corvane {

namespace {

using Json = nlohmann::ordered_json;

// Copies unescaped runs in one piece: start marks the first byte not yet written. For a"b the
// quote at 1 flushes a, start becomes 2, and the final append writes b.
void write_string(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The test needs the unsigned value: as signed chars, UTF-8 bytes from 0x80 up would be
        // negative and count as control characters. Here they pass through unescaped.
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text.data() + start, i - start);
        start = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0x0F];
            break;
        }
    }
    out.append(text.data() + start, text.size() - start);
    out += '"';
}

template <typename Integer>
void write_integer(std::string& out, Integer value)
{
    // The longest 64-bit values take 20 characters, sign included, so to_chars cannot run out of
    // room and its error code needs no check.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void write_float(std::string& out, double value)
{
    // NaN and the infinities are handled first because dump() would write them as null.
    if (std::isnan(value)) {
        out += "NaN";
    } else if (std::isinf(value)) {
        out += value > 0 ? "Infinity" : "-Infinity";
    } else {
        // nlohmann's shortest round-trip form: 1.0, 0.1, 1e+100.
        out += Json(value).dump();
    }
}

void write_indent(std::string& out, std::size_t indent)
{
    out += '\n';
    out.append(indent, ' ');
}

}  // namespace

void write_store_json(std::string& out, const Json& value, std::size_t indent)
{
    switch (value.type()) {
    case Json::value_t::object: {
        // Empty containers stay on one line; the general path would put a line break between the
        // brackets.
        if (value.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first)
                out += ',';
            first = false;
            write_indent(out, indent + 2);
            write_string(out, key);
            out += ": ";
            write_store_json(out, member, indent + 2);
        }
        // The closing bracket returns to the level of the line that opened it: with indent 0,
        // members sit at 2 and this brace at 0.
        write_indent(out, indent);
        out += '}';
        return;
    }
    case Json::value_t::array: {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const Json& element : value) {
            if (!first)
                out += ',';
            first = false;
            write_indent(out, indent + 2);
            write_store_json(out, element, indent + 2);
        }
        write_indent(out, indent);
        out += ']';
        return;
    }
    case Json::value_t::string:
        write_string(out, value.get_ref<const std::string&>());
        return;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case Json::value_t::number_integer:
        write_integer(out, value.get<std::int64_t>());
        return;
    // Kept apart from the signed case, as values above the int64_t maximum would come out negative
    // there.
    case Json::value_t::number_unsigned:
        write_integer(out, value.get<std::uint64_t>());
        return;
    case Json::value_t::number_float:
        write_float(out, value.get<double>());
        return;
    case Json::value_t::binary:
        // The reader's only binary values are raw numbers, written back as they were read.
        if (is_raw_number(value)) {
            out += raw_number_text(value);
            return;
        }
        out += "null";
        return;
    default:
        // null; discarded values never come out of the reader.
        out += "null";
        return;
    }
}

}  // namespace corvane

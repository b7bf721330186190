// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/store/store_json.h"

#include "core/text/text_sink.h"

#include <charconv>
#include <cmath>

namespace corvane {

namespace {

using Json = nlohmann::ordered_json;

// Turns a JSON tree into the store's indented text by appending to a TextSink. The exported
// function switches on the value's type, recurses through objects and arrays, and hands strings,
// integers and floats to the local helpers. The number reader runs each number it parses through
// the same code and compares the result with the source text, so changing the digits written here
// also changes which numbers are held as raw text.
void write_string(TextSink& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.append('"');
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The unsigned cast matters: UTF-8 bytes from 0x80 up pass as they are, where a signed
        // char would compare below 0x20.
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        // Flushes the plain run before the escape. For a"b it appends a, then the escaped quote,
        // and the next run starts at index 2.
        out.append(std::string_view(text.data() + start, i - start));
        start = i + 1;
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        default:
            out.append("\\u00");
            out.append(hex[c >> 4]);
            out.append(hex[c & 0x0F]);
            break;
        }
    }
    out.append(std::string_view(text.data() + start, text.size() - start));
    out.append('"');
}

template <typename Integer>
void write_integer(TextSink& out, Integer value)
{
    // The longest 64-bit values take 20 characters, sign included, so to_chars cannot run out of
    // room. It adds no terminator, hence the explicit length.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

void write_float(TextSink& out, double value)
{
    // Non-finite values are handled first because dump() would write them as null.
    if (std::isnan(value)) {
        out.append("NaN");
    } else if (std::isinf(value)) {
        out.append(std::string_view(value > 0 ? "Infinity" : "-Infinity"));
    } else {
        // nlohmann's shortest round-trip form: 1.0, 0.1, 1e+100.
        out.append(Json(value).dump());
    }
}

void write_indent(TextSink& out, std::size_t indent)
{
    out.append('\n');
    out.append(indent, ' ');
}

}  // namespace

// The caller has already placed the cursor, so the value's first line gets no indent here; indent
// applies to the lines that follow.
void write_store_json(TextSink& out, const Json& value, std::size_t indent)
{
    switch (value.type()) {
    case Json::value_t::object: {
        if (value.empty()) {
            out.append("{}");
            return;
        }
        out.append('{');
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first)
                out.append(',');
            first = false;
            write_indent(out, indent + 2);
            write_string(out, key);
            out.append(": ");
            write_store_json(out, member, indent + 2);
        }
        // The closing brace lines up with the line that opened the object: with indent 0, members
        // sit at column 2 and the brace at column 0.
        write_indent(out, indent);
        out.append('}');
        return;
    }
    case Json::value_t::array: {
        if (value.empty()) {
            out.append("[]");
            return;
        }
        out.append('[');
        bool first = true;
        for (const Json& element : value) {
            if (!first)
                out.append(',');
            first = false;
            write_indent(out, indent + 2);
            write_store_json(out, element, indent + 2);
        }
        write_indent(out, indent);
        out.append(']');
        return;
    }
    case Json::value_t::string:
        write_string(out, value.get_ref<const std::string&>());
        return;
    case Json::value_t::boolean:
        out.append(std::string_view(value.get<bool>() ? "true" : "false"));
        return;
    case Json::value_t::number_integer:
        write_integer(out, value.get<std::int64_t>());
        return;
    // Kept apart from the signed case because values above the int64_t maximum would not survive
    // it.
    case Json::value_t::number_unsigned:
        write_integer(out, value.get<std::uint64_t>());
        return;
    case Json::value_t::number_float:
        write_float(out, value.get<double>());
        return;
    case Json::value_t::binary:
        // The reader's only binary values are raw numbers, written back as they were read.
        if (is_raw_number(value)) {
            // Goes out without quotes or checks, so the bytes must already be valid number text.
            out.append(raw_number_text(value));
            return;
        }
        out.append("null");
        return;
    default:
        // null; discarded values never come out of the reader.
        out.append("null");
        return;
    }
}

void write_store_json(std::string& out, const Json& value, std::size_t indent)
{
    TextSink sink(out);
    write_store_json(sink, value, indent);
}

}  // namespace corvane

// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/store/store_json.h"

#include "core/platform/c_locale_number.h"
#include "core/platform/huge_page_advice.h"
#include "core/text/utf8.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace corvane {

namespace {

using Json = nlohmann::ordered_json;

// Deeper nesting than any store needs; the limit keeps a hostile file from exhausting the stack.
constexpr int MAX_DEPTH = 500;

double to_double(const char* first, const char* last)
{
    // Where the library does not announce a full from_chars (libc++ had none for floating point
    // before version 20), strtod gives the same value.
#if defined(__cpp_lib_to_chars)
    double value = 0;
    if (std::from_chars(first, last, value).ec == std::errc())
        return value;
#endif
    // Out of range: strtod rounds to infinity or to zero as the number says, in the "C" locale
    // because the window's locale may use a decimal comma.
    const std::string copy(first, last);
    return platform::parse_c_locale_double(copy.c_str());
}

class Reader final {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool read_document(Json& out)
    {
        skip_space();
        if (!read_value(out, 0))
            return false;
        skip_space();
        if (pos_ != text_.size())
            return fail("unexpected text after the end of the data");
        return true;
    }

    const std::string& error() const { return error_; }
    std::size_t replaced_escapes() const { return replaced_escapes_; }

private:
    bool fail(std::string_view what)
    {
        if (error_.empty()) {
            std::size_t line = 1;
            std::size_t column = 1;
            for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
                if (text_[i] == '\n') {
                    ++line;
                    column = 1;
                } else if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) {
                    ++column;
                }
            }
            error_ = std::string(what) + " at line " + std::to_string(line) + ", column " + std::to_string(column);
        }
        return false;
    }

    void skip_space()
    {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++pos_;
        }
    }

    bool consume_word(std::string_view word)
    {
        if (text_.substr(pos_, word.size()) != word)
            return false;
        pos_ += word.size();
        return true;
    }

    bool read_value(Json& out, int depth)
    {
        if (pos_ >= text_.size())
            return fail("unexpected end of the data");
        switch (text_[pos_]) {
        case '{':
            return read_object(out, depth + 1);
        case '[':
            return read_array(out, depth + 1);
        case '"': {
            std::string s;
            if (!read_string(s))
                return false;
            out = std::move(s);
            return true;
        }
        case 't':
            if (!consume_word("true"))
                return fail("invalid literal");
            out = true;
            return true;
        case 'f':
            if (!consume_word("false"))
                return fail("invalid literal");
            out = false;
            return true;
        case 'n':
            if (!consume_word("null"))
                return fail("invalid literal");
            out = nullptr;
            return true;
        case 'N':
            if (!consume_word("NaN"))
                return fail("invalid literal");
            out = std::numeric_limits<double>::quiet_NaN();
            return true;
        case 'I':
            if (!consume_word("Infinity"))
                return fail("invalid literal");
            out = std::numeric_limits<double>::infinity();
            return true;
        default:
            if (consume_word("-Infinity")) {
                out = -std::numeric_limits<double>::infinity();
                return true;
            }
            return read_number(out);
        }
    }

    bool read_object(Json& out, int depth)
    {
        if (depth > MAX_DEPTH)
            return fail("data nested too deeply");
        ++pos_;
        out = Json::object();
        skip_space();
        if (pos_ < text_.size() && text_[pos_] == '}') {
            ++pos_;
            return true;
        }
        // ordered_json finds a key by walking its members; an index keeps a huge object linear.
        using MemberList = std::vector<Json::object_t::value_type, Json::object_t::allocator_type>;
        MemberList& members = out.get_ref<Json::object_t&>();
        std::unordered_map<std::string, std::size_t> positions;
        while (true) {
            skip_space();
            if (pos_ >= text_.size() || text_[pos_] != '"')
                return fail("expected a member name in double quotes");
            std::string key;
            if (!read_string(key))
                return false;
            skip_space();
            if (pos_ >= text_.size() || text_[pos_] != ':')
                return fail("expected ':'");
            ++pos_;
            skip_space();
            Json member;
            if (!read_value(member, depth))
                return false;
            // A repeated name keeps its first place and takes the last value.
            if (const auto seen = positions.find(key); seen != positions.end()) {
                members[seen->second].second = std::move(member);
            } else {
                positions.emplace(key, members.size());
                members.emplace_back(std::move(key), std::move(member));
            }
            skip_space();
            if (pos_ >= text_.size())
                return fail("unexpected end of the data");
            if (text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (text_[pos_] == '}') {
                ++pos_;
                return true;
            }
            return fail("expected ',' or '}'");
        }
    }

    bool read_array(Json& out, int depth)
    {
        if (depth > MAX_DEPTH)
            return fail("data nested too deeply");
        ++pos_;
        out = Json::array();
        skip_space();
        if (pos_ < text_.size() && text_[pos_] == ']') {
            ++pos_;
            return true;
        }
        while (true) {
            skip_space();
            Json element;
            if (!read_value(element, depth))
                return false;
            out.push_back(std::move(element));
            skip_space();
            if (pos_ >= text_.size())
                return fail("unexpected end of the data");
            if (text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (text_[pos_] == ']') {
                ++pos_;
                return true;
            }
            return fail("expected ',' or ']'");
        }
    }

    bool read_hex4(char32_t& unit)
    {
        if (text_.size() - pos_ < 4)
            return fail("incomplete \\u escape");
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[pos_ + i];
            unit <<= 4;
            if (c >= '0' && c <= '9')
                unit |= static_cast<char32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                unit |= static_cast<char32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                unit |= static_cast<char32_t>(c - 'A' + 10);
            else
                return fail("invalid \\u escape");
        }
        pos_ += 4;
        return true;
    }

    // The code unit of a "\\uXXXX" escape at `at`, without moving on or failing.
    bool peek_escape(std::size_t at, char32_t& unit) const
    {
        if (text_.size() - at < 6 || text_[at] != '\\' || text_[at + 1] != 'u')
            return false;
        unit = 0;
        for (std::size_t i = at + 2; i < at + 6; ++i) {
            const char c = text_[i];
            unit <<= 4;
            if (c >= '0' && c <= '9')
                unit |= static_cast<char32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                unit |= static_cast<char32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                unit |= static_cast<char32_t>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    bool read_unicode_escape(std::string& out)
    {
        char32_t unit = 0;
        if (!read_hex4(unit))
            return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            char32_t low = 0;
            if (peek_escape(pos_, low) && low >= 0xDC00 && low <= 0xDFFF) {
                pos_ += 6;
                utf8::append(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                return true;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            // UTF-8 cannot hold half a surrogate pair. One such escape must not cost the whole store
            // (it may sit in a member nobody uses), so it reads as the replacement character and the
            // caller says so; an escape after a lone high half is read on its own.
            utf8::append(out, 0xFFFD);
            ++replaced_escapes_;
            return true;
        }
        utf8::append(out, unit);
        return true;
    }

    // The length of the string's raw text from pos_ (just after its opening quotation mark) to its
    // closing one, or to the end of the text when it has none. What the string reads as is never longer.
    std::size_t raw_string_length() const
    {
        std::size_t at = pos_;
        while (at < text_.size()) {
            const void* found = std::memchr(text_.data() + at, '"', text_.size() - at);
            if (found == nullptr)
                break;
            const auto quote = static_cast<std::size_t>(static_cast<const char*>(found) - text_.data());
            std::size_t backslashes = 0;
            while (quote - backslashes > pos_ && text_[quote - backslashes - 1] == '\\')
                ++backslashes;
            if (backslashes % 2 == 0)
                return quote - pos_;
            at = quote + 1;
        }
        return text_.size() - pos_;
    }

    bool read_string(std::string& out)
    {
        ++pos_;  // the opening quotation mark
        // A profile's text is the largest thing the store holds, and it lives as long as the window;
        // grown by doubling it would keep up to its size again as spare room. Escapes make the raw
        // text a little longer than what it reads as, so a string that came out much shorter (one
        // written with every non-ASCII character escaped) is fitted afterwards.
        out.reserve(out.size() + raw_string_length());
        platform::offer_huge_pages(out);
        if (!read_string_body(out))
            return false;
        if (out.capacity() - out.size() > out.size() / 16 + 64)
            out.shrink_to_fit();
        return true;
    }

    bool read_string_body(std::string& out)
    {
        while (true) {
            // Copy the run of plain characters in one piece: contents are long and rarely escaped.
            const std::size_t start = pos_;
            while (pos_ < text_.size()) {
                const auto c = static_cast<unsigned char>(text_[pos_]);
                if (c == '"' || c == '\\' || c < 0x20)
                    break;
                ++pos_;
            }
            out.append(text_.data() + start, pos_ - start);
            if (pos_ >= text_.size())
                return fail("unterminated string");
            const char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c != '\\')
                return fail("raw control character inside a string");
            ++pos_;
            if (pos_ >= text_.size())
                return fail("unterminated string");
            const char escape = text_[pos_++];
            switch (escape) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
                if (!read_unicode_escape(out))
                    return false;
                break;
            default:
                --pos_;
                return fail("invalid escape in a string");
            }
        }
    }

    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    bool read_number(Json& out)
    {
        const std::size_t start = pos_;
        bool integral = true;
        if (text_[pos_] == '-')
            ++pos_;
        if (pos_ >= text_.size() || !is_digit(text_[pos_]))
            return fail("invalid value");
        if (text_[pos_] == '0') {
            ++pos_;
        } else {
            while (pos_ < text_.size() && is_digit(text_[pos_]))
                ++pos_;
        }
        if (pos_ < text_.size() && text_[pos_] == '.') {
            integral = false;
            ++pos_;
            if (pos_ >= text_.size() || !is_digit(text_[pos_]))
                return fail("invalid number");
            while (pos_ < text_.size() && is_digit(text_[pos_]))
                ++pos_;
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            integral = false;
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-'))
                ++pos_;
            if (pos_ >= text_.size() || !is_digit(text_[pos_]))
                return fail("invalid number");
            while (pos_ < text_.size() && is_digit(text_[pos_]))
                ++pos_;
        }
        const char* first = text_.data() + start;
        const char* last = text_.data() + pos_;
        read_number_value(out, first, last, integral);
        // Members the program does not know are written back unchanged, so a number whose value
        // would come out in other digits keeps the text it was read with.
        std::string written;
        write_store_json(written, out, 0);
        if (written != std::string_view(first, static_cast<std::size_t>(last - first)))
            out = make_raw_number(std::string_view(first, static_cast<std::size_t>(last - first)));
        return true;
    }

    static void read_number_value(Json& out, const char* first, const char* last, bool integral)
    {
        if (integral) {
            if (*first == '-') {
                std::int64_t value = 0;
                if (std::from_chars(first, last, value).ec == std::errc()) {
                    out = value;
                    return;
                }
            } else {
                std::uint64_t value = 0;
                if (std::from_chars(first, last, value).ec == std::errc()) {
                    out = value;
                    return;
                }
            }
            // Too large for 64 bits: a floating-point number (the caller keeps its text).
        }
        out = to_double(first, last);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string error_;
    std::size_t replaced_escapes_ = 0;
};

}  // namespace

JsonRead read_store_json(std::string_view text)
{
    JsonRead read;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        read.error = "the file begins with a byte-order mark";
        return read;
    }
    if (const std::size_t bad = utf8::first_invalid_byte(text); bad != std::string_view::npos) {
        read.error = "the file is not valid UTF-8 text (byte " + std::to_string(bad) + ")";
        return read;
    }
    Reader reader(text);
    Json value;
    if (!reader.read_document(value)) {
        read.error = reader.error();
        return read;
    }
    read.value = std::move(value);
    read.replaced_escapes = reader.replaced_escapes();
    return read;
}

bool is_raw_number(const Json& value)
{
    return value.is_binary() && value.get_binary().has_subtype() && value.get_binary().subtype() == RAW_NUMBER_SUBTYPE;
}

std::string_view raw_number_text(const Json& value)
{
    if (!is_raw_number(value))
        return {};
    const Json::binary_t& bytes = value.get_binary();
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Json make_raw_number(std::string_view text)
{
    return Json::binary(std::vector<std::uint8_t>(text.begin(), text.end()), RAW_NUMBER_SUBTYPE);
}

}  // namespace corvane

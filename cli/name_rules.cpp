#include "name_rules.h"

#include "text.h"
#include "utf8.h"

namespace corvane::cli {

namespace {

bool breaks_a_line(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

}  // namespace

Status checked_profile_name(std::string_view answer, std::string& name)
{
    if (utf8::first_invalid_byte(answer) != std::string_view::npos)
        return Status::failure("the profile name is not valid UTF-8 text");
    const std::string_view trimmed = trim(answer);
    if (trimmed.empty())
        return Status::failure("the profile name is empty");
    for (std::size_t pos = 0; pos < trimmed.size();) {
        const utf8::Decoded c = utf8::decode_at(trimmed, pos);
        if (breaks_a_line(c.code_point))
            return Status::failure("the profile name holds a line break or another control character");
        pos += c.length;
    }
    name = std::string(trimmed);
    return Status::success();
}

Status check_profile_content(std::string_view content)
{
    if (const std::size_t bad = utf8::first_invalid_byte(content); bad != std::string_view::npos)
        return Status::failure("the content is not valid UTF-8 text (byte " + std::to_string(bad) + ")");
    return Status::success();
}

}  // namespace corvane::cli

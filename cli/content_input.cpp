#include "content_input.h"

#include "file_io.h"

#include <algorithm>
#include <istream>
#include <iterator>

namespace corvane::cli {

Status read_input(const std::string& source, std::istream& in, std::string& bytes)
{
    if (source != "-")
        return read_whole_file(source, bytes);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        return Status::failure("cannot read standard input");
    return Status::success();
}

std::size_t line_count(std::string_view content)
{
    const auto feeds = static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n'));
    return feeds + ((!content.empty() && content.back() != '\n') ? 1 : 0);
}

}  // namespace corvane::cli

/*
 * Parses one HTTP/1.x answer from pieces cut at any point, writing the body without its framing to
 * the caller's string. feed moves through the states Head, Body and then Done or Failed: it
 * collects lines with take_line for the head and the chunk framing, and copies body bytes straight
 * through. The empty line after the headers leads to start_body, which picks how the body's end is
 * recognised. The caller must report the connection's close through end_of_stream, since for some
 * answers that is the end of the body and for others it shows that bytes are missing. Nothing
 * leads back out of Done or Failed.
 */
#include "http_response_reader.h"

#include <algorithm>

namespace corvane {

namespace {

// The status line and headers together (and, apart, a chunked body's trailer): far more than any list
// server sends, and small enough that a server sending an endless head is stopped early.
constexpr std::size_t MAX_HEAD_BYTES = 64 * 1024;
// A chunk size needs at most 16 hex digits; extensions after it are allowed, not an endless line.
constexpr std::size_t MAX_CHUNK_LINE = 1024;
// Larger chunk sizes are refused as malformed before they could overflow; the size cap ends any real
// download far sooner anyway.
constexpr std::size_t MAX_CHUNK_SIZE_DIGITS = 15;

constexpr const char* CUT_SHORT = "the download was cut short";

// Changes A to Z only, whatever the locale, as header names and codings are ASCII.
char ascii_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
    return out;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trim_blanks(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

int hex_value(char c)
{
    if (is_digit(c))
        return c - '0';
    const char l = ascii_lower(c);
    return (l >= 'a' && l <= 'f') ? l - 'a' + 10 : -1;
}

// "HTTP/1.x NNN reason", the reason optional.
bool parse_status_line(std::string_view line, int& status, std::string& reason)
{
    // Fixed positions: in "HTTP/1.1 200 OK" the version digit is at 7, the code at 9 to 11 and the
    // reason from 13. Twelve characters is the line without a reason.
    if (line.size() < 12 || line.substr(0, 7) != "HTTP/1." || !is_digit(line[7]) || line[8] != ' ')
        return false;
    const std::string_view code = line.substr(9, 3);
    if (!std::all_of(code.begin(), code.end(), is_digit) || (line.size() > 12 && line[12] != ' '))
        return false;
    status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
    reason = std::string(trim_blanks(line.substr(std::min<std::size_t>(line.size(), 13))));
    // Codes below 100 are refused, which keeps 0 free to mean that no status line was read yet.
    return status >= 100;
}

// Content-Length: one decimal number, possibly repeated ("12, 12") by a careless proxy; -1 when not one.
std::int64_t parse_content_length(std::string_view value)
{
    std::int64_t length = -1;
    while (true) {
        const std::size_t comma = value.find(',');
        const std::string_view part = trim_blanks(value.substr(0, comma));
        // Eighteen digits always fit in 64 signed bits, so the sum below cannot overflow. A sign
        // or an empty part, as in "12,", is refused too.
        if (part.empty() || part.size() > 18 || !std::all_of(part.begin(), part.end(), is_digit))
            return -1;
        std::int64_t n = 0;
        for (char c : part)
            n = n * 10 + (c - '0');
        // Repeats must agree: "12, 12" gives 12, but "12, 13" leaves the end of the body unclear
        // and gives -1.
        if (length >= 0 && n != length)
            return -1;
        length = n;
        if (comma == std::string_view::npos)
            return length;
        value.remove_prefix(comma + 1);
    }
}

// Transfer-Encoding: the body can be read when chunked is the last coding and every other one is
// identity (which changes nothing).
bool only_chunked(std::string_view value)
{
    bool chunked_last = false;
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        const std::string coding = lower(trim_blanks(value.substr(0, comma)));
        // Overwritten for each coding, so at the end it tells about the last one: "identity,
        // chunked" is accepted, "chunked, identity" is not, and "gzip, chunked" stops at gzip.
        chunked_last = coding == "chunked";
        if (!chunked_last && coding != "identity")
            return false;
        value.remove_prefix(comma == std::string_view::npos ? value.size() : comma + 1);
    }
    return chunked_last;
}

}  // namespace

// Returns false so that a caller can fail and return in one statement. It clears line_, so a line
// view taken from it must not be used afterwards.
bool HttpResponseReader::fail(std::string problem)
{
    state_ = State::Failed;
    problem_ = std::move(problem);
    line_.clear();
    return false;
}

std::string HttpResponseReader::header(std::string_view name) const
{
    const std::string wanted = lower(name);
    std::string value;
    // headers_ is a flat text of name, newline, value, newline, with the names in lower case.
    // Since each entry has both newlines, the two finds below always succeed.
    std::string_view rest = headers_;
    while (!rest.empty()) {
        const std::size_t name_end = rest.find('\n');
        const std::size_t value_end = rest.find('\n', name_end + 1);
        if (rest.substr(0, name_end) == wanted) {
            // Fields sent more than once are joined into one list, which is how two Content-Length
            // headers reach parse_content_length as "12, 12".
            if (!value.empty())
                value += ", ";
            value += rest.substr(name_end + 1, value_end - name_end - 1);
        }
        rest.remove_prefix(value_end + 1);
    }
    return value;
}

bool HttpResponseReader::take_line(std::string_view& bytes, std::string_view& line, bool& complete)
{
    // Takes bytes up to the next newline, or all of them when there is none, and adds them to what
    // line_ kept from earlier pieces. False means that a limit was passed; an unfinished line
    // returns true with complete left false.
    const std::size_t end = bytes.find('\n');
    const std::size_t take = end == std::string_view::npos ? bytes.size() : end;
    const bool in_head = state_ == State::Head || chunk_step_ == ChunkStep::Trailer;
    if (in_head) {
        // Added up over all lines of the head, while the limit for chunk lines below applies to
        // each line alone. Both are checked before anything is appended, so line_ cannot grow
        // without bound.
        head_bytes_ += take + 1;
        if (head_bytes_ > MAX_HEAD_BYTES)
            return fail("the server's answer has a head larger than " + std::to_string(MAX_HEAD_BYTES / 1024) +
                        " KiB");
    } else if (line_.size() + take > MAX_CHUNK_LINE) {
        return fail(std::string(CUT_SHORT) + (chunk_step_ == ChunkStep::DataEnd ? " by a chunk longer than its size"
                                                                                 : " by a malformed chunk size"));
    }
    line_.append(bytes.substr(0, take));
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    complete = end != std::string_view::npos;
    if (complete) {
        // A view into line_, valid until feed clears it. The carriage return is optional, so lines
        // ending in a bare newline are read as well.
        line = line_;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
    }
    return true;
}

bool HttpResponseReader::feed(std::string_view bytes, std::string& body)
{
    while (!bytes.empty()) {
        // Bytes after the end of the answer are ignored and are not an error.
        if (state_ == State::Done)
            return true;
        if (state_ == State::Failed)
            return false;
        // Without a declared length there is no end to look for in the bytes; end_of_stream ends
        // this body.
        if (state_ == State::Body && framing_ == Framing::ToClose) {
            body.append(bytes);
            received_ += static_cast<std::int64_t>(bytes.size());
            return true;
        }
        if (state_ == State::Body && (framing_ == Framing::Length || chunk_step_ == ChunkStep::Data)) {
            // Takes no more than is left of the body or chunk: with 5 left and 8 bytes at hand, 5
            // are copied and 3 stay for the next round. left_ is above 0 here, as a length of 0
            // ends the body at once and a chunk size of 0 leads to the trailer, so each round
            // makes progress.
            const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left_, static_cast<std::int64_t>(bytes.size())));
            body.append(bytes.substr(0, n));
            bytes.remove_prefix(n);
            left_ -= static_cast<std::int64_t>(n);
            received_ += static_cast<std::int64_t>(n);
            if (left_ == 0) {
                if (framing_ == Framing::Length)
                    state_ = State::Done;
                else
                    chunk_step_ = ChunkStep::DataEnd;
            }
            continue;
        }
        std::string_view line;
        bool complete = false;
        if (!take_line(bytes, line, complete))
            return false;
        if (!complete)
            return true;
        // Picked by the state before the line is handled; the line that ends the head changes
        // state_ inside head_line.
        const bool taken = state_ == State::Head ? head_line(line) : chunk_line(line);
        line_.clear();
        if (!taken)
            return false;
    }
    return state_ != State::Failed;
}

bool HttpResponseReader::head_line(std::string_view line)
{
    // Still 0 at the start and again after an interim answer, so the next line has to be a status
    // line.
    if (status_ == 0) {
        if (!parse_status_line(line, status_, reason_))
            return fail("the server's answer is not HTTP");
        return true;
    }
    if (line.empty()) {
        // An interim answer ("100 Continue"): the real one follows.
        if (status_ < 200 && status_ != 101) {
            // Back to waiting for a status line. head_bytes_ is not reset, so an endless row of
            // interim answers still runs into the head limit.
            status_ = 0;
            reason_.clear();
            headers_.clear();
            return true;
        }
        return start_body();
    }
    if (is_blank(line.front())) {
        // An old-style continuation of the previous header's value.
        if (headers_.empty())
            return fail("the server's answer has a malformed header");
        // Takes off the newline that closed the previous value, so the added text joins that value
        // and the name and value pairs stay in step.
        headers_.pop_back();
        headers_ += ' ';
        headers_ += trim_blanks(line);
        headers_ += '\n';
        return true;
    }
    const std::size_t colon = line.find(':');
    // Tested in this order so that line[colon - 1] is read only when there is a character before
    // the colon. A name with a blank before its colon is refused.
    if (colon == 0 || colon == std::string_view::npos || is_blank(line[colon - 1]))
        return fail("the server's answer has a malformed header");
    headers_ += lower(line.substr(0, colon));
    headers_ += '\n';
    headers_ += trim_blanks(line.substr(colon + 1));
    headers_ += '\n';
    return true;
}

bool HttpResponseReader::start_body()
{
    state_ = State::Body;
    head_complete_ = true;
    if (status_ == 101)
        return fail("the server switched to another protocol");
    // These two never have a body, whatever their headers say, so this comes before any framing
    // header is looked at.
    if (status_ == 204 || status_ == 304) {
        state_ = State::Done;
        return true;
    }
    // Looked at before Content-Length: when an answer has both, the chunks decide and the length
    // is not used.
    if (const std::string coding = header("transfer-encoding"); !coding.empty()) {
        if (!only_chunked(coding))
            return fail("the server sent the list in a transfer coding other than chunked");
        framing_ = Framing::Chunked;
        chunk_step_ = ChunkStep::Size;
        head_bytes_ = 0;  // from here on it counts the trailer
        return true;
    }
    if (const std::string length = header("content-length"); !length.empty()) {
        content_length_ = parse_content_length(length);
        if (content_length_ < 0)
            return fail("the server's answer has a malformed Content-Length");
        framing_ = Framing::Length;
        left_ = content_length_;
        if (left_ == 0)
            state_ = State::Done;
        return true;
    }
    // Neither header: the body lasts until the server closes the connection.
    framing_ = Framing::ToClose;
    return true;
}

bool HttpResponseReader::chunk_line(std::string_view line)
{
    switch (chunk_step_) {
    case ChunkStep::DataEnd:
        // Just the line break that closes the chunk's data may stand here. A chunk announced as 5
        // but holding "hello world" leaves " world" and fails.
        if (!line.empty())
            return fail(std::string(CUT_SHORT) + " by a chunk longer than its size");
        chunk_step_ = ChunkStep::Size;
        return true;
    case ChunkStep::Size: {
        // "size[;extension...]", blanks allowed before the extension.
        const std::string_view digits = trim_blanks(line.substr(0, line.find(';')));
        // Leading zeros do not count towards the digit limit: "000001F" has two digits that matter
        // and gives 31. For "0" the find returns npos, which min turns into the length.
        const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
        if (digits.empty() || digits.size() - first > MAX_CHUNK_SIZE_DIGITS)
            return fail(std::string(CUT_SHORT) + " by a malformed chunk size");
        std::int64_t size = 0;
        for (char c : digits) {
            const int value = hex_value(c);
            if (value < 0)
                return fail(std::string(CUT_SHORT) + " by a malformed chunk size");
            // Fifteen hex digits are 60 bits, so this stays within the signed 64-bit range.
            // "1a;name=x" gives 1 * 16 + 10 = 26.
            size = size * 16 + value;
        }
        left_ = size;
        // A size of 0 marks the last chunk, but the body is not done until the empty line after
        // the trailer has come.
        chunk_step_ = size == 0 ? ChunkStep::Trailer : ChunkStep::Data;
        return true;
    }
    case ChunkStep::Trailer:
        // Trailer fields say nothing the list needs; the empty line ends the body.
        if (line.empty())
            state_ = State::Done;
        return true;
    // Not reached from feed, which copies chunk data itself and calls this for framing lines.
    case ChunkStep::Data:
        break;
    }
    return true;
}

void HttpResponseReader::end_of_stream()
{
    switch (state_) {
    case State::Done:
    case State::Failed:
        return;
    case State::Head:
        // After an interim answer status_ is 0 again but head_bytes_ is not, so a close at that
        // point counts as cut short, not as no answer.
        fail(status_ == 0 && head_bytes_ == 0 ? "the server closed the connection without answering"
                                              : "the server's answer was cut short before its body");
        return;
    case State::Body:
        break;
    }
    switch (framing_) {
    case Framing::ToClose:
    case Framing::None:
        // For a body that runs to the close, this is its regular end.
        state_ = State::Done;
        return;
    case Framing::Length:
        // A complete body would already be Done, so some bytes are missing here, for example "700
        // of 1000 bytes came".
        fail(std::string(CUT_SHORT) + ": " + std::to_string(received_) + " of " + std::to_string(content_length_) +
             " bytes came");
        return;
    case Framing::Chunked:
        // Also when all data chunks arrived but the last chunk or its closing empty line did not:
        // without them nothing shows that the list is whole.
        fail(std::string(CUT_SHORT) + ": the connection closed before the end of the list");
        return;
    }
}

}  // namespace corvane

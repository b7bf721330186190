#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// Reads one HTTP/1.x answer from the bytes of its connection, as they come, and tells whether the body
// ended the way its framing says: the last chunk of a chunked body, the whole Content-Length, or (with
// neither) the end of the connection. A body that stops short of its framing is never whole.
// Interim answers (1xx) are skipped. Nothing is buffered beyond one line of the head or of the chunk
// framing, each held to a cap, so what a server sends costs no more memory than the body handed out.
class HttpResponseReader {
public:
    enum class State { Head, Body, Done, Failed };

    // Feeds bytes in the order they arrived; the body's bytes are appended to body. Returns false once
    // the answer failed (problem() says why); bytes after a finished answer are ignored.
    bool feed(std::string_view bytes, std::string& body);
    // The connection ended: finishes a body that runs to the end of the connection, fails any other
    // that is not done yet.
    void end_of_stream();

    State state() const { return state_; }
    // The final answer's status line and headers are in (its body may still have failed since).
    bool head_done() const { return head_complete_; }
    int status() const { return status_; }
    const std::string& reason() const { return reason_; }
    // The value of a header (name in any case), several of one name joined with ", "; empty if absent.
    std::string header(std::string_view name) const;
    // The body's declared length, or -1 when it is chunked or runs to the end of the connection.
    std::int64_t content_length() const { return content_length_; }
    bool chunked() const { return framing_ == Framing::Chunked; }
    // Failed: why, as the end of a sentence ("the download was cut short (...)").
    const std::string& problem() const { return problem_; }

private:
    enum class Framing { None, Length, Chunked, ToClose };
    enum class ChunkStep { Size, Data, DataEnd, Trailer };

    bool fail(std::string problem);
    // Takes one line (without its line end) of the head; false when the answer failed.
    bool head_line(std::string_view line);
    bool start_body();
    bool chunk_line(std::string_view line);
    // Collects one line into line_; true with line set once its end came. Fails past the cap.
    bool take_line(std::string_view& bytes, std::string_view& line, bool& complete);

    State state_ = State::Head;
    bool head_complete_ = false;
    int status_ = 0;
    std::string reason_;
    std::string headers_;  // "name\nvalue\n" pairs, names in lower case
    std::size_t head_bytes_ = 0;
    std::string line_;
    Framing framing_ = Framing::None;
    ChunkStep chunk_step_ = ChunkStep::Size;
    std::int64_t content_length_ = -1;
    std::int64_t left_ = 0;  // of the Content-Length or of the current chunk
    std::int64_t received_ = 0;
    std::string problem_;
};

}  // namespace corvane

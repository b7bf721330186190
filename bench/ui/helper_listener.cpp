#include "helper_listener.h"

#include "local_socket.h"
#include "message_reader.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace corvane::bench {

namespace {

constexpr std::size_t MAX_MESSAGE_BYTES = 256u * 1024u * 1024u;
constexpr int READ_DEADLINE_MS = 60'000;

}  // namespace

HelperListener::HelperListener(std::string socket_path) : socket_path_(std::move(socket_path))
{
    if (const Status created = writer::create_listening_socket(socket_path_, ::getuid(), listener_); !created) {
        problem_ = created.error();
        return;
    }
    if (::listen(listener_.fd.get(), 1) != 0) {
        problem_ = "cannot listen on " + socket_path_;
        return;
    }
    thread_ = std::thread([this] { serve(); });
}

HelperListener::~HelperListener()
{
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Wakes the blocked accept; what this connection carries is never looked at.
    writer::UniqueFd wake;
    writer::connect_stream_socket(socket_path_, wake);
    wake.reset();
    thread_.join();
    writer::remove_socket_file(socket_path_, listener_);
}

void HelperListener::serve()
{
    std::string message;
    for (;;) {
        const writer::UniqueFd connection(::accept(listener_.fd.get(), nullptr, nullptr));
        {
            const std::lock_guard lock(mutex_);
            if (stopping_)
                return;
        }
        if (!connection.valid())
            continue;
        const writer::ReadResult read =
            writer::read_message(connection.get(), MAX_MESSAGE_BYTES, READ_DEADLINE_MS, message);
        std::string_view text;
        std::string why;
        if (read.outcome != writer::ReadOutcome::frame || !writer::open_frame(message, read.header, text, why))
            continue;
        // Counted before the answer, which the window waits for.
        {
            const std::lock_guard lock(mutex_);
            ++messages_read_;
            last_message_size_ = text.size();
            message_read_.notify_all();
        }
        writer::send_all(connection.get(), writer::format_answer({writer::Answer::Kind::written, {}}));
    }
}

std::size_t HelperListener::messages_read() const
{
    const std::lock_guard lock(mutex_);
    return messages_read_;
}

std::size_t HelperListener::last_message_size() const
{
    const std::lock_guard lock(mutex_);
    return last_message_size_;
}

bool HelperListener::wait_for_message_after(std::size_t already_read, int timeout_ms) const
{
    std::unique_lock lock(mutex_);
    return message_read_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                  [&] { return messages_read_ > already_read; });
}

}  // namespace corvane::bench

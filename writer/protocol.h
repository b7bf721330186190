#pragma once

#include <cstddef>
#include <string_view>

namespace corvane::writer {

// One connection carries one message: every byte sent before the peer closes. No bytes is a probe.
inline constexpr std::string_view STOP_WORD = "__SHUTDOWN__";
inline constexpr std::string_view SERVER_SWITCH = "--server";

// Far above the largest block lists; a larger message is dropped whole.
inline constexpr std::size_t MAX_MESSAGE_BYTES = 64u * 1024u * 1024u;
// A connection must deliver its whole message within this time, or it is dropped.
inline constexpr int CONNECTION_DEADLINE_MS = 10'000;

}  // namespace corvane::writer

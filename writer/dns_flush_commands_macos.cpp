/*
 * Names the macOS commands that flush cached lookups: dscacheutil, then a HUP to mDNSResponder.
 */
#include "dns_flush.h"

namespace corvane::writer {

std::vector<CommandLine> default_flush_commands()
{
    return {{"dscacheutil", "-flushcache"}, {"killall", "-HUP", "mDNSResponder"}};
}

}  // namespace corvane::writer

/*
 * Names the Linux commands that flush cached host lookups: resolvectl and nscd.
 */
#include "dns_flush.h"

namespace corvane::writer {

std::vector<CommandLine> default_flush_commands()
{
    return {{"resolvectl", "flush-caches"}, {"nscd", "-i", "hosts"}};
}

}  // namespace corvane::writer

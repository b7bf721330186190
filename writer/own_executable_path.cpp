/*
 * Finds the running program's path through the platform's own interface, giving an empty string
 * when the system will not tell.
 */
#include "helper_launcher.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

namespace corvane::writer {

std::string own_executable_path()
{
#ifdef __APPLE__
    uint32_t size = 0;
    // With size 0 this call only stores the needed buffer size.
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> buffer(size + 1, '\0');
    if (_NSGetExecutablePath(buffer.data(), &size) != 0)
        return {};
    char resolved[PATH_MAX];
    if (::realpath(buffer.data(), resolved) == nullptr)
        return buffer.data();
    return resolved;
#else
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        // readlink truncates silently, so a completely filled buffer may hold a cut path and is
        // doubled.
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
#endif
}

}  // namespace corvane::writer

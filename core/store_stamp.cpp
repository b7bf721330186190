#include "store_stamp.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <system_error>

namespace corvane {

StoreStamp store_stamp(const std::string& path)
{
    StoreStamp stamp;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return stamp;
    std::error_code error;
    // The file clock keeps the nanoseconds on every platform, where struct stat spells them differently.
    const auto modified = std::filesystem::last_write_time(path, error);
    stamp.exists = true;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    if (!error)
        stamp.modified_ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
    return stamp;
}

}  // namespace corvane

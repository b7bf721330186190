#pragma once

#include "status.h"

#include <string>

namespace corvane {

// Reads the whole file into `bytes`. A failure is described as "[Errno N] text: 'path'".
Status read_whole_file(const std::string& path, std::string& bytes);

}  // namespace corvane

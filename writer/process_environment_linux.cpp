/*
 * Returns the C library's live environment array, not a copy.
 */
#include "process_environment.h"

extern char** environ;

namespace corvane::writer {

char** process_environment()
{
    return environ;
}

}  // namespace corvane::writer

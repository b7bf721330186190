/*
 * _NSGetEnviron yields the address of environ, hence the dereference.
 */
#include "process_environment.h"

#include <crt_externs.h>

namespace corvane::writer {

char** process_environment()
{
    return *_NSGetEnviron();
}

}  // namespace corvane::writer

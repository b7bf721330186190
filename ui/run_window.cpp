#include "run_window.h"

namespace corvane::ui {

int run_window(int, char**)
{
    return 1;  // replaced by the window
}

}  // namespace corvane::ui

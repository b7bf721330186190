#pragma once

namespace corvane::ui {

// Window mode: builds the QApplication and App, runs the event loop, returns the exit status.
int run_window(int argc, char** argv);

}  // namespace corvane::ui

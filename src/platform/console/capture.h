// The console output kept for the test platform (testing_console.cpp).
#pragma once

#include <string_view>

namespace platform::console {

void CaptureConsoleOutput(std::string_view bytes);
void ClearConsoleCapture();

}  // namespace platform::console

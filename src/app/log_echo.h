#pragma once
// A listener for the engine's log lines (tools echo them to a terminal). Every line the console
// writes to Console.txt, "Error: " included, is passed on as it is written, whether or not the log
// file exists yet; the file itself is written as without it.

#include <functional>
#include <string>

namespace bramble {

using LogEcho = std::function<void(const std::string& line)>;
// Replaces the listener; an empty function removes it.
void setLogEcho(LogEcho echo);

} // namespace bramble

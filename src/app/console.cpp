/*
 * Formats and writes the engine's diagnostics. Log and fatal messages are cut to a fixed length,
 * passed to the echo listener and appended to the log file one line at a time; a fatal message is
 * then shown and ends the process through endProcess. addWatch gathers watch lines, update clears
 * them while the overlay is shown, and draw paints them. Error lines wait in memory until
 * writeErrorLog appends them to a numbered file. The free log and fatal go through the Console
 * singleton when it exists.
 */
#include "app/console.h"

#include "app/log_echo.h"
#include "content/text.h"
#include "system/files.h"
#include "system/keys.h"
#include "system/os.h"
#include "system/system.h"

#include <cstdio>
#include <cstdlib>

namespace bramble {

namespace {

// vsnprintf writes at most `limit` characters plus the terminator, so with limit 127 a
// 200-character message keeps its first 127. An encoding error yields an empty line.
std::string format(std::size_t limit, const char* fmt, std::va_list arguments) {
    std::vector<char> buffer(limit + 1);
    int n = std::vsnprintf(buffer.data(), buffer.size(), fmt, arguments);
    if (n < 0) return {};
    return std::string(buffer.data());
}

void writeAll(std::FILE* file, const std::string& text) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), file);
}

} // namespace

namespace {
// A function-local static, so the listener exists before any console does and can be set by tools
// first.
LogEcho& logEcho() {
    static LogEcho echo;
    return echo;
}
} // namespace

void setLogEcho(LogEcho echo) {
    logEcho() = std::move(echo);
}

Console::Console() = default;
Console::~Console() = default;

void Console::appendLine(const std::string& prefix, const std::string& text) const {
    // The echo runs before the path test, so listeners hear lines even while no log file is set.
    if (logEcho()) logEcho()(prefix + text);
    if (logPath_.empty()) return;
    // Opened and closed for every line so that the log is complete on disk even after a crash.
    std::FILE* file = sys::openFile(logPath_, "ab");
    if (!file) return;
    writeAll(file, prefix);
    writeAll(file, text);
    writeAll(file, "\r\n");
    std::fclose(file);
}

void Console::log(const char* fmt, ...) {
    std::va_list arguments;
    va_start(arguments, fmt);
    logv(fmt, arguments);
    va_end(arguments);
}

void Console::logv(const char* fmt, std::va_list arguments) {
    appendLine({}, format(kLogLineLimit, fmt, arguments));
}

void Console::fatal(const char* fmt, ...) {
    std::va_list arguments;
    va_start(arguments, fmt);
    fatalv(fmt, arguments);
}

void Console::fatalv(const char* fmt, std::va_list arguments) {
    std::string text = format(kLogLineLimit, fmt, arguments);
    appendLine("Error: ", text);
    // Content text is Windows-1252; the message box speaks UTF-8.
    std::string shown = utf16ToUtf8(toWide(text));
    if (sys::installed())
        sys::os().messageBox(shown, kMessageTitle, sys::MessageIcon::Information);
    else
        std::fprintf(stderr, "%s: %s\n", kMessageTitle, shown.c_str());
    endProcess(text);
}

void Console::endProcess(const std::string& message) {
    // A handler that throws never comes back. Otherwise all streams are flushed and _Exit skips
    // static destructors and atexit handlers, ending with code 0.
    if (fatalHandler_) fatalHandler_(message);
    std::fflush(nullptr);
    std::_Exit(0);
}

void Console::addWatch(int x, int y, const char* fmt, ...) {
    std::va_list arguments;
    va_start(arguments, fmt);
    std::string text = format(kWatchLineLimit, fmt, arguments);
    va_end(arguments);
    watchLines_.push_back(ConsoleVar{x, y, std::move(text)});
}

void Console::update(const KeyQuery& isKeyDown, const KeyQuery& wasKeyPressed) {
    if (!enabled_) return;
    // Short-circuiting means wasKeyPressed('D') is asked only while Control is held.
    if (isKeyDown(sys::vk::Control) && wasKeyPressed('D')) visible_ = !visible_;
    if (visible_) watchLines_.clear();
}

void Console::draw(float halfViewWidth, float halfViewHeight, const DrawText& drawText) const {
    if (!enabled_ || !visible_ || !font_ || !drawText) return;
    // Positions are shifted into centre-based view coordinates: x 10 with a half view width of 400
    // draws at -390.
    for (const ConsoleVar& line : watchLines_)
        drawText(*font_, line.text, static_cast<float>(line.x) - halfViewWidth,
                 static_cast<float>(line.y) - halfViewHeight, watchColour_);
}

void Console::writeErrorLog() {
    // The name is picked on the first call only. Later calls append to the same file, and if no
    // number below 100000 is free the lines are dropped.
    if (errorLogName_.empty()) {
        // The first number whose file cannot be opened for reading; bounded so that a folder full
        // of logs (or one we cannot read) never loops for ever.
        for (int n = 1; n <= 99999; ++n) {
            char name[32];
            // %03d pads to three digits, giving LogError_001.txt; 1000 and above simply grow
            // longer.
            std::snprintf(name, sizeof name, "LogError_%03d.txt", n);
            std::FILE* probe = sys::openFile(name, "rb");
            if (!probe) {
                errorLogName_ = name;
                break;
            }
            std::fclose(probe);
        }
    }
    if (!errorLogName_.empty()) {
        if (std::FILE* file = sys::openFile(errorLogName_, "ab")) {
            for (const std::string& line : errorLines_) {
                writeAll(file, line);
                writeAll(file, "\r\n");
            }
            std::fclose(file);
        }
    }
    errorLines_.clear();
}

} // namespace bramble

#include "app/engine.h"

namespace bramble {

void log(const char* fmt, ...) {
    Console* target = singletons().console;
    if (!target) return;
    std::va_list arguments;
    va_start(arguments, fmt);
    target->logv(fmt, arguments);
    va_end(arguments);
}

void fatal(const char* fmt, ...) {
    std::va_list arguments;
    va_start(arguments, fmt);
    // fatalv never returns, so the fallback console runs only when there is no Console singleton.
    if (Console* target = singletons().console) target->fatalv(fmt, arguments);
    Console fallback; // no log file: message box (or standard error) and exit
    fallback.fatalv(fmt, arguments);
}

} // namespace bramble

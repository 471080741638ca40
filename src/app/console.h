#pragma once
// The engine's diagnostic channel: the start-up and failure log (Console.txt in the per-user
// folder), fatal errors, the numbered error-log files and the Ctrl+D overlay of watch lines.

#include "platform/colour.h"

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

namespace bramble {

class Font;

// One line of the overlay, placed from the view's top-left corner in logical units, y down.
struct ConsoleVar {
    int x = 0;
    int y = 0;
    std::string text; // at most 255 characters
};

// The title of every message box the engine shows.
inline constexpr const char* kMessageTitle = "Kettle Street Stories";

class Console {
public:
    // What fatal() does once it has logged and shown its message. The engine ends the process
    // with exit code 0; tools replace it to report the error and carry on (e.g. by throwing).
    using FatalHandler = std::function<void(const std::string& message)>;

    Console();
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // The log file's full path (UTF-8); until it is set, lines go nowhere.
    void setLogPath(std::string path) { logPath_ = std::move(path); }
    const std::string& logPath() const { return logPath_; }

    // Beyond the log lines the original engine writes, loaders add one line for damaged content they
    // skip or cut (a truncated record, a count the bytes cannot hold, an unknown kind, a sound that
    // does not decode), naming the record, so a broken file is found from the log.
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void logv(const char* format, std::va_list arguments);
    [[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 2, 3)));
    [[noreturn]] void fatalv(const char* format, std::va_list arguments);
    void setFatalHandler(FatalHandler handler) { fatalHandler_ = std::move(handler); }
    // Ends the process with exit code 0 after a failure the user has already been shown (the fatal
    // handler, when set, is told first).
    [[noreturn]] void endProcess(const std::string& message);

    void addWatch(int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));
    const std::vector<ConsoleVar>& watchLines() const { return watchLines_; }

    // Once per accepted frame: Ctrl+D toggles the overlay while it is enabled; a shown overlay
    // starts each frame with no watch lines. The key queries are the input singleton's; the press
    // of D is only asked for (and so only marked as reported) while the overlay is enabled and
    // Control is held.
    using KeyQuery = std::function<bool(int virtualKey)>;
    void update(const KeyQuery& isKeyDown, const KeyQuery& wasKeyPressed);
    // Draws the watch lines with the console font at (x - halfViewWidth, y - halfViewHeight).
    // The drawing callback is given each line, its position and the watch colour.
    using DrawText = std::function<void(const Font& font, const std::string& text, float x, float y,
                                        const Colour& colour)>;
    void draw(float halfViewWidth, float halfViewHeight, const DrawText& drawText) const;

    void addErrorLine(std::string line) { errorLines_.push_back(std::move(line)); }
    // Appends the collected error lines to the first free LogError_NNN.txt in the current folder
    // (chosen once per run) and forgets them.
    void writeErrorLog();
    const std::string& errorLogName() const { return errorLogName_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool visible() const { return visible_; }
    const Font* font() const { return font_; }
    void setFont(const Font* font) { font_ = font; }
    const Colour& watchColour() const { return watchColour_; }
    void setWatchColour(const Colour& colour) { watchColour_ = colour; }
    const Colour& debugColour() const { return debugColour_; }
    void setDebugColour(const Colour& colour) { debugColour_ = colour; }

private:
    void appendLine(const std::string& prefix, const std::string& text) const;

    bool enabled_ = false;
    bool visible_ = false;
    const Font* font_ = nullptr;
    Colour watchColour_;
    Colour debugColour_;
    std::vector<ConsoleVar> watchLines_;
    std::vector<std::string> errorLines_;
    std::string errorLogName_;
    std::string logPath_;
    FatalHandler fatalHandler_;
};

// Longest text of one log line; longer messages are cut.
inline constexpr std::size_t kLogLineLimit = 127;
// Longest text of one watch line.
inline constexpr std::size_t kWatchLineLimit = 255;

} // namespace bramble

namespace bramble {

// Log and fatal through the Console singleton. Without one (tools, tests), log lines are dropped
// and fatal errors go to standard error and end the process.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace bramble

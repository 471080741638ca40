#pragma once
// The tool's messages to the author drawn over the game's frame (a broken edit while watching a
// project): a band at the top of the window with the text in the tool's own small font, so that
// the message shows even when the game's fonts are what is broken.

#include "system/graphics.h"

#include <string>
#include <vector>

namespace bramble::tool {

// `text` broken into lines of at most `columns` characters: at its own line breaks, else at the
// last space that fits, else within a word.
std::vector<std::string> wrapText(const std::string& text, std::size_t columns);

// Draws `text` (ASCII; lower case shows as upper case, other bytes as '?') over the back buffer.
// Nothing is drawn for an empty text.
void drawMessageOverlay(sys::GraphicsDevice& device, const std::string& text);

} // namespace bramble::tool

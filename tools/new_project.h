#pragma once
// `bramble new DIR`: a small project that packs, passes `bramble check` and runs as it is — a menu
// with a Start button, a level with a star that counts the clicks on it, a cursor, a click sound,
// texts in English and German drawn with the default TrueType font — with a README.md saying what
// each piece is for.

#include "project.h"

#include <filesystem>

namespace bramble::tool {

// The files of the new project by path: project.json, README.md, pictures and the sound.
FileSet newProjectFiles();

// Writes them into `dir`, which must be missing or empty unless `force` (then files of the same
// names are replaced and others left alone). Throws ContentError.
void writeNewProject(const std::filesystem::path& dir, bool force);

} // namespace bramble::tool

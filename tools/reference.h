#pragma once
// The content reference, generated from the tool's own descriptions so that it cannot drift from
// what pack and check accept: `bramble reference` (docs/REFERENCE.md) and `bramble schema`.

#include "schema.h"

#include <string>

namespace bramble::tool {

// Every action with its fields, the named values and the kinds of multi-purpose actions, the
// built-in events, input codes, coordinates and GUI kinds, as Markdown.
std::string referenceMarkdown();

// A JSON Schema (draft 2020-12) of project.json, for editors' completion and validation.
Json projectJsonSchema();

} // namespace bramble::tool

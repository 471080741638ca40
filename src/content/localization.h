#pragma once
// Reading the localization file in its three forms and choosing the language.
//
// Language codes: 1 Polish, 2 Russian, 3 German, 4 Spanish, 5 French, 6 Italian, 7 Dutch,
// 8 Portuguese, 9 Swedish, 10 Japanese, 11 Czech, 12 Korean, 13 Chinese, 0 any other.

#include "content/records.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

class FileStream;

// The code of a language given as an ISO 639-1 code ("de" gives 3, "fi" gives 0).
std::int32_t languageCodeFor(std::string_view iso639);
// The user's code when the file offers it, else 0 (also when the file lists none).
std::int32_t chooseLanguage(const std::vector<std::int32_t>& fileCodes, std::int32_t userCode);

// A text as the engine keeps it: '\' becomes the line-break unit and '^' the colour-escape unit.
std::u16string storeLocalizedText(std::u16string text);

// Reads a texts block into `table`: count, then per entry a present flag and a wide text. The
// table takes the block's count, but never more than `limit` (the count the main data file gave);
// entries past it are read and dropped. False when the stream ran out.
bool readTextsBlock(FileStream& stream, std::vector<std::unique_ptr<Localization>>& table, std::size_t limit);

// Reads the separately shipped UTF-16 form: a byte-order mark, then lines "index|field|text"
// ended by CR LF, until the end or a line whose index field is empty. Indexes outside the table
// are ignored.
void readSeparateLocalization(FileStream& stream, std::vector<std::unique_ptr<Localization>>& table);

} // namespace bramble

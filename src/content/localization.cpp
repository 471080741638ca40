#include "content/localization.h"

#include "content/file_stream.h"
#include "content/text.h"

#include <algorithm>

namespace bramble {

std::int32_t languageCodeFor(std::string_view iso) {
    static constexpr std::pair<std::string_view, std::int32_t> kCodes[] = {
        {"pl", 1}, {"ru", 2}, {"de", 3},  {"es", 4},  {"fr", 5},  {"it", 6},  {"nl", 7},
        {"pt", 8}, {"sv", 9}, {"ja", 10}, {"cs", 11}, {"ko", 12}, {"zh", 13},
    };
    for (const auto& [name, code] : kCodes)
        if (name == iso) return code;
    return 0;
}

std::int32_t chooseLanguage(const std::vector<std::int32_t>& fileCodes, std::int32_t userCode) {
    return std::find(fileCodes.begin(), fileCodes.end(), userCode) != fileCodes.end() ? userCode : 0;
}

std::u16string storeLocalizedText(std::u16string text) {
    for (char16_t& unit : text) {
        if (unit == u'\\')
            unit = kLineBreakUnit;
        else if (unit == u'^')
            unit = kColourEscapeUnit;
    }
    return text;
}

bool readTextsBlock(FileStream& stream, std::vector<std::unique_ptr<Localization>>& table,
                    std::size_t limit) {
    std::int32_t count = stream.readInt32();
    if (count < 0) count = 0;
    // Every entry has at least its present flag: more entries than bytes left is damage.
    if (count > stream.bytesLeft()) return false;
    table.clear();
    table.resize(std::min(static_cast<std::size_t>(count), limit));
    for (std::int32_t i = 0; i < count; ++i) {
        if (stream.readByte() == 0) continue;
        std::u16string text = stream.readWideString();
        if (static_cast<std::size_t>(i) < table.size())
            table[i] = std::make_unique<Localization>(Localization{storeLocalizedText(std::move(text))});
    }
    return !stream.truncated();
}

namespace {

// One field of a line: up to '|', CR, LF or the end. Longer fields than the content format
// allows are cut to 255 units.
std::u16string readField(const std::u16string& all, std::size_t& pos) {
    std::size_t start = pos;
    while (pos < all.size() && all[pos] != u'|' && all[pos] != u'\r' && all[pos] != u'\n') ++pos;
    std::u16string field = all.substr(start, std::min<std::size_t>(pos - start, 255));
    return field;
}

} // namespace

void readSeparateLocalization(FileStream& stream, std::vector<std::unique_ptr<Localization>>& table) {
    stream.seek(2, SeekOrigin::Start); // the byte-order mark
    const std::u16string& all = stream.readAllWide();
    std::size_t pos = 0;
    while (pos < all.size()) {
        std::u16string fields[3];
        for (int f = 0; f < 3; ++f) {
            fields[f] = readField(all, pos);
            if (pos < all.size() && all[pos] == u'|')
                ++pos;
            else
                break;
        }
        if (fields[0].empty()) break;
        // The rest of the line (a text may not hold '|', but a damaged line may) and its end.
        while (pos < all.size() && all[pos] != u'\r' && all[pos] != u'\n') ++pos;
        if (pos < all.size() && all[pos] == u'\r') ++pos;
        if (pos < all.size() && all[pos] == u'\n') ++pos;
        std::int32_t index = textToIntWide(fields[0]);
        if (index >= 0 && static_cast<std::size_t>(index) < table.size())
            table[index] = std::make_unique<Localization>(Localization{storeLocalizedText(fields[2])});
    }
}

} // namespace bramble

#pragma once
// Directories of the graphics, sound and localization archives: a run of entries, each a tag byte
// (1: an entry follows, anything else: the directory ends), the int32 index of the image or wave it
// belongs to, then its blocks (one per resolution for images, one for waves). Only the payload
// offsets are noted; the data is read on first use.

#include <cstdint>
#include <functional>
#include <vector>

namespace bramble {

class FileStream;

struct ArchiveEntry {
    std::int32_t index = 0;
    // Where each block's payload starts, in block order.
    std::vector<std::int32_t> blockOffsets;
};

// Walks the directory from the stream's position and calls `visit` for every complete entry. An
// entry cut short by the end of the file is not reported and ends the walk; so does any entry met
// on a stream that is already truncated. A negative block count counts as 0.
void walkArchive(FileStream& stream, std::int32_t blocksPerEntry,
                 const std::function<void(const ArchiveEntry&)>& visit);

} // namespace bramble

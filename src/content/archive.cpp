#include "content/archive.h"

#include "content/file_stream.h"

namespace bramble {

void walkArchive(FileStream& stream, std::int32_t blocksPerEntry,
                 const std::function<void(const ArchiveEntry&)>& visit) {
    ArchiveEntry entry;
    while (!stream.truncated() && stream.readByte() == 1) {
        entry.index = stream.readInt32();
        entry.blockOffsets.clear();
        // Each block costs at least its 4-byte length, so a huge count ends at the file's end.
        for (std::int32_t i = 0; i < blocksPerEntry && !stream.truncated(); ++i) {
            entry.blockOffsets.push_back(stream.skipBlock());
        }
        if (stream.truncated()) return;
        visit(entry);
    }
}

} // namespace bramble

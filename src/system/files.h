#pragma once
// Opening content files made on Windows: '\' separates folders and letter case may differ from
// the names on disk. Paths are UTF-8.

#include <cstdio>
#include <string>

namespace bramble::sys {

// Turns '\' into '/'. When the path does not exist as written, each component is matched against
// the entries of its folder ignoring ASCII letter case (other bytes compare exactly); components
// from the first one that matches nothing are kept as written.
std::string resolvePath(const std::string& utf8Path);

// std::fopen on the resolved path, so writing ("wb", "ab") reuses an existing file whose name
// differs only in case, and otherwise creates the file in the resolved folder. A folder is never
// opened as a file: null, with errno EISDIR.
std::FILE* openFile(const std::string& utf8Path, const char* mode);

} // namespace bramble::sys

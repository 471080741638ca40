#pragma once
// The whole content of a file as bytes in a string ("" when it doesn't open).

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bramble::test {

inline std::string readFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace bramble::test

#include "content/save.h"

#include "app/console.h"
#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "content/text.h"
#include "script/var.h"
#include "script/var_unicode.h"
#include "system/files.h"
#include "system/os.h"
#include "system/system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>

namespace bramble {

namespace {

namespace fs = std::filesystem;

// Smallest wide-variable record: an empty name and an empty value.
constexpr std::int32_t kMinWideRecord = 5;

fs::path fsPath(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// Writes what `body` produces (after a copy of the old file when appending) and the checksum into a
// temporary file beside `path`, and renames it over `path` once every byte is on the disk. `body`
// returns how many bytes it wrote, so a short write (a full disk) is caught before anything is
// replaced.
bool saveFile(const std::string& path, bool append, const std::function<std::int64_t(FileStream&)>& body) {
    const std::string target = sys::resolvePath(path);
    const std::string temporary = target + ".new";
    std::error_code ec;
    // Said once per failed save, with the reason, so a player who finds no save can learn why.
    const auto fail = [&](const char* reason) {
        const int error = errno;
        fs::remove(fsPath(temporary), ec);
        const std::size_t slash = target.rfind('/');
        log("Failed to save %s: %s (%s)", target.substr(slash == std::string::npos ? 0 : slash + 1).c_str(),
            reason, error != 0 ? std::strerror(error) : "unknown error");
        return false;
    };
    errno = 0;
    if (append && fs::exists(fsPath(target), ec)) {
        if (!fs::copy_file(fsPath(target), fsPath(temporary), fs::copy_options::overwrite_existing, ec)) {
            errno = ec.value();
            return fail("cannot copy the previous file");
        }
    } else if (!FileStream(temporary, "wb").isOpen()) {
        return fail("cannot create the file");
    }
    std::int64_t expected = 0;
    {
        FileStream out(temporary, "ab");
        if (!out.isOpen()) return fail("cannot open the file");
        expected = out.size();
        expected += body(out);
    }
    appendChecksum(temporary);
    const auto written = fs::file_size(fsPath(temporary), ec);
    if (ec || static_cast<std::int64_t>(written) != expected + 4) {
        if (errno == 0) errno = ENOSPC;
        return fail("the file was not written whole");
    }
    if (!sys::os().syncFile(temporary)) return fail("cannot write it to the disk");
    fs::rename(fsPath(temporary), fsPath(target), ec);
    if (ec) {
        errno = ec.value();
        return fail("cannot replace the previous file");
    }
    // The rename itself reaches the disk with the folder's entries.
    const std::size_t slash = target.rfind('/');
    sys::os().syncFile(slash == std::string::npos ? std::string(".")
                                                  : target.substr(0, std::max<std::size_t>(slash, 1)));
    return true;
}

// Opens a save file for reading once its checksum holds.
std::unique_ptr<FileStream> openVerified(const std::string& path) {
    if (!verifyChecksum(path)) return nullptr;
    return FileStream::openRead(path);
}

std::int32_t headSize(const Var& var) {
    return recordSize(Var(var.name(), var.value()));
}

// Moves `in` to the first record of the main save file whose name is `name` (scrambled or plain)
// and returns true; false when there is none. A chain that points backwards or beyond the file is
// damaged and ends the search.
bool findRecord(FileStream& in, std::string_view name, bool scrambled) {
    const std::int32_t end = in.size();
    std::int32_t position = 0;
    std::string found;
    while (position < end && !in.truncated()) {
        in.seek(position, SeekOrigin::Start);
        const std::int32_t next = in.readInt32();
        if (next == 0 || in.truncated()) return false;
        const std::int32_t record = in.tell();
        found.clear();
        if (scrambled)
            in.readScrambledShortString(found);
        else
            found = in.readShortString();
        if (found == name) {
            in.seek(record, SeekOrigin::Start);
            return true;
        }
        if (next <= position || next > end) return false;
        position = next;
    }
    return false;
}

bool hasWideVariable(const std::vector<VarUnicode>& vars, const std::string& name) {
    return std::any_of(vars.begin(), vars.end(), [&](const VarUnicode& v) { return v.name == name; });
}

// A count of wide-variable records, never more than the bytes left can hold.
std::int32_t wideCount(FileStream& in) {
    return std::clamp(in.readInt32(), 0, in.bytesLeft() / kMinWideRecord);
}

std::int64_t writeWideRecords(FileStream& out, const std::vector<VarUnicode>& vars) {
    out.writeInt32(static_cast<std::int32_t>(vars.size()));
    std::int64_t size = 4;
    for (const VarUnicode& v : vars) {
        writeWideVariable(out, v);
        size += wideRecordSize(v);
    }
    return size;
}

} // namespace

std::optional<std::string> userFilePath(std::string_view name) {
    const Data* manager = singletons().data;
    if (!manager || name.empty() || name == "." || name == "..") return std::nullopt;
    if (name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos) return std::nullopt;
    return manager->userFolder() + utf16ToUtf8(toWide(name));
}

std::string profileFilePath(std::int32_t n) {
    const Data* manager = singletons().data;
    return (manager ? manager->userFolder() : std::string()) + "Profile_" + intToText(n) + ".dat";
}

bool appendVariableRecord(const std::string& path, const Var& var) {
    const std::int32_t size = recordSize(var);
    return saveFile(path, true, [&](FileStream& out) -> std::int64_t {
        out.writeInt32(out.size() + 8 + size);
        writeVariable(out, var, true);
        return 4 + static_cast<std::int64_t>(size);
    });
}

bool appendWideVariablesRecord(const std::string& path, const std::vector<VarUnicode>& vars) {
    std::int32_t size = 1 + static_cast<std::int32_t>(std::string_view(kWideRecordName).size()) + 4;
    for (const VarUnicode& v : vars) size += wideRecordSize(v);
    return saveFile(path, true, [&](FileStream& out) -> std::int64_t {
        out.writeInt32(out.size() + 8 + size);
        out.writeShortString(kWideRecordName);
        return 4 + 1 + static_cast<std::int64_t>(std::string_view(kWideRecordName).size()) +
               writeWideRecords(out, vars);
    });
}

bool loadVariableRecord(const std::string& path, std::string_view name, Var& var) {
    auto in = openVerified(path);
    if (!in || !findRecord(*in, cutText(name, kVarNameCapacity), true)) return false;
    readVariable(*in, var);
    return true;
}

bool loadWideVariablesRecord(const std::string& path, std::vector<VarUnicode>& into) {
    auto in = openVerified(path);
    if (!in || !findRecord(*in, kWideRecordName, false)) return false;
    in->readShortString();
    for (std::int32_t n = wideCount(*in); n > 0 && !in->truncated(); --n)
        into.push_back(readWideVariable(*in));
    return true;
}

bool writeVariableFile(const std::string& path, const Var& var) {
    return saveFile(path, false, [&](FileStream& out) -> std::int64_t {
        writeVariable(out, var, true);
        return recordSize(var);
    });
}

bool readVariableFile(const std::string& path, Var& var) {
    auto in = openVerified(path);
    if (!in) return false;
    readVariable(*in, var);
    return true;
}

bool writeWideVariablesFile(const std::string& path, const std::vector<VarUnicode>& vars) {
    return saveFile(path, false, [&](FileStream& out) { return writeWideRecords(out, vars); });
}

bool readWideVariablesFile(const std::string& path, std::vector<VarUnicode>& into) {
    auto in = openVerified(path);
    if (!in) return false;
    for (std::int32_t n = wideCount(*in); n > 0 && !in->truncated(); --n) {
        VarUnicode v = readWideVariable(*in);
        if (!hasWideVariable(into, v.name)) into.push_back(std::move(v));
    }
    return true;
}

bool writeProfileListFile(const std::string& path, const Var& list) {
    return saveFile(path, false, [&](FileStream& out) -> std::int64_t {
        out.writeScrambledShortString(list.name());
        out.writeScrambledShortString(list.value());
        out.writeInt32(0);
        return headSize(list);
    });
}

bool readProfileListFile(const std::string& path, Var& list) {
    return readVariableFile(path, list);
}

bool writeProfileFile(const std::string& path, const VarUnicode* player, const Var& profile) {
    return saveFile(path, false, [&](FileStream& out) -> std::int64_t {
        const VarUnicode none;
        writeWideVariable(out, player ? *player : none);
        writeVariable(out, profile, true);
        return wideRecordSize(player ? *player : none) + static_cast<std::int64_t>(recordSize(profile));
    });
}

bool readProfileFile(const std::string& path, std::vector<VarUnicode>& wide, Var& list) {
    auto in = openVerified(path);
    if (!in) return false;
    VarUnicode player = readWideVariable(*in);
    // A profile saved without a player holds an empty stand-in, not a variable.
    if (!player.name.empty() && !hasWideVariable(wide, player.name)) wide.push_back(std::move(player));
    auto profile = std::make_unique<Var>();
    readVariable(*in, *profile);
    list.appendChild(std::move(profile));
    return true;
}

} // namespace bramble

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
#include <optional>
#include <system_error>

namespace bramble {

namespace {

namespace fs = std::filesystem;

// Smallest wide-variable record: an empty name and an empty value.
constexpr std::int32_t kMinWideRecord = 5;

fs::path fsPath(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// The rename of a file reaches the disk with its folder's entries.
void syncFolderOf(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    sys::os().syncFile(slash == std::string::npos ? std::string(".")
                                                  : target.substr(0, std::max<std::size_t>(slash, 1)));
}

// Says once per failed save why it failed, so a player who finds no save can learn why; false.
bool saveFailed(const std::string& target, const char* reason, int error) {
    const std::size_t slash = target.rfind('/');
    log("Failed to save %s: %s (%s)", target.substr(slash == std::string::npos ? 0 : slash + 1).c_str(), reason,
        error != 0 ? std::strerror(error) : "unknown error");
    return false;
}

// Writes what `body` produces and the checksum into a temporary file beside `path`, and renames it
// over `path` once every byte is on the disk. `body` returns how many bytes it wrote, so a short
// write (a full disk) is caught before anything is replaced.
bool saveFile(const std::string& path, const std::function<std::int64_t(FileStream&)>& body) {
    const std::string target = sys::resolvePath(path);
    const std::string temporary = target + ".new";
    std::error_code ec;
    const auto fail = [&](const char* reason) {
        const int error = errno;
        fs::remove(fsPath(temporary), ec);
        return saveFailed(target, reason, error);
    };
    errno = 0;
    if (!FileStream(temporary, "wb").isOpen()) return fail("cannot create the file");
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
    syncFolderOf(target);
    return true;
}

// The main save file's records of one frame go into one temporary file, which replaces the file
// once at the end of the frame (commitSaves): a save of many variables copies the file once and
// flushes it once, and a crash still leaves the old file or the new one.
struct PendingSave {
    std::string target;
    std::string temporary;
    std::int64_t size = 0;
    std::uint32_t sum = 0; // of every byte so far, each taken as signed
};

std::optional<PendingSave>& pendingSave() {
    static std::optional<PendingSave> pending;
    return pending;
}

void addToSum(std::uint32_t& sum, std::string_view bytes) {
    for (char c : bytes)
        sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(c)));
}

// Starts the frame's temporary file from a copy of the main save file (or from nothing).
std::optional<PendingSave> startPending(const std::string& target) {
    PendingSave p{target, target + ".new"};
    std::error_code ec;
    fs::remove(fsPath(p.temporary), ec);
    if (fs::exists(fsPath(target), ec)) {
        if (!fs::copy_file(fsPath(target), fsPath(p.temporary), fs::copy_options::overwrite_existing, ec))
            return std::nullopt;
    } else if (!FileStream(p.temporary, "wb").isOpen()) {
        return std::nullopt;
    }
    auto in = FileStream::openRead(p.temporary);
    if (!in) return std::nullopt;
    p.size = in->size();
    for (std::int64_t left = p.size; left > 0;) {
        const std::int32_t chunk = static_cast<std::int32_t>(std::min<std::int64_t>(left, 1 << 16));
        addToSum(p.sum, in->readChars(chunk));
        left -= chunk;
    }
    return p;
}

// Appends one record (next, what `body` writes, the checksum so far) to the frame's temporary file.
// `body` gets the offset the record starts at and returns how many bytes it wrote; a short write
// drops the frame's records and leaves the main save file as it was.
bool appendMainRecord(const std::string& path,
                      const std::function<std::int64_t(FileStream&, std::int64_t)>& body) {
    const std::string target = sys::resolvePath(path);
    std::optional<PendingSave>& pending = pendingSave();
    if (pending && pending->target != target) commitSaves();
    errno = 0;
    if (!pending) pending = startPending(target);
    if (!pending) return saveFailed(target, "cannot start the file", errno);
    PendingSave& p = *pending;
    const auto fail = [&](const char* reason) {
        const int error = errno;
        std::error_code ec;
        fs::remove(fsPath(p.temporary), ec);
        pending.reset();
        return saveFailed(target, reason, error);
    };
    std::int64_t written = 0;
    {
        FileStream out(p.temporary, "ab");
        if (!out.isOpen() || out.size() != p.size) return fail("cannot open the file");
        written = body(out, p.size);
    }
    {
        auto in = FileStream::openRead(p.temporary);
        if (!in || in->size() != p.size + written) {
            if (errno == 0) errno = ENOSPC;
            return fail("the file was not written whole");
        }
        in->seek(static_cast<std::int32_t>(p.size), SeekOrigin::Start);
        addToSum(p.sum, in->readChars(static_cast<std::int32_t>(written)));
    }
    {
        FileStream out(p.temporary, "ab");
        out.writeInt32(static_cast<std::int32_t>(p.sum));
    }
    std::uint32_t sumBytes = 0;
    for (int i = 0; i < 4; ++i)
        sumBytes +=
            static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(p.sum >> (8 * i))));
    std::error_code ec;
    if (static_cast<std::int64_t>(fs::file_size(fsPath(p.temporary), ec)) != p.size + written + 4 || ec) {
        if (errno == 0) errno = ENOSPC;
        return fail("the file was not written whole");
    }
    p.size += written + 4;
    p.sum += sumBytes;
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
    return appendMainRecord(path, [&](FileStream& out, std::int64_t at) -> std::int64_t {
        out.writeInt32(static_cast<std::int32_t>(at + 8 + size));
        writeVariable(out, var, true);
        return 4 + static_cast<std::int64_t>(size);
    });
}

bool appendWideVariablesRecord(const std::string& path, const std::vector<VarUnicode>& vars) {
    std::int32_t size = 1 + static_cast<std::int32_t>(std::string_view(kWideRecordName).size()) + 4;
    for (const VarUnicode& v : vars) size += wideRecordSize(v);
    return appendMainRecord(path, [&](FileStream& out, std::int64_t at) -> std::int64_t {
        out.writeInt32(static_cast<std::int32_t>(at + 8 + size));
        out.writeShortString(kWideRecordName);
        return 4 + 1 + static_cast<std::int64_t>(std::string_view(kWideRecordName).size()) +
               writeWideRecords(out, vars);
    });
}

bool commitSaves() {
    std::optional<PendingSave>& pending = pendingSave();
    if (!pending) return true;
    const PendingSave p = std::move(*pending);
    pending.reset();
    std::error_code ec;
    errno = 0;
    if (!sys::os().syncFile(p.temporary)) {
        const int error = errno;
        fs::remove(fsPath(p.temporary), ec);
        return saveFailed(p.target, "cannot write it to the disk", error);
    }
    fs::rename(fsPath(p.temporary), fsPath(p.target), ec);
    if (ec) {
        const int error = ec.value();
        fs::remove(fsPath(p.temporary), ec);
        return saveFailed(p.target, "cannot replace the previous file", error);
    }
    syncFolderOf(p.target);
    return true;
}

bool loadVariableRecord(const std::string& path, std::string_view name, Var& var) {
    commitSaves();
    auto in = openVerified(path);
    if (!in || !findRecord(*in, cutText(name, kVarNameCapacity), true)) return false;
    readVariable(*in, var);
    return true;
}

bool loadWideVariablesRecord(const std::string& path, std::vector<VarUnicode>& into) {
    commitSaves();
    auto in = openVerified(path);
    if (!in || !findRecord(*in, kWideRecordName, false)) return false;
    in->readShortString();
    for (std::int32_t n = wideCount(*in); n > 0 && !in->truncated(); --n)
        into.push_back(readWideVariable(*in));
    return true;
}

bool writeVariableFile(const std::string& path, const Var& var) {
    return saveFile(path, [&](FileStream& out) -> std::int64_t {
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
    return saveFile(path, [&](FileStream& out) { return writeWideRecords(out, vars); });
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
    return saveFile(path, [&](FileStream& out) -> std::int64_t {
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
    return saveFile(path, [&](FileStream& out) -> std::int64_t {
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

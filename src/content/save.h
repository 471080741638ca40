#pragma once
// The player's saved progress: script variables and wide variables in files of the per-user folder.
// Every file ends with the additive checksum and is verified before it is read; names and values
// inside are scrambled short strings.
//
// The main save file is a chain of records, each written as
//     next (int32: the offset just past this record's checksum), the record, the checksum so far
// where a record is a variable record or the wide-variables record ("VarUnicode" as a plain short
// string, a count, that many wide-variable records). Records are only ever appended; the first of
// a name is the one found.
//
// Writing never loses the previous file: the new one is built in a temporary file beside it,
// flushed to the disk and only then renamed over the old one, so a crash or a full disk leaves
// either the old file or the new one (for the main save file, as of the end of a frame). Every writer returns
// false, with the old file untouched, when the new one could not be written completely.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

class Var;
struct VarUnicode;

inline constexpr const char* kWideRecordName = "VarUnicode";
// Profile numbers beyond this are never looked at, whatever count a script asks for.
inline constexpr std::int32_t kMaxProfiles = 1000;

// The path of a file named by a script inside the per-user folder; none for a name that could
// reach elsewhere (separators, "..", a drive) or that is empty.
std::optional<std::string> userFilePath(std::string_view name);
// "Profile_" + n + ".dat" in the per-user folder.
std::string profileFilePath(std::int32_t n);

// --- Main save file ------------------------------------------------------------------------------
// Records appended in one frame are gathered beside the file and replace it together at
// commitSaves (the engine calls it after every frame; reading the file calls it first). False when
// a record could not be written, which drops the frame's records and keeps the file as it was.
bool appendVariableRecord(const std::string& path, const Var& var);
bool appendWideVariablesRecord(const std::string& path, const std::vector<VarUnicode>& vars);
// Puts the gathered records in place; false (with the file as it was) when that fails.
bool commitSaves();
// Reads the first variable record whose name is `name` into `var`; false when the file does not
// verify or holds no such record.
bool loadVariableRecord(const std::string& path, std::string_view name, Var& var);
// Appends every wide variable of the first wide-variables record; false when the file does not
// verify or has none.
bool loadWideVariablesRecord(const std::string& path, std::vector<VarUnicode>& into);

// --- Files of one thing --------------------------------------------------------------------------
bool writeVariableFile(const std::string& path, const Var& var);
bool readVariableFile(const std::string& path, Var& var);
bool writeWideVariablesFile(const std::string& path, const std::vector<VarUnicode>& vars);
// Each wide variable read joins `into` unless one of its name is there already.
bool readWideVariablesFile(const std::string& path, std::vector<VarUnicode>& into);

// --- Profiles ------------------------------------------------------------------------------------
// The list file: the list variable's name and value, and no children (they live in the profiles).
bool writeProfileListFile(const std::string& path, const Var& list);
bool readProfileListFile(const std::string& path, Var& list);
// One profile: the player's wide variable (none: an empty one), then the profile's variable.
bool writeProfileFile(const std::string& path, const VarUnicode* player, const Var& profile);
// The wide variable joins `wide` unless its name is there already (or it is the empty stand-in);
// the variable is appended as a child of `list`.
bool readProfileFile(const std::string& path, std::vector<VarUnicode>& wide, Var& list);

} // namespace bramble

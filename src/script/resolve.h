#pragma once
// Name and value resolution: how a text from action data reaches a variable or register, and how
// texts are written back. `self` is the script that runs the action, `other` the other script of
// the running list; either may be none, and a scope that needs a missing script finds nothing.
//
// Scopes by the first character of a name: "#" the current level, "$" the game, "%" self, "&" the
// GUI that owns self, "@" other. "V" and a digit is a variable reference.

#include "script/var.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

class Script;

// A variable path or operand list as stored in action data.
using TextList = std::vector<std::string>;

// The script whose variables a scope character selects, or none.
Script* scopeOwner(char scope, Script* self, Script* other);
// The variables list a scope character selects, or none.
VarList* scopeList(char scope, Script* self, Script* other);

// What one text of action data resolves through, remembered between runs. The kind of name is
// worked out once; for a scoped name the last lookup is kept with the script whose list it searched
// and the structure stamp of that moment (var.h), and used again while both are the same, so a
// variable removed, renamed, or a list changed anywhere makes the next run look again. A cache
// belongs to one text (or one path) and is used with that text only; the cached forms below give
// exactly what the plain forms give.
struct NameCache {
    enum class Kind : std::uint8_t {
        Unknown,  // not looked at yet
        Plain,    // names nothing: resolves to itself, finds no variable
        Scoped,   // "#", "$", "%", "&" or "@" and a name
        Register, // "v0".."v9", "vs", "x0".."x9", "b0".."b9"
        Other,    // the pointer, a variable reference: resolved afresh each time
    };
    Kind kind = Kind::Unknown;
    // For paths: every part after the first is plain text, so the whole path may be remembered.
    bool plainPath = false;
    // For plain text: textToInt of it.
    std::int32_t number = 0;
    // For a register: its slot, or none for a local register (number: which one).
    std::string* slot = nullptr;
    Script* owner = nullptr;
    std::uint64_t stamp = 0;
    Var* var = nullptr;
};

Var* resolveVariable(std::string_view text, Script* self, Script* other);
// The variable's value, a register's content, or the text itself. The view stays valid until that
// storage changes (or, for the text itself, as long as the caller's text).
std::string_view resolveValue(std::string_view text, Script* self, Script* other);
// The variable at the end of a path; each further part is resolved and its child found or created
// (so reading a path creates missing children with value "0"). None for an empty path or when the
// first part names no variable.
Var* resolvePath(const TextList& parts, Script* self, Script* other);
// One part: its resolved value; more: the value at the end of the path; "" when that has no variable.
std::string_view readOperand(const TextList& parts, Script* self, Script* other);

// The same, remembering lookups in `cache` (see NameCache).
Var* resolveVariable(std::string_view text, Script* self, Script* other, NameCache& cache);
std::string_view resolveValue(std::string_view text, Script* self, Script* other, NameCache& cache);
Var* resolvePath(const TextList& parts, Script* self, Script* other, NameCache& cache);
std::string_view readOperand(const TextList& parts, Script* self, Script* other, NameCache& cache);
// textToInt(resolveValue(...)) and textToInt(readOperand(...)), using the numbers kept beside
// variables' texts and plain texts' own.
std::int32_t resolveNumber(std::string_view text, Script* self, Script* other, NameCache& cache);
std::int32_t readNumber(const TextList& parts, Script* self, Script* other, NameCache& cache);
// The number an arithmetic assignment from `parts` would combine: the operand must be read once
// (readOperand) and its text resolved once more (assignWithOperation). Known without texts when the
// operand is one plain text or a variable whose value spells a number (both resolve to
// themselves); false otherwise, with nothing read.
bool sourceNumber(const TextList& parts, Script* self, Script* other, NameCache& cache, std::int32_t& number);

// Writes the resolved source into the target variable or register; nothing for other targets.
void assignText(std::string_view target, std::string_view source, Script* self, Script* other);
// Combines the resolved source into the target with one of the assign operations. The "^" escape
// of set and append is decided by the resolved text for a variable and by the source as written
// for a register.
void assignWithOperation(std::string_view target, std::string_view source, std::int32_t operation,
                         Script* self, Script* other);
// The same with the target's lookup remembered in `targetCache`.
void assignText(std::string_view target, std::string_view source, Script* self, Script* other,
                NameCache& targetCache);
void assignWithOperation(std::string_view target, std::string_view source, std::int32_t operation,
                         Script* self, Script* other, NameCache& targetCache);

// Puts a new top-level variable into the scope its name selects ("#", "$", "%", "&"); with any
// other first character, or when that scope has no list, the variable is discarded. An older
// variable of the same name stays first.
void addVariable(std::unique_ptr<Var> var, Script* self);
// Takes the variable out of the scope its stored name selects (owner standing for "%" and "&")
// and destroys it; nothing when it is not in that list.
void removeVariable(Var* var, Script* owner);

// --- Objects -------------------------------------------------------------------------------------
// Objects belong to the world, which installs its lookup here once levels exist: the object of the
// current level with this level index, or none. Until then no object is found, so actions that
// address an object do nothing.
using ObjectFinder = Script* (*)(std::int32_t levelIndex);
void setObjectFinder(ObjectFinder finder);
Script* findObject(std::int32_t levelIndex);

} // namespace bramble

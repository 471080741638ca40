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

// The variables list a scope character selects, or none.
VarList* scopeList(char scope, Script* self, Script* other);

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

// Writes the resolved source into the target variable or register; nothing for other targets.
void assignText(std::string_view target, std::string_view source, Script* self, Script* other);
// Combines the resolved source into the target with one of the assign operations. The "^" escape
// of set and append is decided by the resolved text for a variable and by the source as written
// for a register.
void assignWithOperation(std::string_view target, std::string_view source, std::int32_t operation,
                         Script* self, Script* other);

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

#include "script/resolve.h"

#include "app/engine.h"
#include "app/game.h"
#include "content/text.h"
#include "script/registers.h"
#include "script/script.h"

#include <algorithm>

namespace bramble {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

Script* gameScript() {
    return singletons().game;
}

ObjectFinder& objectFinder() {
    static ObjectFinder finder = nullptr;
    return finder;
}

} // namespace

VarList* scopeList(char scope, Script* self, Script* other) {
    Script* owner = nullptr;
    switch (scope) {
    case '#':
        owner = singletons().currentLevelScript;
        break;
    case '$':
        owner = gameScript();
        break;
    case '%':
        owner = self;
        break;
    case '&':
        owner = self ? self->guiScope() : nullptr;
        break;
    case '@':
        owner = other;
        break;
    default:
        break;
    }
    return owner ? &owner->variables : nullptr;
}

Var* resolveVariable(std::string_view text, Script* self, Script* other) {
    if (text.empty()) return nullptr;
    if (text[0] == 'V') return text.size() >= 2 && isDigit(text[1]) ? reference(text[1] - '0') : nullptr;
    VarList* list = scopeList(text[0], self, other);
    if (!list) return nullptr;
    const std::string_view key = cutText(text, kVarNameCapacity);
    for (const auto& var : *list)
        if (equalsAfterFirst(var->name(), key)) return var.get();
    return nullptr;
}

std::string_view resolveValue(std::string_view text, Script* self, Script* other) {
    if (const Var* var = resolveVariable(text, self, other)) return var->value();
    if (text.size() != 2) return text;
    if (text[0] == 'V') return "-1";
    if (text[0] == 'm' && (text[1] == 'x' || text[1] == 'y')) {
        setRegisterText(registers().resultSlot, intToText(readPointer(text[1] == 'x' ? 0 : 1)));
        return registers().resultSlot;
    }
    if (const std::string* slot = registerNamed(text)) return *slot;
    return text;
}

Var* resolvePath(const TextList& parts, Script* self, Script* other) {
    if (parts.empty()) return nullptr;
    Var* var = resolveVariable(parts[0], self, other);
    for (std::size_t i = 1; var && i < parts.size(); ++i) {
        // Copied: the resolved name may live in a child about to be created beside it.
        const std::string name(resolveValue(parts[i], self, other));
        var = &var->childOrCreate(name);
    }
    return var;
}

std::string_view readOperand(const TextList& parts, Script* self, Script* other) {
    if (parts.size() == 1) return resolveValue(parts[0], self, other);
    const Var* var = resolvePath(parts, self, other);
    return var ? std::string_view(var->value()) : std::string_view{};
}

void assignText(std::string_view target, std::string_view source, Script* self, Script* other) {
    if (Var* var = resolveVariable(target, self, other)) {
        var->setValue(resolveValue(source, self, other));
        return;
    }
    if (std::string* slot = registerNamed(target)) setRegisterText(*slot, resolveValue(source, self, other));
}

void assignWithOperation(std::string_view target, std::string_view source, std::int32_t operation,
                         Script* self, Script* other) {
    if (Var* var = resolveVariable(target, self, other)) {
        var->applyOperation(resolveValue(source, self, other), operation);
        return;
    }
    if (std::string* slot = registerNamed(target)) {
        const bool caret = !source.empty() && source.front() == '^';
        setRegisterText(*slot,
                        combineText(*slot, resolveValue(source, self, other), operation, caret, false));
    }
}

void addVariable(std::unique_ptr<Var> var, Script* self) {
    if (!var || var->name().empty() || var->name()[0] == '@') return;
    if (VarList* list = scopeList(var->name()[0], self, nullptr)) list->push_back(std::move(var));
}

void removeVariable(Var* var, Script* owner) {
    if (!var || var->name().empty() || var->name()[0] == '@') return;
    VarList* list = scopeList(var->name()[0], owner, nullptr);
    if (!list) return;
    auto it = std::find_if(list->begin(), list->end(), [var](const auto& v) { return v.get() == var; });
    if (it != list->end()) list->erase(it);
}

void setObjectFinder(ObjectFinder finder) {
    objectFinder() = finder;
}

Script* findObject(std::int32_t levelIndex) {
    const ObjectFinder finder = objectFinder();
    return finder ? finder(levelIndex) : nullptr;
}

} // namespace bramble

/*
 * Turns texts from action data into variables, register contents and numbers, and writes values
 * back through the same lookup. A text is sorted by its first character and its length. A scope
 * character picks a script through scopeOwner, whose list is then searched by name; "V" and a
 * digit reach a variable reference; two-character names reach registers or the pointer; anything
 * else stands for itself. The cached overloads classify a text once into a NameCache and reuse a
 * scoped lookup while the owner script and the structure stamp stay the same, handing whatever
 * they cannot remember to the plain overloads. The object finder is one function pointer kept
 * here.
 */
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
    // Starts empty, so findObject finds nothing until setObjectFinder has been called.
    static ObjectFinder finder = nullptr;
    return finder;
}

bool isScope(char c) {
    return c == '#' || c == '$' || c == '%' || c == '&' || c == '@';
}

// Texts that neither name a variable nor have a register's or the pointer's two-character name
// resolve to themselves.
NameCache::Kind kindOf(std::string_view text) {
    if (text.empty()) return NameCache::Kind::Plain;
    const char first = text[0];
    if (isScope(first)) return NameCache::Kind::Scoped;
    // 'V' is tested before the length, so any text starting with 'V', even "V" alone or "Vab", is
    // Other and takes the uncached path on every run.
    if (first == 'V') return NameCache::Kind::Other;
    if (text.size() == 2) {
        const char second = text[1];
        // Registers are recognised by registerNamed itself, so only names it accepts become
        // Register; "mx" and "my" are checked after it.
        if (registerNamed(text)) return NameCache::Kind::Register;
        if (first == 'm' && (second == 'x' || second == 'y')) return NameCache::Kind::Other;
    }
    return NameCache::Kind::Plain;
}

// The register a name of kind Register reads: the local ones depend on the call level of the moment.
const std::string& cachedRegister(const NameCache& cache) {
    if (cache.slot) return *cache.slot;
    // A local register is looked up on every read rather than stored. With "b3" cached as number
    // 3, a read at call depth 2 gives localRegisters(2)[3], and a later read at depth 4 gives
    // localRegisters(4)[3].
    return localRegisters(registers().callDepth)[static_cast<std::size_t>(cache.number)];
}

// The first variable of the list whose name matches, the scope characters aside.
Var* findNamed(const VarList& list, std::string_view text) {
    // The text goes through cutText with kVarNameCapacity before comparing, so the length compared
    // below is the one after that cut.
    const std::string_view key = cutText(text, kVarNameCapacity);
    for (const auto& var : list) {
        const std::string& name = var->name();
        // The first character of both names is skipped, so "%score" finds a variable stored as
        // "$score" just as well. Lengths must still be equal, and list order decides which of two
        // equal names is found.
        if (name.size() == key.size() && std::equal(name.begin() + 1, name.end(), key.begin() + 1))
            return var.get();
    }
    return nullptr;
}

void classify(std::string_view first, NameCache& cache) {
    // The guard means a cache is classified only once: a different text passed later with the same
    // cache is never looked at, which is why a cache must stay with one text.
    if (cache.kind != NameCache::Kind::Unknown) return;
    cache.kind = kindOf(first);
    // Plain texts are parsed once here, so resolveNumber and sourceNumber can answer later runs
    // without parsing again.
    if (cache.kind == NameCache::Kind::Plain) cache.number = textToInt(first);
    if (cache.kind == NameCache::Kind::Register) {
        // A 'b' register keeps only its digit and no slot, which is what marks it as local for
        // cachedRegister; every other register keeps the slot that registerNamed returned.
        if (first[0] == 'b')
            cache.number = first[1] - '0';
        else
            cache.slot = registerNamed(first);
    }
}

// The register halves of assignText and assignWithOperation; nothing for a target that is no register.
void assignRegister(std::string_view target, std::string_view source, Script* self, Script* other) {
    // The source is resolved only when the target names a register, so a target that is neither a
    // variable nor a register leaves the source unread.
    if (std::string* slot = registerNamed(target)) setRegisterText(*slot, resolveValue(source, self, other));
}

void combineIntoRegister(std::string_view target, std::string_view source, std::int32_t operation,
                         Script* self, Script* other) {
    if (std::string* slot = registerNamed(target)) {
        // The caret is taken from the source as written, before resolving, so a source beginning
        // with "^" decides it whatever that source resolves to.
        const bool caret = !source.empty() && source.front() == '^';
        setRegisterText(*slot,
                        combineText(*slot, resolveValue(source, self, other), operation, caret, false));
    }
}

} // namespace

Script* scopeOwner(char scope, Script* self, Script* other) {
    switch (scope) {
    case '#':
        return singletons().currentLevelScript;
    case '$':
        return gameScript();
    case '%':
        return self;
    case '&':
        // Without self there is no GUI scope; with self it is whatever guiScope gives, which the
        // base Script answers with none.
        return self ? self->guiScope() : nullptr;
    case '@':
        return other;
    default:
        // Any other first character selects no script, which is how names without a scope end up
        // finding no variable.
        return nullptr;
    }
}

VarList* scopeList(char scope, Script* self, Script* other) {
    Script* owner = scopeOwner(scope, self, other);
    return owner ? &owner->variables : nullptr;
}

Var* resolveVariable(std::string_view text, Script* self, Script* other) {
    if (text.empty()) return nullptr;
    // Only the second character is read, so "V12" reaches reference 1; a 'V' with no digit after
    // it finds nothing.
    if (text[0] == 'V') return text.size() >= 2 && isDigit(text[1]) ? reference(text[1] - '0') : nullptr;
    const VarList* list = scopeList(text[0], self, other);
    return list ? findNamed(*list, text) : nullptr;
}

std::string_view resolveValue(std::string_view text, Script* self, Script* other) {
    // Most operands are plain numbers and words: no scope, no reference, no two-character name.
    if (text.size() != 2 && (text.empty() || (!isScope(text[0]) && text[0] != 'V'))) return text;
    if (const Var* var = resolveVariable(text, self, other)) return var->value();
    // A longer text that finds nothing is returned as written, so "%missing" stays "%missing".
    if (text.size() != 2) return text;
    // A two-character reference that finds nothing reads as "-1": "Vx" does, and so does "V5" when
    // reference(5) gives none.
    if (text[0] == 'V') return "-1";
    if (text[0] == 'm' && (text[1] == 'x' || text[1] == 'y')) {
        // The coordinate is written into the one shared result slot and the view points there, so
        // a later mx or my read changes the text an earlier view shows.
        setRegisterText(registers().resultSlot, intToText(readPointer(text[1] == 'x' ? 0 : 1)));
        return registers().resultSlot;
    }
    if (const std::string* slot = registerNamed(text)) return *slot;
    return text;
}

Var* resolvePath(const TextList& parts, Script* self, Script* other) {
    if (parts.empty()) return nullptr;
    Var* var = resolveVariable(parts[0], self, other);
    // childOrCreate always yields a variable, so the null check can only end the walk after the
    // first part. With parts "%inv", "slot", "%i" and %i holding "2", the walk goes from %inv to
    // its child "slot", then to that child's child "2".
    for (std::size_t i = 1; var && i < parts.size(); ++i) {
        // Copied: the resolved name may live in a child about to be created beside it.
        const std::string name(resolveValue(parts[i], self, other));
        var = &var->childOrCreate(name);
    }
    return var;
}

std::string_view readOperand(const TextList& parts, Script* self, Script* other) {
    // A single part goes through resolveValue, so registers, the pointer and plain words can be
    // read too; a longer path only ever reads variables.
    if (parts.size() == 1) return resolveValue(parts[0], self, other);
    const Var* var = resolvePath(parts, self, other);
    return var ? std::string_view(var->value()) : std::string_view{};
}

Var* resolveVariable(std::string_view text, Script* self, Script* other, NameCache& cache) {
    classify(text, cache);
    // Of the others only a variable reference can name a variable.
    if (cache.kind != NameCache::Kind::Scoped)
        return cache.kind == NameCache::Kind::Other ? resolveVariable(text, self, other) : nullptr;
    Script* owner = scopeOwner(text[0], self, other);
    if (!owner) return nullptr;
    // An absent result is remembered as well, so a missing variable is not searched for again
    // until the owner or the stamp changes. The first run always searches, because the cache
    // starts with no owner and the owner here is never none.
    const std::uint64_t stamp = varStructureStamp();
    if (owner == cache.owner && stamp == cache.stamp) return cache.var;
    cache.owner = owner;
    cache.stamp = stamp;
    cache.var = findNamed(owner->variables, text);
    return cache.var;
}

std::string_view resolveValue(std::string_view text, Script* self, Script* other, NameCache& cache) {
    classify(text, cache);
    switch (cache.kind) {
    case NameCache::Kind::Plain:
        return text;
    case NameCache::Kind::Scoped: {
        // A scoped name that finds nothing is taken as written, whatever its length.
        const Var* var = resolveVariable(text, self, other, cache);
        return var ? std::string_view(var->value()) : text;
    }
    case NameCache::Kind::Register:
        return cachedRegister(cache);
    default:
        // References and the pointer are resolved afresh on each call.
        return resolveValue(text, self, other);
    }
}

Var* resolvePath(const TextList& parts, Script* self, Script* other, NameCache& cache) {
    if (parts.empty()) return nullptr;
    if (parts.size() == 1) return resolveVariable(parts[0], self, other, cache);
    // plainPath is worked out together with the first part's kind, on the first call with this
    // cache only.
    if (cache.kind == NameCache::Kind::Unknown) {
        cache.plainPath = std::all_of(parts.begin() + 1, parts.end(), [](const std::string& p) {
            return kindOf(p) == NameCache::Kind::Plain;
        });
        classify(parts[0], cache);
    }
    // Remembered only when every step is fixed: the first variable by its scope, the children by
    // their names as written.
    if (cache.kind != NameCache::Kind::Scoped || !cache.plainPath) return resolvePath(parts, self, other);
    Script* owner = scopeOwner(parts[0][0], self, other);
    if (!owner) return nullptr;
    // A path such as "%inv", "slot" comes from the cache on later runs while self is the same
    // script and the stamp is unchanged; a path with "%i" as a later part walks again every time.
    if (owner == cache.owner && varStructureStamp() == cache.stamp) return cache.var;
    // The walk may create children; the stamp after it is the one the result belongs to.
    Var* var = resolvePath(parts, self, other);
    cache.owner = owner;
    cache.stamp = varStructureStamp();
    cache.var = var;
    return var;
}

std::string_view readOperand(const TextList& parts, Script* self, Script* other, NameCache& cache) {
    if (parts.size() == 1) return resolveValue(parts[0], self, other, cache);
    const Var* var = resolvePath(parts, self, other, cache);
    return var ? std::string_view(var->value()) : std::string_view{};
}

std::int32_t resolveNumber(std::string_view text, Script* self, Script* other, NameCache& cache) {
    classify(text, cache);
    switch (cache.kind) {
    case NameCache::Kind::Plain:
        // The number parsed at classification is returned, so "12" gives 12 on every run without
        // the text being read.
        return cache.number;
    case NameCache::Kind::Scoped: {
        const Var* var = resolveVariable(text, self, other, cache);
        // A scoped name that finds nothing is parsed as written, the same as textToInt of what
        // resolveValue returns for it.
        return var ? var->number() : textToInt(text);
    }
    case NameCache::Kind::Register:
        return textToInt(cachedRegister(cache));
    default:
        return textToInt(resolveValue(text, self, other));
    }
}

std::int32_t readNumber(const TextList& parts, Script* self, Script* other, NameCache& cache) {
    if (parts.size() == 1) return resolveNumber(parts[0], self, other, cache);
    const Var* var = resolvePath(parts, self, other, cache);
    // A path whose first part finds no variable gives 0.
    return var ? var->number() : 0;
}

bool sourceNumber(const TextList& parts, Script* self, Script* other, NameCache& cache,
                  std::int32_t& number) {
    // Only a single text can be known this way; a path gives false.
    if (parts.size() != 1) return false;
    classify(parts[0], cache);
    if (cache.kind == NameCache::Kind::Plain) {
        number = cache.number;
        return true;
    }
    // Registers, references and the pointer give false even though they have values.
    if (cache.kind != NameCache::Kind::Scoped) return false;
    const Var* var = resolveVariable(parts[0], self, other, cache);
    // A missing variable, or one whose value does not spell a number, gives false and leaves
    // number as it was.
    if (!var || !var->spellsNumber()) return false;
    number = var->number();
    return true;
}

void assignText(std::string_view target, std::string_view source, Script* self, Script* other,
                NameCache& targetCache) {
    // Only the target lookup is remembered; the source goes through the plain overload on each
    // call.
    if (Var* var = resolveVariable(target, self, other, targetCache)) {
        var->setValue(resolveValue(source, self, other));
        return;
    }
    // A target that finds no variable, a scoped name without a match included, is then tried as a
    // register through registerNamed, not through the cached kind.
    assignRegister(target, source, self, other);
}

void assignWithOperation(std::string_view target, std::string_view source, std::int32_t operation,
                         Script* self, Script* other, NameCache& targetCache) {
    if (Var* var = resolveVariable(target, self, other, targetCache)) {
        // The variable gets the resolved source, so here any caret is judged on the resolved text,
        // unlike the register branch.
        var->applyOperation(resolveValue(source, self, other), operation);
        return;
    }
    combineIntoRegister(target, source, operation, self, other);
}

void assignText(std::string_view target, std::string_view source, Script* self, Script* other) {
    if (Var* var = resolveVariable(target, self, other)) {
        var->setValue(resolveValue(source, self, other));
        return;
    }
    assignRegister(target, source, self, other);
}

void assignWithOperation(std::string_view target, std::string_view source, std::int32_t operation,
                         Script* self, Script* other) {
    if (Var* var = resolveVariable(target, self, other)) {
        var->applyOperation(resolveValue(source, self, other), operation);
        return;
    }
    combineIntoRegister(target, source, operation, self, other);
}

void addVariable(std::unique_ptr<Var> var, Script* self) {
    // Names starting with '@' are refused outright, so a new variable is never put into the other
    // script's list.
    if (!var || var->name().empty() || var->name()[0] == '@') return;
    // When the scope has no list, the unique_ptr is dropped here and the variable destroyed.
    // Appending leaves an older variable of the same name ahead, so findNamed keeps finding the
    // older one.
    if (VarList* list = scopeList(var->name()[0], self, nullptr)) list->push_back(std::move(var));
}

void removeVariable(Var* var, Script* owner) {
    if (!var || var->name().empty() || var->name()[0] == '@') return;
    VarList* list = scopeList(var->name()[0], owner, nullptr);
    if (!list) return;
    // Matching is by pointer, not by name, so of two variables with the same name only the one
    // passed is removed.
    auto it = std::find_if(list->begin(), list->end(), [var](const auto& v) { return v.get() == var; });
    // Erasing the owning pointer destroys the variable, so the Var* passed in must not be used
    // after this call.
    if (it != list->end()) list->erase(it);
}

void setObjectFinder(ObjectFinder finder) {
    objectFinder() = finder;
}

Script* findObject(std::int32_t levelIndex) {
    const ObjectFinder finder = objectFinder();
    // With no finder installed, every index finds nothing.
    return finder ? finder(levelIndex) : nullptr;
}

} // namespace bramble

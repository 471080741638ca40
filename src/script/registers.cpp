/*
 * Gives access to the process-wide registers by number or by two-character name. Every index is
 * bounds-checked, so an out-of-range number reads as none or is ignored, and each stored text is
 * cut to the value capacity. Local registers depend on callDepth: reading and "b" names use the
 * current level, and arguments use the next one. The pointer reader and mapping sit in statics
 * made on first use; readPointer applies the mapping to the reader's value, then truncates.
 */
#include "script/registers.h"

#include "app/console.h"
#include "script/var.h"

#include <cmath>

namespace bramble {

namespace {

PointerMapping& pointerMapping() {
    static PointerMapping mapping;
    return mapping;
}

PointerReader& pointerReader() {
    static PointerReader reader;
    return reader;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

void resetRegisters() {
    registers() = Registers{};
}

void setRegisterText(std::string& slot, std::string_view text) {
    // assign copes with a text that points into the slot itself.
    slot.assign(cutText(text, kVarValueCapacity));
}

std::string* valueRegister(std::int32_t n) {
    // Tested before the range check, because 10 equals kRegisterCount and would otherwise be
    // refused.
    if (n == kStatusRegister) return &registers().status;
    if (n < 0 || n >= kRegisterCount) return nullptr;
    return &registers().values[static_cast<std::size_t>(n)];
}

void setValueRegister(std::int32_t n, std::string_view text) {
    if (std::string* slot = valueRegister(n)) setRegisterText(*slot, text);
}

void setReference(std::int32_t n, Var* var) {
    if (n >= 0 && n < kRegisterCount) registers().references[static_cast<std::size_t>(n)] = var;
}

Var* reference(std::int32_t n) {
    if (n < 0 || n >= kRegisterCount) return nullptr;
    return registers().references[static_cast<std::size_t>(n)];
}

RegisterBank& localRegisters(std::int32_t level) {
    Registers& r = registers();
    if (level < 0 || level >= kCallLevels) return r.outOfRange;
    return r.locals[static_cast<std::size_t>(level)];
}

std::string* registerNamed(std::string_view name) {
    if (name.size() < 2) return nullptr;
    const char first = name[0];
    const char second = name[1];
    // "vs" is matched before the digit test, since 's' is not a digit.
    if (first == 'v' && second == 's') return &registers().status;
    if (!isDigit(second)) return nullptr;
    // A single digit is 0..9, so it always indexes within a bank.
    const auto d = static_cast<std::size_t>(second - '0');
    switch (first) {
    case 'v':
        return &registers().values[d];
    case 'x':
        return &registers().extras[d];
    case 'b':
        // While callDepth is -1 this selects the out-of-range bank.
        return &localRegisters(registers().callDepth)[d];
    default:
        return nullptr;
    }
}

void setArgument(std::int32_t i, std::string_view text) {
    if (i < 0 || i >= kRegisterCount) return;
    // From the deepest level, callDepth + 1 is 32, so the argument goes to the out-of-range bank.
    setRegisterText(localRegisters(registers().callDepth + 1)[static_cast<std::size_t>(i)], text);
}

void CallLevel::reportTooDeep() {
    // Only the first refused call is logged, so endless recursion does not flood the log.
    static bool reported = false;
    if (!reported) {
        reported = true;
        log("Script calls nested deeper than %d levels are not run", kCallLevels);
    }
}

void setPointerReader(PointerReader reader) {
    pointerReader() = std::move(reader);
}

void setPointerMapping(PointerMapping mapping) {
    pointerMapping() = std::move(mapping);
}

std::int32_t readPointer(int axis) {
    const PointerReader& reader = pointerReader();
    if (!reader) return 0;
    float p = reader(axis);
    if (const PointerMapping& mapping = pointerMapping()) p = mapping(axis, p);
    // Truncates toward zero: -0.5 reads as 0, the same as 0.5.
    return static_cast<std::int32_t>(std::trunc(p));
}

} // namespace bramble

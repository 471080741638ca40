#pragma once
// The process-wide text registers scripts see besides their variables: value registers v0-v9 and
// the status register vs, extra registers x0-x9, the local registers b0-b9 of each call level, the
// variable references V0-V9 and the scratch slot in which actions build a computed text. They
// exist for the whole process and start empty; every text is cut to 63 characters.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace bramble {

class Var;

inline constexpr int kCallLevels = 32;
inline constexpr int kRegisterCount = 10;
// Register number of "vs" among the value registers, and the "V" reference count.
inline constexpr int kStatusRegister = 10;

using RegisterBank = std::array<std::string, kRegisterCount>;

struct Registers {
    RegisterBank values;                          // v0..v9
    std::string status;                           // vs
    RegisterBank extras;                          // x0..x9
    std::array<RegisterBank, kCallLevels> locals; // b0..b9 of each call level
    // Stands in for the local registers of a level outside 0..31 (no list running, or arguments
    // written past the deepest level), so such accesses never reach another level's registers.
    RegisterBank outOfRange;
    std::array<Var*, kRegisterCount> references{}; // V0..V9; cleared when their variable goes
    std::string resultSlot;
    // -1 while no action list runs; the local registers in use are those of this level.
    std::int32_t callDepth = -1;
};

// Made on first use, so it is ready for any start-up code in any order (the strings in it cannot be
// constant-initialised with every compiler the engine builds with).
inline Registers& registers() {
    static Registers bank;
    return bank;
}
// Empties every register and reference and sets callDepth to -1 (tools and tests start afresh).
void resetRegisters();

void setRegisterText(std::string& slot, std::string_view text);
// Value register n (10 is "vs"); none outside 0..10.
std::string* valueRegister(std::int32_t n);
void setValueRegister(std::int32_t n, std::string_view text);
// Variable reference n (0..9); other numbers are ignored / read as none.
void setReference(std::int32_t n, Var* var);
Var* reference(std::int32_t n);
// The local registers of a call level (the out-of-range bank for levels outside 0..31).
RegisterBank& localRegisters(std::int32_t level);
// The register a two-character name selects for reading and writing: "v"/"b"/"x" followed by a
// digit, or "vs" ("b" of call level callDepth). Characters after the second are not looked at.
// None for anything else ("bs", "xs", "V3", "mx").
std::string* registerNamed(std::string_view name);
// Argument i of the list about to run: local register i of level callDepth + 1. Arguments past
// the tenth have no register and are dropped.
void setArgument(std::int32_t i, std::string_view text);

// Raises callDepth for one list run and lowers it again. A list that would run beyond the deepest
// call level (endless recursion through events) is refused: entered() is false and the caller
// runs nothing.
class CallLevel {
public:
    CallLevel() : entered_(registers().callDepth + 1 < kCallLevels) {
        if (entered_)
            ++registers().callDepth;
        else
            reportTooDeep();
    }
    ~CallLevel() {
        if (entered_) --registers().callDepth;
    }
    CallLevel(const CallLevel&) = delete;
    CallLevel& operator=(const CallLevel&) = delete;
    bool entered() const { return entered_; }

private:
    static void reportTooDeep();
    bool entered_;
};

// Lowers callDepth for the scope, so a nested list (a branch or loop body) runs at the level of
// the list that holds it, then raises it again.
class SharedCallLevel {
public:
    SharedCallLevel() { --registers().callDepth; }
    ~SharedCallLevel() { ++registers().callDepth; }
    SharedCallLevel(const SharedCallLevel&) = delete;
    SharedCallLevel& operator=(const SharedCallLevel&) = delete;
};

// The pointer registers "mx" and "my": the input code installs the reader (the pointer in view
// units; axis 0 is x, 1 is y), the world the mapping into world units while a camera is current.
// The result is the truncated position scripts see. Until the input code installs its reader, both
// read 0.
using PointerReader = std::function<float(int axis)>;
using PointerMapping = std::function<float(int axis, float position)>;
void setPointerReader(PointerReader reader);
void setPointerMapping(PointerMapping mapping);
std::int32_t readPointer(int axis);

} // namespace bramble

// The computing members of the variable actions (percentages, random values and random choices,
// digit grouping) and the wide-variable action.
#include "app/engine.h"
#include "content/data.h"
#include "content/text.h"
#include "script/action_factory.h"
#include "script/actions_variables.h"
#include "script/registers.h"
#include "script/var_unicode.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace bramble {

namespace {

// All three hooks start null and stay null until setWideTextGui installs them; every wide-variable
// kind that calls into the GUI checks its hook first, so before that it does nothing.
WideTextGui gWideTextGui;

// A uniform draw among `count` candidates (rand mod count).
std::size_t drawIndex(std::size_t count) {
    // Callers here only pass a count of at least one, so the bound passed to randomUpTo is never
    // negative.
    return static_cast<std::size_t>(randomUpTo(static_cast<int>(count) - 1));
}

// Draws candidates until one is accepted. A deterministic generator need not reach every
// candidate (it yields 0..32767 only), so after many refusals the first acceptable candidate is
// taken; with none acceptable, one draw decides.
template <class Accept>
std::size_t drawAccepted(std::size_t count, Accept accept) {
    // Holds count while no candidate has been found acceptable. The loop stops at the lowest
    // acceptable index; for options {a, b, a} with the current value a, that is 1.
    std::size_t firstAccepted = count;
    for (std::size_t i = 0; i < count && firstAccepted == count; ++i)
        if (accept(i)) firstAccepted = i;
    if (firstAccepted == count) return drawIndex(count);
    // Caps the retries at 65536, so a generator that never lands on an acceptable index cannot
    // hang the script.
    constexpr int kMaxDraws = 1 << 16;
    for (int draws = 0; draws < kMaxDraws; ++draws) {
        const std::size_t i = drawIndex(count);
        if (accept(i)) return i;
    }
    // Reached only after every draw was refused. The lowest acceptable index keeps the result
    // acceptable whenever any candidate is.
    return firstAccepted;
}

// A float's integer part as the processor's conversion gives it: a value outside the 32-bit range
// (or not a number) becomes the "integer indefinite" INT32_MIN instead of undefined behaviour.
std::int32_t truncateToInt(float value) {
    // Written as a negated range test so that NaN, which fails every comparison, also lands here.
    // -2^31 is inside the range and 2^31 is outside it; 3e9f gives INT32_MIN.
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) return std::numeric_limits<std::int32_t>::min();
    // Truncates toward zero: 2.9f gives 2 and -2.7f gives -2.
    return static_cast<std::int32_t>(value);
}

// Writes a computed number into the scratch slot and assigns it from there, as content expects.
void assignNumber(std::string_view target, std::int32_t n, Script& self, Script* other) {
    Registers& r = registers();
    // The scratch slot is shared and overwritten on every call. The text is cut to the value
    // capacity before it is assigned.
    setRegisterText(r.resultSlot, intToText(n));
    assignText(target, r.resultSlot, &self, other);
}

} // namespace

void setWideTextGui(const WideTextGui& gui) {
    // Replaces all three hooks at once, so a hook left null in the new struct disables the kinds
    // that use it.
    gWideTextGui = gui;
}

// --- Computing -----------------------------------------------------------------------------------

ActionDataMath::ActionDataMath(FileStream& stream)
    : target(readText(stream)), kind(readInt(stream)), operands(readTextList(stream)) {
    // Marks the action as one that finishes at once; every constructor in this file sets it.
    runsAtOnce_ = true;
}

ActionPtr ActionDataMath::createAction(Script* other) const {
    return std::make_shared<ActionMath>(*this, other);
}

ActionResult ActionDataMath::runAtOnce(Script& self, Script* other) const {
    const ActionDataMath& d = *this;
    // Kind 6 (negation) takes one operand and the others take two. An unknown kind or a wrong
    // operand count leaves the target unchanged.
    const std::size_t needed = d.kind == 6 ? 1 : 2;
    if (d.kind < 0 || d.kind > 6 || d.operands.size() != needed) return ActionResult::Finished;
    Script* const o = other;
    // Single precision throughout, as content was tuned with.
    const auto b = static_cast<float>(textToInt(resolveValue(d.operands[0], &self, o)));
    const float q = needed == 2 ? static_cast<float>(textToInt(resolveValue(d.operands[1], &self, o))) : 0.0f;
    float result = 0.0f;
    switch (d.kind) {
    case 0:
        // Takes q percent of b: with b 250 and q 30 the result is 75. With b 7 and q 30 it is 2.1,
        // which truncates to 2.
        result = b * q / 100.0f;
        break;
    case 1:
        // The same percentage rounded up: b 7 and q 30 give 2.1, which becomes 3.
        result = std::ceil(b * q / 100.0f);
        break;
    case 2:
        // Raises b by q percent: b 200 and q 15 give 230.
        result = b + q * b / 100.0f;
        break;
    case 3:
        result = std::ceil(b + q * b / 100.0f);
        break;
    case 4:
        // Gives b as a percentage of q, rounded up; a q of 0 counts as 1. b 1 and q 3 give 33.33,
        // which becomes 34.
        result = std::ceil(b / (q == 0.0f ? 1.0f : q) * 100.0f);
        break;
    case 5:
        // Lowers b by q percent: b 200 and q 15 give 170.
        result = b - q * b / 100.0f;
        break;
    default:
        result = -b;
        break;
    }
    // Results that are not whole numbers are truncated toward zero, and results outside the 32-bit
    // range become INT32_MIN.
    assignNumber(d.target, truncateToInt(result), self, o);
    return ActionResult::Finished;
}

ActionDataConvert::ActionDataConvert(FileStream& stream)
    : target(readText(stream)), mode(readInt(stream)), source(readTextList(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataConvert::createAction(Script* other) const {
    return std::make_shared<ActionConvert>(*this, other);
}

ActionResult ActionDataConvert::runAtOnce(Script& self, Script* other) const {
    const ActionDataConvert& d = *this;
    // Only mode 0 (digit grouping) does anything; any other mode leaves the target untouched.
    if (d.mode != 0) return ActionResult::Finished;
    Script* const o = other;
    assignText(d.target, groupDigits(readOperand(d.source, &self, o)), &self, o);
    return ActionResult::Finished;
}

ActionDataRandom::ActionDataRandom(FileStream& stream)
    : target(readTextList(stream)), minimum(readTextList(stream)), maximum(readTextList(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataRandom::createAction(Script* other) const {
    return std::make_shared<ActionRandom>(*this, other);
}

ActionResult ActionDataRandom::runAtOnce(Script& self, Script* other) const {
    const ActionDataRandom& d = *this;
    Script* const o = other;
    const std::int32_t lo = textToInt(readOperand(d.minimum, &self, o));
    const std::int32_t hi = textToInt(readOperand(d.maximum, &self, o));
    // Bounds given the wrong way round keep the formula (from lo upwards); see randomBetween.
    const std::int32_t a = randomBetween(lo, hi);
    // A one-element target is a name, assigned through the scratch slot. A longer target is a path
    // whose variable is set directly, and nothing happens if the path does not resolve.
    if (d.target.size() == 1)
        assignNumber(d.target.front(), a, self, o);
    else if (Var* targetVar = resolvePath(d.target, &self, o))
        targetVar->setInt(a);
    return ActionResult::Finished;
}

ActionDataRandomEnum::ActionDataRandomEnum(FileStream& stream)
    : target(readText(stream)), options(readTextList(stream)), different(readFlag(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataRandomEnum::createAction(Script* other) const {
    return std::make_shared<ActionRandomEnum>(*this, other);
}

ActionResult ActionDataRandomEnum::runAtOnce(Script& self, Script* other) const {
    const ActionDataRandomEnum& d = *this;
    // With no options there is nothing to choose, so the target keeps its value.
    if (d.options.empty()) return ActionResult::Finished;
    Script* const o = other;
    const std::size_t count = d.options.size();
    std::size_t chosen = 0;
    // Without the flag every option is equally likely. With the flag and a single option, chosen
    // stays 0, so that option is assigned even when it equals the current value.
    if (!d.different) {
        chosen = drawIndex(count);
    } else if (count > 1) {
        // Options are compared as written with the current value.
        const std::string current(resolveValue(d.target, &self, o));
        // An option is accepted when its written text differs from the target's current value. If
        // every option equals it, a single draw decides.
        chosen = drawAccepted(count, [&](std::size_t i) { return d.options[i] != current; });
    }
    // The chosen option is assigned as written, not resolved.
    assignText(d.target, d.options[chosen], &self, o);
    return ActionResult::Finished;
}

ActionDataRandomSubVar::ActionDataRandomSubVar(FileStream& stream)
    : reference(readInt(stream)), parent(readTextList(stream)), exclude(readText(stream)),
      compareValues(readInt(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataRandomSubVar::createAction(Script* other) const {
    return std::make_shared<ActionRandomSubVar>(*this, other);
}

ActionResult ActionDataRandomSubVar::runAtOnce(Script& self, Script* other) const {
    const ActionDataRandomSubVar& d = *this;
    Script* const o = other;
    const Var* parentVar = resolvePath(d.parent, &self, o);
    // A missing parent or one without children leaves the reference as it was.
    if (!parentVar || parentVar->children().empty()) return ActionResult::Finished;
    const VarList& children = parentVar->children();
    std::size_t chosen = 0;
    // The literal text "none" turns exclusion off. Any other text is resolved and compared with
    // each child's value when compareValues is nonzero, and with its name otherwise.
    if (d.exclude == "none") {
        chosen = drawIndex(children.size());
    } else if (children.size() > 1) {
        const std::string excluded(resolveValue(d.exclude, &self, o));
        chosen = drawAccepted(children.size(), [&](std::size_t i) {
            const Var& child = *children[i];
            return (d.compareValues != 0 ? child.value() : child.name()) != excluded;
        });
    }
    // Binds the reference to the child itself; a reference number outside 0..9 is ignored.
    setReference(d.reference, children[chosen].get());
    return ActionResult::Finished;
}

ActionDataGenUnique::ActionDataGenUnique(FileStream& stream) : target(readText(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataGenUnique::createAction(Script* other) const {
    return std::make_shared<ActionGenUnique>(*this, other);
}

ActionResult ActionDataGenUnique::runAtOnce(Script& self, Script* other) const {
    // The number is drawn from randomUpTo and is not compared with numbers drawn before.
    assignNumber(this->target, randomUpTo(999999999), self, other);
    return ActionResult::Finished;
}

// --- Wide variables ------------------------------------------------------------------------------

namespace {

std::string wideName(std::string_view text) {
    // Names are cut to the name capacity, so two names that differ only beyond it select the same
    // wide variable.
    return std::string(cutText(text, kVarNameCapacity));
}

void appendWide(std::vector<VarUnicode>& list, std::string_view name, std::u16string value) {
    // The value is cut to the value capacity in UTF-16 code units.
    value.resize(std::min(value.size(), kVarValueCapacity));
    // Appends without looking for an existing entry, so a name can occur more than once. Lookups
    // by name and kind 2 act on the first such entry only.
    list.push_back({wideName(name), std::move(value)});
}

// Whether some wide variable of that name holds the text, outer spaces ignored.
bool holdsTrimmed(const std::vector<VarUnicode>& list, std::string_view name, std::u16string_view text) {
    const std::string key = wideName(name);
    // Checks every entry with the name, not only the first.
    for (const VarUnicode& var : list)
        if (var.name == key && equalsTrimmed(var.value, text)) return true;
    return false;
}

const VarUnicode* findWide(const std::vector<VarUnicode>& list, std::string_view name) {
    const std::string key = wideName(name);
    for (const VarUnicode& var : list)
        if (var.name == key) return &var;
    return nullptr;
}

} // namespace

ActionDataVarUnicode::ActionDataVarUnicode(FileStream& stream)
    : kind(readInt(stream)), texts(readTextList(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataVarUnicode::createAction(Script* other) const {
    return std::make_shared<ActionVarUnicode>(*this, other);
}

ActionResult ActionDataVarUnicode::runAtOnce(Script& self, Script* other) const {
    const ActionDataVarUnicode& d = *this;
    // Minimum text counts per kind, 0 through 6. The kind is range-checked before it indexes this
    // table, and texts beyond the minimum are ignored.
    static constexpr std::size_t kTextsNeeded[] = {2, 2, 1, 3, 3, 3, 3};
    if (d.kind < 0 || d.kind > 6 || d.texts.size() < kTextsNeeded[d.kind]) return ActionResult::Finished;
    Script* const o = other;
    // Scripts run without a data manager only in tools, where there are no wide variables.
    if (!singletons().data) return ActionResult::Finished;
    std::vector<VarUnicode>& list = bramble::data().wideVariables;
    const TextList& t = d.texts;
    const auto resolved = [&](std::size_t i) { return std::string(resolveValue(t[i], &self, o)); };
    const WideTextGui& gui = gWideTextGui;
    switch (d.kind) {
    case 0: {
        // The name is copied into its own string before the value text is resolved.
        const std::string name = resolved(0);
        appendWide(list, name, toWide(resolveValue(t[1], &self, o)));
        break;
    }
    case 1:
        // t[1] is a GUI element reference as written. Nothing is appended without the hook, or
        // when the element is not a text input.
        if (gui.inputText)
            if (std::optional<std::u16string> text = gui.inputText(t[1], self))
                appendWide(list, resolved(0), std::move(*text));
        break;
    case 2: {
        // Removes only the first wide variable with the resolved name; other entries with that
        // name stay.
        const std::string key = wideName(resolveValue(t[0], &self, o));
        const auto it =
            std::find_if(list.begin(), list.end(), [&](const VarUnicode& v) { return v.name == key; });
        if (it != list.end()) list.erase(it);
        break;
    }
    case 3:
        // t[0] is the element and t[1] a parameter number, both used as written; only the variable
        // name t[2] is resolved. If no variable has that name, nothing happens.
        if (const VarUnicode* var = findWide(list, resolved(2)); var && gui.setTextParameter)
            gui.setTextParameter(t[0], self, textToInt(t[1]), var->value);
        break;
    case 4:
        if (const VarUnicode* var = findWide(list, resolved(2)); var && gui.setButtonViewText)
            gui.setButtonViewText(t[0], self, textToInt(t[1]), var->value);
        break;
    case 5: {
        // The result register is set to "0" first, so the test reports no match even when there is
        // no GUI hook or no input text.
        assignText(t[2], "0", &self, o);
        std::optional<std::u16string> text;
        if (gui.inputText) text = gui.inputText(t[0], self);
        // "1" when some wide variable named by the resolved t[1] holds the element's input text,
        // outer spaces ignored.
        if (text && holdsTrimmed(list, resolved(1), *text)) assignText(t[2], "1", &self, o);
        break;
    }
    default: {
        assignText(t[2], "0", &self, o);
        // Like kind 5, but the compared text is t[0] resolved, not the text of a GUI input.
        const std::u16string text = toWide(resolveValue(t[0], &self, o));
        if (holdsTrimmed(list, resolved(1), text)) assignText(t[2], "1", &self, o);
        break;
    }
    }
    return ActionResult::Finished;
}

} // namespace bramble

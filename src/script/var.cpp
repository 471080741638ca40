#include "script/var.h"

#include "content/file_stream.h"
#include "content/text.h"
#include "script/registers.h"
#include "script/var_unicode.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace bramble {

namespace {

// 32-bit two's complement arithmetic that wraps instead of overflowing.
std::int32_t wrap(std::int64_t n) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
}

std::int32_t multiply(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Truncating division; the one overflowing case (INT32_MIN / -1) wraps to INT32_MIN.
std::int32_t divide(std::int32_t a, std::int32_t b) {
    return wrap(static_cast<std::int64_t>(a) / b);
}

std::int32_t remainder(std::int32_t a, std::int32_t b) {
    return wrap(static_cast<std::int64_t>(a) % b);
}

// The arithmetic operations (all but set and append).
std::int32_t combineNumbers(std::int32_t m, std::int32_t p, AssignOperation operation) {
    switch (operation) {
    case AssignOperation::Add:
        return wrap(static_cast<std::int64_t>(m) + p);
    case AssignOperation::Subtract:
        return wrap(static_cast<std::int64_t>(m) - p);
    case AssignOperation::Multiply:
        return multiply(m, p);
    case AssignOperation::Percent:
        return multiply(m, p) / 100;
    default:
        break;
    }
    // The remaining operations divide; a divisor of 0 gives 0 for all of them.
    if (p == 0) return 0;
    switch (operation) {
    case AssignOperation::Divide:
        return divide(m, p);
    case AssignOperation::MultipleTowardZero:
        return multiply(p, divide(m, p));
    case AssignOperation::NextMultiple:
        return multiply(p, static_cast<std::int32_t>(static_cast<std::uint32_t>(divide(m, p)) + 1u));
    default:
        return remainder(m, p);
    }
}

bool isKnownOperation(std::int32_t operation) {
    return operation >= 0 && operation <= static_cast<std::int32_t>(AssignOperation::Remainder);
}

// Every live watch; few exist at a time (one per running loop or variable wait).
std::vector<VarWatch*>& watches() {
    static std::vector<VarWatch*> list;
    return list;
}

} // namespace

std::string combineText(std::string_view current, std::string_view op, std::int32_t operation,
                        bool stripCaret, bool forVariable) {
    if (!isKnownOperation(operation)) return forVariable ? intToText(textToInt(current)) : "0";
    const auto kind = static_cast<AssignOperation>(operation);
    if (kind == AssignOperation::Set || kind == AssignOperation::Append) {
        if (stripCaret && !op.empty()) op.remove_prefix(1);
        std::string result(kind == AssignOperation::Append ? current : std::string_view{});
        result.append(op);
        return result;
    }
    return intToText(combineNumbers(textToInt(current), textToInt(op), kind));
}

// --- Var -------------------------------------------------------------------------------------------

Var::Var(std::string_view name, std::string_view value)
    : name_(cutText(name, kVarNameCapacity)), value_(cutText(value, kVarValueCapacity)) {}

Var::~Var() {
    for (Var*& ref : registers().references)
        if (ref == this) ref = nullptr;
    for (VarWatch* watch : watches())
        if (watch->var_ == this) watch->var_ = nullptr;
}

VarWatch::VarWatch(Var* var) : var_(var) {
    watches().push_back(this);
}

VarWatch::~VarWatch() {
    auto& list = watches();
    // Watches are nearly always destroyed in the reverse order of their creation.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (*it == this) {
            list.erase(std::next(it).base());
            break;
        }
    }
}

void Var::setName(std::string_view name) {
    // Lookups by name that remembered this variable (or its absence) must look again.
    touchVarStructure();
    name_.assign(cutText(name, kVarNameCapacity));
}

void Var::setValue(std::string_view value) {
    // assign copes with a text that lies in the value itself.
    value_.assign(cutText(value, kVarValueCapacity));
    textPending_ = false;
    numberState_ = NumberState::Unknown;
}

void Var::setInt(std::int32_t n) {
    // textToInt reads intToText(n) back as n for every 32-bit n.
    number_ = n;
    numberState_ = NumberState::Spelled;
    textPending_ = true;
}

std::int32_t Var::readNumber() const {
    number_ = textToInt(value_);
    numberState_ = NumberState::Read;
    return number_;
}

void Var::spellNumber() const {
    // The spelling intToText gives.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number_).ptr;
    value_.assign(digits, static_cast<std::size_t>(end - digits));
    textPending_ = false;
}

Var& Var::appendChild(std::string_view name, std::string_view value) {
    children_.push_back(std::make_unique<Var>(name, value));
    return *children_.back();
}

void Var::appendChild(std::unique_ptr<Var> child) {
    if (child) children_.push_back(std::move(child));
}

Var* Var::findChild(std::string_view name) const {
    const std::string_view key = cutText(name, kVarNameCapacity);
    for (const auto& child : children_)
        if (child->name_ == key) return child.get();
    return nullptr;
}

Var& Var::childOrCreate(std::string_view name) {
    if (Var* child = findChild(name)) return *child;
    return appendChild(name, "0");
}

void Var::removeChildNamed(std::string_view name) {
    const std::string_view key = cutText(name, kVarNameCapacity);
    auto it =
        std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c->name_ == key; });
    if (it != children_.end()) children_.erase(it);
}

void Var::removeChildWithValue(std::string_view value) {
    const std::string_view key = cutText(value, kVarValueCapacity);
    auto it =
        std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c->value() == key; });
    if (it != children_.end()) children_.erase(it);
}

void Var::removeChildrenWithValue(std::string_view value) {
    // The text may be the value of a child about to go.
    const std::string key(cutText(value, kVarValueCapacity));
    children_.eraseIf([&](const Var& c) { return c.value() == key; });
}

void Var::removeFirstChild() {
    if (!children_.empty()) children_.erase(children_.begin());
}

void Var::removeLastChild() {
    if (!children_.empty()) children_.pop_back();
}

void Var::removeChildAt(std::int32_t index) {
    if (index >= 0 && static_cast<std::size_t>(index) < children_.size())
        children_.erase(children_.begin() + index);
}

void Var::clearChildren() {
    children_.clear();
}

std::unique_ptr<Var> Var::deepCopy() const {
    auto copy = std::make_unique<Var>(name_, value());
    copy->children_.reserve(children_.size());
    for (const auto& child : children_) copy->children_.push_back(child->deepCopy());
    return copy;
}

void Var::appendCopiesOf(const Var& source) {
    // Copied before appending: the source may be this variable or lie below it.
    std::vector<std::unique_ptr<Var>> copies;
    for (const auto& child : source.children_) copies.push_back(child->deepCopy());
    for (auto& copy : copies) children_.push_back(std::move(copy));
}

void Var::sortChildren(std::int32_t key, std::int32_t order) {
    const auto number = [key](const Var& v) { return key == 0 ? v.number() : textToInt(v.name_); };
    const bool compares = key == 0 || key == 1;
    std::vector<std::unique_ptr<Var>>& children = children_.reorder();
    for (std::size_t i = 1; i < children.size(); ++i) {
        std::unique_ptr<Var> moving = std::move(children[i]);
        const std::int32_t n = compares ? number(*moving) : 0;
        std::size_t j = i;
        while (j > 0) {
            if (compares) {
                const std::int32_t before = number(*children[j - 1]);
                const bool inOrder = order != 0 ? n >= before : before >= n;
                if (inOrder) break;
            }
            children[j] = std::move(children[j - 1]);
            --j;
        }
        children[j] = std::move(moving);
    }
}

void Var::applyOperation(std::string_view text, std::int32_t operation) {
    const bool caret = !text.empty() && text.front() == '^';
    const auto kind = static_cast<AssignOperation>(operation);
    if (kind == AssignOperation::Set) {
        setValue(caret ? text.substr(1) : text);
    } else if (kind == AssignOperation::Append) {
        setValue(combineText(value(), text, operation, caret, true));
    } else {
        applyNumber(textToInt(text), operation);
    }
}

void Var::applyNumber(std::int32_t op, std::int32_t operation) {
    // The same arithmetic as combineText, without spelling the current value out and back.
    if (isKnownOperation(operation))
        setInt(combineNumbers(number(), op, static_cast<AssignOperation>(operation)));
    else
        setInt(number());
}

// --- Stream records --------------------------------------------------------------------------------

namespace {

// What writeScrambledShortString keeps of a text: it stops at a NUL or a byte that scrambles to NUL.
std::size_t scrambledLength(const std::string& s) {
    std::size_t n = 0;
    while (n < s.size() && s[n] != '\0' && static_cast<std::uint8_t>(s[n]) != kScrambleMask) ++n;
    return n;
}

// A child record takes at least its two length bytes and its count.
constexpr std::int32_t kMinVarRecord = 6;

std::int32_t boundedCount(FileStream& stream, std::int32_t claimed, std::int32_t minRecord) {
    if (claimed <= 0) return 0;
    return std::min(claimed, stream.bytesLeft() / minRecord);
}

} // namespace

void writeVariable(FileStream& stream, const Var& var, bool scrambled) {
    if (scrambled) {
        stream.writeScrambledShortString(var.name());
        stream.writeScrambledShortString(var.value());
    } else {
        stream.writeShortString(var.name());
        stream.writeShortString(var.value());
    }
    stream.writeInt32(static_cast<std::int32_t>(var.children().size()));
    for (const auto& child : var.children()) writeVariable(stream, *child, scrambled);
}

void readVariable(FileStream& stream, Var& var) {
    std::string name = var.name();
    std::string value = var.value();
    stream.readScrambledShortString(name);
    stream.readScrambledShortString(value);
    var.setName(name);
    var.setValue(value);
    var.clearChildren();

    // Iterative, so a damaged or hostile record cannot exhaust the stack; every level consumes at
    // least one record's bytes, which bounds the work by the stream's size.
    struct Level {
        Var* parent; // none below the depth limit: records are read and dropped
        std::int32_t remaining;
        int depth;
    };
    std::vector<Level> levels;
    levels.push_back({&var, boundedCount(stream, stream.readInt32(), kMinVarRecord), 0});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.remaining <= 0 || stream.bytesLeft() < kMinVarRecord) {
            levels.pop_back();
            continue;
        }
        --level.remaining;
        const int depth = level.depth + 1;
        Var* const parent = level.parent;
        name.clear();
        value.clear();
        stream.readScrambledShortString(name);
        stream.readScrambledShortString(value);
        Var* child = nullptr;
        if (parent && depth <= kMaxVarReadDepth) child = &parent->appendChild(name, value);
        const std::int32_t count = boundedCount(stream, stream.readInt32(), kMinVarRecord);
        levels.push_back({child, count, depth});
    }
}

std::int32_t recordSize(const Var& var) {
    auto size = static_cast<std::int32_t>(scrambledLength(var.name()) + scrambledLength(var.value()) + 6);
    for (const auto& child : var.children()) size += recordSize(*child);
    return size;
}

void writeWideVariable(FileStream& stream, const VarUnicode& var) {
    stream.writeScrambledShortString(var.name);
    stream.writeWideString(var.value);
}

VarUnicode readWideVariable(FileStream& stream) {
    VarUnicode var;
    stream.readScrambledShortString(var.name);
    stream.readWideStringInto(var.value);
    var.name.resize(std::min(var.name.size(), kVarNameCapacity));
    var.value.resize(std::min(var.value.size(), kVarValueCapacity));
    return var;
}

std::int32_t wideRecordSize(const VarUnicode& var) {
    // Length byte and name, then the 4-byte unit count and two bytes per unit.
    return static_cast<std::int32_t>(1 + scrambledLength(var.name) + 4 + 2 * var.value.size());
}

} // namespace bramble

#pragma once
// Script variables: a named text value owning an ordered list of child variables, so that one
// variable can hold a list, a record or a tree. Numbers are kept as decimal text and converted on
// every use.
//
// Names and values are fixed-size fields in the content format (31 and 63 characters). A longer
// text is cut to the field's capacity, both when it is stored and when it is compared against a
// stored field, so a long key always finds the variable it created.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

class FileStream;
struct VarUnicode;
class Var;

// The structure stamp: it moves on whenever any variable list (a script's scope or a variable's
// children) gains, loses or reorders members, or a variable is renamed. A lookup remembered
// together with the stamp of its moment (resolve.h) is still right while the stamp is unchanged,
// and its variable still alive; values may change freely without moving it.
inline std::uint64_t gVarStructureStamp = 1;
inline std::uint64_t varStructureStamp() {
    return gVarStructureStamp;
}
inline void touchVarStructure() {
    ++gVarStructureStamp;
}

// An ordered list of owned variables. Members are reached read-only (a member's own value and
// children can still be changed through it); every change of the list itself goes through the
// list, which moves the structure stamp on.
class VarList {
public:
    using value_type = std::unique_ptr<Var>;
    using const_iterator = std::vector<value_type>::const_iterator;
    using iterator = const_iterator;

    VarList() = default;
    VarList(const VarList&) = delete;
    VarList& operator=(const VarList&) = delete;
    VarList(VarList&& other) noexcept;
    VarList& operator=(VarList&& other) noexcept;
    ~VarList();

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const value_type& operator[](std::size_t i) const { return items_[i]; }
    const value_type& front() const { return items_.front(); }
    const value_type& back() const { return items_.back(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

    void push_back(value_type var);
    void pop_back();
    void clear();
    const_iterator erase(const_iterator position);
    const_iterator insert(const_iterator position, value_type var);
    void reserve(std::size_t n) { items_.reserve(n); }
    // Destroys every member for which pred(const Var&) holds; returns how many went.
    template <class Pred>
    std::size_t eraseIf(Pred pred);
    // The members for reordering in place (sorting); the stamp moves on.
    std::vector<value_type>& reorder() {
        touchVarStructure();
        return items_;
    }

private:
    std::vector<value_type> items_;
};

inline constexpr std::size_t kVarNameCapacity = 31;
inline constexpr std::size_t kVarValueCapacity = 63;

// The first `capacity` characters of a text.
inline std::string_view cutText(std::string_view text, std::size_t capacity) {
    return text.substr(0, capacity);
}

// How a text is combined into a variable or register (32-bit integer in action data).
enum class AssignOperation : std::int32_t {
    Set = 0,
    Add = 1,
    Subtract = 2,
    Append = 3,
    Multiply = 4,
    Divide = 5,
    Percent = 6,
    MultipleTowardZero = 7,
    NextMultiple = 8,
    Remainder = 9,
};

// The text that results from combining `op` into `current` with `operation` (any 32-bit value).
// For set and append, `stripCaret` drops the first character of `op` (the "^" escape). An unknown
// operation gives intToText(textToInt(current)) for a variable and "0" for a register.
std::string combineText(std::string_view current, std::string_view op, std::int32_t operation,
                        bool stripCaret, bool forVariable);

class Var {
public:
    Var() = default;
    Var(std::string_view name, std::string_view value);
    // A variable reference that points here is cleared, so it never dangles.
    ~Var();
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;

    const std::string& name() const { return name_; }
    const std::string& value() const {
        if (textPending_) spellNumber();
        return value_;
    }
    // textToInt(value()), kept beside the text until the value changes.
    std::int32_t number() const { return numberState_ != NumberState::Unknown ? number_ : readNumber(); }
    // The value is exactly intToText(number()): it was set as a number and not changed since.
    bool spellsNumber() const { return numberState_ == NumberState::Spelled; }
    void setName(std::string_view name);
    void setValue(std::string_view value);
    // The value becomes intToText(n). The number is kept and the text is only written out when it
    // is read, so a counter changed many times between reads is spelled once.
    void setInt(std::int32_t n);

    const VarList& children() const { return children_; }
    // Appends a new child (cut to capacity) and returns it.
    Var& appendChild(std::string_view name, std::string_view value);
    void appendChild(std::unique_ptr<Var> child);
    // The first child with exactly this name, or none.
    Var* findChild(std::string_view name) const;
    // The first child with this name; a new child with value "0" is appended when there is none.
    Var& childOrCreate(std::string_view name);
    bool hasChild(std::string_view name) const { return findChild(name) != nullptr; }
    void removeChildNamed(std::string_view name);
    void removeChildWithValue(std::string_view value);
    void removeChildrenWithValue(std::string_view value);
    void removeFirstChild();
    void removeLastChild();
    // 0-based; nothing when out of range.
    void removeChildAt(std::int32_t index);
    void clearChildren();
    // Deep copies of all of `source`'s children after the existing ones (source may be this variable
    // or one of its descendants).
    void appendCopiesOf(const Var& source);
    // Stable insertion sort: key 0 by textToInt(value), key 1 by textToInt(name), order 0
    // descending, other orders ascending. Any other key reverses the list.
    void sortChildren(std::int32_t key, std::int32_t order);
    // Combines a resolved text into the value; for set and append a leading "^" of it is dropped.
    void applyOperation(std::string_view text, std::int32_t operation);
    // applyOperation(intToText(op), operation) for any operation but set and append, without the text.
    void applyNumber(std::int32_t op, std::int32_t operation);

    std::unique_ptr<Var> deepCopy() const;

private:
    enum class NumberState : std::uint8_t {
        Unknown, // number_ not read yet
        Read,    // number_ is textToInt(value)
        Spelled, // the value is intToText(number_) (so number_ is also textToInt(value))
    };

    std::int32_t readNumber() const;
    void spellNumber() const;

    std::string name_;
    // Not yet written while textPending_ (then the value is intToText(number_)).
    mutable std::string value_;
    VarList children_;
    mutable std::int32_t number_ = 0;
    mutable NumberState numberState_ = NumberState::Unknown;
    mutable bool textPending_ = false;
};

// --- VarList members that need the complete Var ----------------------------------------------------

inline VarList::VarList(VarList&& other) noexcept : items_(std::move(other.items_)) {
    touchVarStructure();
}

inline VarList& VarList::operator=(VarList&& other) noexcept {
    touchVarStructure();
    items_ = std::move(other.items_);
    return *this;
}

inline VarList::~VarList() {
    if (!items_.empty()) touchVarStructure();
}

inline void VarList::push_back(value_type var) {
    touchVarStructure();
    items_.push_back(std::move(var));
}

inline void VarList::pop_back() {
    touchVarStructure();
    items_.pop_back();
}

inline void VarList::clear() {
    touchVarStructure();
    items_.clear();
}

inline VarList::const_iterator VarList::erase(const_iterator position) {
    touchVarStructure();
    return items_.erase(position);
}

inline VarList::const_iterator VarList::insert(const_iterator position, value_type var) {
    touchVarStructure();
    return items_.insert(position, std::move(var));
}

template <class Pred>
std::size_t VarList::eraseIf(Pred pred) {
    touchVarStructure();
    return std::erase_if(items_, [&pred](const value_type& var) { return pred(*var); });
}

// A pointer to a variable that turns to none when the variable is destroyed, for actions that hold
// on to a variable while other actions run (a loop over children, a wait on a value).
class VarWatch {
public:
    explicit VarWatch(Var* var = nullptr);
    ~VarWatch();
    VarWatch(const VarWatch&) = delete;
    VarWatch& operator=(const VarWatch&) = delete;

    Var* get() const { return var_; }
    void set(Var* var) { var_ = var; }
    explicit operator bool() const { return var_ != nullptr; }

private:
    friend class Var;
    Var* var_;
};

// --- Stream records ------------------------------------------------------------------------------
// Variable record: name and value as short strings (scrambled in profile files, plain in the script
// state record), the child count, then the children's records.
void writeVariable(FileStream& stream, const Var& var, bool scrambled);
// Reads name and value into `var` (a stored length of 0 keeps the field), replaces its children by
// those read. Always reads the scrambled form. Damaged records stop at the end of the stream; trees
// nested deeper than kMaxVarReadDepth keep their deeper records out (they are read and dropped).
void readVariable(FileStream& stream, Var& var);
inline constexpr int kMaxVarReadDepth = 64;
// Bytes writeVariable(stream, var, true) produces.
std::int32_t recordSize(const Var& var);

// Wide variable record: the name as a scrambled short string, then the value as a wide string.
void writeWideVariable(FileStream& stream, const VarUnicode& var);
VarUnicode readWideVariable(FileStream& stream);
// Bytes writeWideVariable produces.
std::int32_t wideRecordSize(const VarUnicode& var);

} // namespace bramble

/*
 * Implements the variable actions: setting, adding, removing, copying and sorting variables,
 * adding, counting, testing and removing children, storing references to variables or children in
 * reference slots, and iterating over a variable's children. Each data class reads its fields in
 * its constructor, sets runsAtOnce_, and does its work in runAtOnce against the running script and
 * the other script; createAction only wraps the data in its matching action. Names go through
 * resolveVariable and multi-text paths through resolvePath, and most actions finish without change
 * when these do not resolve. Registration maps each content type number to its data class.
 */
#include "script/actions_variables.h"

#include "content/text.h"
#include "script/action_factory.h"
#include "script/registers.h"
#include "script/script.h"

#include <memory>

namespace bramble {

// --- Variables -----------------------------------------------------------------------------------

ActionDataSetVar::ActionDataSetVar(FileStream& stream)
    : target(readTextList(stream)), operation(readInt(stream)), source(readTextList(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataSetVar::createAction(Script* other) const {
    return std::make_shared<ActionSetVar>(*this, other);
}

ActionResult ActionDataSetVar::runAtOnce(Script& self, Script* other) const {
    // A single target text goes through name resolution with targetLookup; a longer list is a path
    // into children, resolved by resolvePath and changed in place.
    if (target.size() == 1) {
        // Arithmetic into a variable from a source that needs no texts (numbers and variables that
        // hold numbers, which both read as themselves however often they are resolved).
        const bool arithmetic = operation != static_cast<std::int32_t>(AssignOperation::Set) &&
                                operation != static_cast<std::int32_t>(AssignOperation::Append);
        std::int32_t op = 0;
        // Only when the source reads as a number and the target resolves is the number applied
        // directly; either failing falls through to the general assignment below, which reads the
        // source again.
        if (arithmetic && sourceNumber(source, &self, other, sourceLookup, op)) {
            if (Var* var = resolveVariable(target.front(), &self, other, targetLookup)) {
                // applyNumber receives the operation code itself, so the kind of arithmetic is
                // chosen inside Var.
                var->applyNumber(op, operation);
                return ActionResult::Finished;
            }
        }
        // The assignment resolves the source's value once more.
        assignWithOperation(target.front(), readOperand(source, &self, other, sourceLookup), operation, &self,
                            other, targetLookup);
    } else if (Var* var = resolvePath(target, &self, other, targetLookup)) {
        // A path target that does not resolve leaves the action without effect.
        var->applyOperation(readOperand(source, &self, other, sourceLookup), operation);
    }
    return ActionResult::Finished;
}

ActionDataAddVar::ActionDataAddVar(FileStream& stream) : name(readText(stream)), value(readText(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataAddVar::createAction(Script* other) const {
    return std::make_shared<ActionAddVar>(*this, other);
}

ActionResult ActionDataAddVar::runAtOnce(Script& self, Script* other) const {
    // Only the value is resolved; the name is used as written, and the new variable is added to
    // the running script.
    addVariable(std::make_unique<Var>(this->name, resolveValue(this->value, &self, other)), &self);
    return ActionResult::Finished;
}

ActionDataRemoveVar::ActionDataRemoveVar(FileStream& stream) : name(readText(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataRemoveVar::createAction(Script* other) const {
    return std::make_shared<ActionRemoveVar>(*this, other);
}

ActionResult ActionDataRemoveVar::runAtOnce(Script& self, Script* other) const {
    // The roles are exchanged: "%" and "&" look in the other script, "@" in the running one.
    Script* const o = other;
    // The variable is removed from the other script's scope, the same one "%" and "&" were looked
    // up in.
    if (Var* var = resolveVariable(this->name, o, &self)) removeVariable(var, o);
    return ActionResult::Finished;
}

ActionDataCopyVar::ActionDataCopyVar(FileStream& stream)
    : destination(readText(stream)), source(readTextList(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataCopyVar::createAction(Script* other) const {
    return std::make_shared<ActionCopyVar>(*this, other);
}

ActionResult ActionDataCopyVar::runAtOnce(Script& self, Script* other) const {
    Script* const o = other;
    Var* destinationVar = resolveVariable(this->destination, &self, o);
    Var* sourceVar = resolvePath(this->source, &self, o);
    // Both the single-text destination and the source path must resolve; otherwise nothing is
    // copied.
    if (destinationVar && sourceVar) destinationVar->appendCopiesOf(*sourceVar);
    return ActionResult::Finished;
}

ActionDataSortVar::ActionDataSortVar(FileStream& stream)
    : variable(readText(stream)), key(readInt(stream)), order(readInt(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataSortVar::createAction(Script* other) const {
    return std::make_shared<ActionSortVar>(*this, other);
}

ActionResult ActionDataSortVar::runAtOnce(Script& self, Script* other) const {
    // The key and order numbers go to sortChildren as read, without resolution.
    if (Var* var = resolveVariable(this->variable, &self, other)) var->sortChildren(this->key, this->order);
    return ActionResult::Finished;
}

// --- Children ------------------------------------------------------------------------------------

ActionDataAddSubVar::ActionDataAddSubVar(FileStream& stream)
    : parent(readTextList(stream)), pairs(readTextList(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataAddSubVar::createAction(Script* other) const {
    return std::make_shared<ActionAddSubVar>(*this, other);
}

ActionResult ActionDataAddSubVar::runAtOnce(Script& self, Script* other) const {
    const ActionDataAddSubVar& d = *this;
    Script* const o = other;
    Var* parentVar = resolvePath(d.parent, &self, o);
    if (!parentVar) return ActionResult::Finished;
    // Pairs are name then value; an odd trailing text has no value and is skipped, so five texts
    // give two children (texts 0 and 1, then 2 and 3).
    for (std::size_t i = 0; i + 1 < d.pairs.size(); i += 2) {
        // Copied: resolving the value may reuse the scratch slot the name was read into.
        const std::string name(resolveValue(d.pairs[i], &self, o));
        parentVar->appendChild(name, resolveValue(d.pairs[i + 1], &self, o));
    }
    return ActionResult::Finished;
}

ActionDataAddSubVarBuffer::ActionDataAddSubVarBuffer(FileStream& stream)
    : reference(readInt(stream)), parent(readTextList(stream)), name(readText(stream)),
      value(readText(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataAddSubVarBuffer::createAction(Script* other) const {
    return std::make_shared<ActionAddSubVarBuffer>(*this, other);
}

ActionResult ActionDataAddSubVarBuffer::runAtOnce(Script& self, Script* other) const {
    const ActionDataAddSubVarBuffer& d = *this;
    Script* const o = other;
    Var* parentVar = resolvePath(d.parent, &self, o);
    if (!parentVar) return ActionResult::Finished;
    // The name is copied before the value is resolved, for the same reason as in add-sub-var: the
    // value's resolution may overwrite what the name's view points at.
    const std::string childName(resolveValue(d.name, &self, o));
    // The new child's address is stored in the reference slot numbered by the first field.
    setReference(d.reference, &parentVar->appendChild(childName, resolveValue(d.value, &self, o)));
    return ActionResult::Finished;
}

ActionDataRemoveSubVar::ActionDataRemoveSubVar(FileStream& stream)
    : parent(readTextList(stream)), kind(readInt(stream)), text(readText(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataRemoveSubVar::createAction(Script* other) const {
    return std::make_shared<ActionRemoveSubVar>(*this, other);
}

ActionResult ActionDataRemoveSubVar::runAtOnce(Script& self, Script* other) const {
    const ActionDataRemoveSubVar& d = *this;
    Script* const o = other;
    Var* parentVar = resolvePath(d.parent, &self, o);
    if (!parentVar) return ActionResult::Finished;
    // The text is resolved for every kind, though kinds 2, 5 and 6 do not use it; kind 1 reads it
    // as a child index.
    const std::string_view x = resolveValue(d.text, &self, o);
    switch (d.kind) {
    case 0:
        parentVar->removeChildNamed(x);
        break;
    case 1:
        parentVar->removeChildAt(textToInt(x));
        break;
    case 2:
        parentVar->clearChildren();
        break;
    case 3:
        parentVar->removeChildWithValue(x);
        break;
    case 4:
        parentVar->removeChildrenWithValue(x);
        break;
    case 5:
        parentVar->removeFirstChild();
        break;
    case 6:
        parentVar->removeLastChild();
        break;
    default:
        break;
    }
    return ActionResult::Finished;
}

ActionDataGetSubVarCount::ActionDataGetSubVarCount(FileStream& stream)
    : valueRegister(readInt(stream)), parent(readTextList(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataGetSubVarCount::createAction(Script* other) const {
    return std::make_shared<ActionGetSubVarCount>(*this, other);
}

ActionResult ActionDataGetSubVarCount::runAtOnce(Script& self, Script* other) const {
    // A missing parent leaves the register as it was; otherwise it gets the child count as text.
    if (const Var* parentVar = resolvePath(this->parent, &self, other))
        setValueRegister(this->valueRegister,
                         intToText(static_cast<std::int32_t>(parentVar->children().size())));
    return ActionResult::Finished;
}

ActionDataExistSubVar::ActionDataExistSubVar(FileStream& stream)
    : valueRegister(readInt(stream)), parent(readTextList(stream)), name(readText(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataExistSubVar::createAction(Script* other) const {
    return std::make_shared<ActionExistSubVar>(*this, other);
}

ActionResult ActionDataExistSubVar::runAtOnce(Script& self, Script* other) const {
    Script* const o = other;
    const Var* parentVar = resolvePath(this->parent, &self, o);
    // Unlike the count, this always writes the register: a missing parent gives "0".
    const bool exists = parentVar && parentVar->hasChild(resolveValue(this->name, &self, o));
    setValueRegister(this->valueRegister, exists ? "1" : "0");
    return ActionResult::Finished;
}

// --- References ----------------------------------------------------------------------------------

ActionDataGetVar::ActionDataGetVar(FileStream& stream)
    : reference(readInt(stream)), variable(readTextList(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataGetVar::createAction(Script* other) const {
    return std::make_shared<ActionGetVar>(*this, other);
}

ActionResult ActionDataGetVar::runAtOnce(Script& self, Script* other) const {
    // An unresolved path stores null in the slot rather than leaving the old reference.
    setReference(this->reference, resolvePath(this->variable, &self, other));
    return ActionResult::Finished;
}

ActionDataGetVarName::ActionDataGetVarName(FileStream& stream)
    : target(readTextList(stream)), variable(readTextList(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataGetVarName::createAction(Script* other) const {
    return std::make_shared<ActionGetVarName>(*this, other);
}

ActionResult ActionDataGetVarName::runAtOnce(Script& self, Script* other) const {
    const ActionDataGetVarName& d = *this;
    Script* const o = other;
    const Var* var = resolvePath(d.variable, &self, o);
    // A missing source variable leaves the target untouched.
    if (!var) return ActionResult::Finished;
    if (d.target.size() == 1) {
        // The name goes through value resolution like any assigned text.
        assignText(d.target.front(), var->name(), &self, o);
    } else if (Var* targetVar = resolvePath(d.target, &self, o)) {
        // A path target receives the raw name, without the value resolution of the single-text
        // case.
        targetVar->setValue(var->name());
    }
    return ActionResult::Finished;
}

ActionDataGetVarObject::ActionDataGetVarObject(FileStream& stream)
    : reference(readInt(stream)), object(readTextList(stream)), variable(readText(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataGetVarObject::createAction(Script* other) const {
    return std::make_shared<ActionGetVarObject>(*this, other);
}

ActionResult ActionDataGetVarObject::runAtOnce(Script& self, Script* other) const {
    // "%" and "@" both mean the object's own variables.
    if (Script* objectScript = findObject(textToInt(readOperand(this->object, &self, other))))
        setReference(this->reference, resolveVariable(this->variable, objectScript, objectScript));
    return ActionResult::Finished;
}

ActionDataGetSubVar::ActionDataGetSubVar(FileStream& stream)
    : reference(readInt(stream)), kind(readInt(stream)), parent(readTextList(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataGetSubVar::createAction(Script* other) const {
    return std::make_shared<ActionGetSubVar>(*this, other);
}

ActionResult ActionDataGetSubVar::runAtOnce(Script& self, Script* other) const {
    const ActionDataGetSubVar& d = *this;
    const Var* parentVar = resolvePath(d.parent, &self, other);
    // Kinds outside 0 to 3 leave the reference unchanged; a parent with no children stores null.
    if (!parentVar || d.kind < 0 || d.kind > 3) return ActionResult::Finished;
    const VarList& children = parentVar->children();
    Var* chosen = nullptr;
    if (!children.empty()) {
        switch (d.kind) {
        case 0:
        case 1: {
            // The first of equal smallest numbers.
            const auto number = [&d](const Var& v) { return textToInt(d.kind == 0 ? v.value() : v.name()); };
            chosen = children.front().get();
            std::int32_t smallest = number(*chosen);
            for (const auto& child : children) {
                const std::int32_t n = number(*child);
                if (n < smallest) {
                    smallest = n;
                    chosen = child.get();
                }
            }
            break;
        }
        case 2:
            chosen = children.front().get();
            break;
        default:
            // Kind 3 takes the last child.
            chosen = children.back().get();
            break;
        }
    }
    setReference(d.reference, chosen);
    return ActionResult::Finished;
}

ActionDataGetSubVarAt::ActionDataGetSubVarAt(FileStream& stream)
    : reference(readInt(stream)), parent(readTextList(stream)), position(readTextList(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataGetSubVarAt::createAction(Script* other) const {
    return std::make_shared<ActionGetSubVarAt>(*this, other);
}

ActionResult ActionDataGetSubVarAt::runAtOnce(Script& self, Script* other) const {
    Script* const o = other;
    const Var* parentVar = resolvePath(this->parent, &self, o);
    if (!parentVar) return ActionResult::Finished;
    const std::int32_t i = textToInt(readOperand(this->position, &self, o));
    const VarList& children = parentVar->children();
    // Positions are zero-based; with three children a position of 3 or -1 leaves the reference
    // unchanged.
    if (i >= 0 && static_cast<std::size_t>(i) < children.size())
        setReference(this->reference, children[static_cast<std::size_t>(i)].get());
    return ActionResult::Finished;
}

ActionDataForeachSubVar::ActionDataForeachSubVar(FileStream& stream)
    : reference(readInt(stream)), parent(readTextList(stream)), body(readActionList(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataForeachSubVar::createAction(Script* other) const {
    return std::make_shared<ActionForeachSubVar>(*this, other);
}

ActionResult ActionDataForeachSubVar::runAtOnce(Script& self, Script* other) const {
    const ActionDataForeachSubVar& d = *this;
    // Watched: the body may remove the parent, its children or the running script.
    const VarWatch parentVar(resolvePath(d.parent, &self, other));
    // An unresolved parent finishes at once without touching the reference slot.
    if (!parentVar) return ActionResult::Finished;
    const SharedCallLevel shared;
    const ScriptRef alive(&self);
    const ScriptRef otherRef(other);
    std::size_t i = 0;
    // The child list is looked up anew each pass because the body may have replaced or resized it.
    while (parentVar && i < parentVar.get()->children().size()) {
        const VarList* children = &parentVar.get()->children();
        const VarWatch child((*children)[i].get());
        // Each pass points the reference slot at the current child before the body runs.
        setReference(d.reference, child.get());
        const ActionResult result = runList(self, d.body, otherRef.get());
        // A return from the body ends the loop, yet this action still reports Finished; the loop
        // also stops once the running script or the parent is gone.
        if (result == ActionResult::Return || !alive || !parentVar) break;
        children = &parentVar.get()->children();
        if (!child) continue; // the child went: the one now at its place comes next
        // Find the child again: the body may have removed or added children before it.
        if (i >= children->size() || (*children)[i].get() != child.get())
            for (i = 0; i < children->size() && (*children)[i].get() != child.get(); ++i) {
            }
        // Example: children A, B, C with B at 1, and the body inserts X at the front; B is found
        // again at 2 and the loop goes on at 3 with C. A child still alive but no longer in the
        // list leaves i at the size, which ends the loop.
        ++i;
    }
    return ActionResult::Finished;
}

// --- Registration --------------------------------------------------------------------------------

void registerVariableActions(ActionFactory& factory) {
    // Ties each content action type number to the data class that reads it.
    factory.add<ActionDataGetVar>(3);
    factory.add<ActionDataForeachSubVar>(8);
    factory.add<ActionDataRemoveSubVar>(16);
    factory.add<ActionDataAddVar>(31);
    factory.add<ActionDataSetVar>(32);
    factory.add<ActionDataGenUnique>(58);
    factory.add<ActionDataGetSubVar>(65);
    factory.add<ActionDataGetSubVarCount>(66);
    factory.add<ActionDataGetSubVarAt>(70);
    factory.add<ActionDataAddSubVar>(73);
    factory.add<ActionDataRemoveVar>(84);
    factory.add<ActionDataCopyVar>(101);
    factory.add<ActionDataSortVar>(102);
    factory.add<ActionDataRandom>(109);
    factory.add<ActionDataRandomEnum>(118);
    factory.add<ActionDataRandomSubVar>(119);
    factory.add<ActionDataAddSubVarBuffer>(120);
    factory.add<ActionDataMath>(121);
    factory.add<ActionDataGetVarObject>(122);
    factory.add<ActionDataGetVarName>(123);
    factory.add<ActionDataExistSubVar>(129);
    factory.add<ActionDataConvert>(135);
    factory.add<ActionDataVarUnicode>(138);
}

} // namespace bramble

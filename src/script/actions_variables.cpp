#include "script/actions_variables.h"

#include "content/text.h"
#include "script/action_factory.h"
#include "script/registers.h"
#include "script/script.h"

#include <memory>

namespace bramble {

// --- Variables -----------------------------------------------------------------------------------

ActionDataSetVar::ActionDataSetVar(FileStream& stream)
    : target(readTextList(stream)), operation(readInt(stream)), source(readTextList(stream)) {}

ActionPtr ActionDataSetVar::createAction(Script* other) const {
    return std::make_shared<ActionSetVar>(*this, other);
}

ActionResult ActionSetVar::run(Script& self) {
    const ActionDataSetVar& d = data();
    Script* const o = other();
    if (d.target.size() == 1) {
        // The assignment resolves the source's value once more.
        assignWithOperation(d.target.front(), readOperand(d.source, &self, o), d.operation, &self, o);
    } else if (Var* target = resolvePath(d.target, &self, o)) {
        target->applyOperation(readOperand(d.source, &self, o), d.operation);
    }
    return ActionResult::Finished;
}

ActionDataAddVar::ActionDataAddVar(FileStream& stream) : name(readText(stream)), value(readText(stream)) {}

ActionPtr ActionDataAddVar::createAction(Script* other) const {
    return std::make_shared<ActionAddVar>(*this, other);
}

ActionResult ActionAddVar::run(Script& self) {
    addVariable(std::make_unique<Var>(data().name, resolveValue(data().value, &self, other())), &self);
    return ActionResult::Finished;
}

ActionDataRemoveVar::ActionDataRemoveVar(FileStream& stream) : name(readText(stream)) {}

ActionPtr ActionDataRemoveVar::createAction(Script* other) const {
    return std::make_shared<ActionRemoveVar>(*this, other);
}

ActionResult ActionRemoveVar::run(Script& self) {
    // The roles are exchanged: "%" and "&" look in the other script, "@" in the running one.
    Script* const o = other();
    if (Var* var = resolveVariable(data().name, o, &self)) removeVariable(var, o);
    return ActionResult::Finished;
}

ActionDataCopyVar::ActionDataCopyVar(FileStream& stream)
    : destination(readText(stream)), source(readTextList(stream)) {}

ActionPtr ActionDataCopyVar::createAction(Script* other) const {
    return std::make_shared<ActionCopyVar>(*this, other);
}

ActionResult ActionCopyVar::run(Script& self) {
    Script* const o = other();
    Var* destination = resolveVariable(data().destination, &self, o);
    Var* source = resolvePath(data().source, &self, o);
    if (destination && source) destination->appendCopiesOf(*source);
    return ActionResult::Finished;
}

ActionDataSortVar::ActionDataSortVar(FileStream& stream)
    : variable(readText(stream)), key(readInt(stream)), order(readInt(stream)) {}

ActionPtr ActionDataSortVar::createAction(Script* other) const {
    return std::make_shared<ActionSortVar>(*this, other);
}

ActionResult ActionSortVar::run(Script& self) {
    if (Var* var = resolveVariable(data().variable, &self, other()))
        var->sortChildren(data().key, data().order);
    return ActionResult::Finished;
}

// --- Children ------------------------------------------------------------------------------------

ActionDataAddSubVar::ActionDataAddSubVar(FileStream& stream)
    : parent(readTextList(stream)), pairs(readTextList(stream)) {}

ActionPtr ActionDataAddSubVar::createAction(Script* other) const {
    return std::make_shared<ActionAddSubVar>(*this, other);
}

ActionResult ActionAddSubVar::run(Script& self) {
    const ActionDataAddSubVar& d = data();
    Script* const o = other();
    Var* parent = resolvePath(d.parent, &self, o);
    if (!parent) return ActionResult::Finished;
    for (std::size_t i = 0; i + 1 < d.pairs.size(); i += 2) {
        // Copied: resolving the value may reuse the scratch slot the name was read into.
        const std::string name(resolveValue(d.pairs[i], &self, o));
        parent->appendChild(name, resolveValue(d.pairs[i + 1], &self, o));
    }
    return ActionResult::Finished;
}

ActionDataAddSubVarBuffer::ActionDataAddSubVarBuffer(FileStream& stream)
    : reference(readInt(stream)), parent(readTextList(stream)), name(readText(stream)),
      value(readText(stream)) {}

ActionPtr ActionDataAddSubVarBuffer::createAction(Script* other) const {
    return std::make_shared<ActionAddSubVarBuffer>(*this, other);
}

ActionResult ActionAddSubVarBuffer::run(Script& self) {
    const ActionDataAddSubVarBuffer& d = data();
    Script* const o = other();
    Var* parent = resolvePath(d.parent, &self, o);
    if (!parent) return ActionResult::Finished;
    const std::string name(resolveValue(d.name, &self, o));
    setReference(d.reference, &parent->appendChild(name, resolveValue(d.value, &self, o)));
    return ActionResult::Finished;
}

ActionDataRemoveSubVar::ActionDataRemoveSubVar(FileStream& stream)
    : parent(readTextList(stream)), kind(readInt(stream)), text(readText(stream)) {}

ActionPtr ActionDataRemoveSubVar::createAction(Script* other) const {
    return std::make_shared<ActionRemoveSubVar>(*this, other);
}

ActionResult ActionRemoveSubVar::run(Script& self) {
    const ActionDataRemoveSubVar& d = data();
    Script* const o = other();
    Var* parent = resolvePath(d.parent, &self, o);
    if (!parent) return ActionResult::Finished;
    const std::string_view x = resolveValue(d.text, &self, o);
    switch (d.kind) {
    case 0:
        parent->removeChildNamed(x);
        break;
    case 1:
        parent->removeChildAt(textToInt(x));
        break;
    case 2:
        parent->clearChildren();
        break;
    case 3:
        parent->removeChildWithValue(x);
        break;
    case 4:
        parent->removeChildrenWithValue(x);
        break;
    case 5:
        parent->removeFirstChild();
        break;
    case 6:
        parent->removeLastChild();
        break;
    default:
        break;
    }
    return ActionResult::Finished;
}

ActionDataGetSubVarCount::ActionDataGetSubVarCount(FileStream& stream)
    : valueRegister(readInt(stream)), parent(readTextList(stream)) {}

ActionPtr ActionDataGetSubVarCount::createAction(Script* other) const {
    return std::make_shared<ActionGetSubVarCount>(*this, other);
}

ActionResult ActionGetSubVarCount::run(Script& self) {
    if (const Var* parent = resolvePath(data().parent, &self, other()))
        setValueRegister(data().valueRegister,
                         intToText(static_cast<std::int32_t>(parent->children().size())));
    return ActionResult::Finished;
}

ActionDataExistSubVar::ActionDataExistSubVar(FileStream& stream)
    : valueRegister(readInt(stream)), parent(readTextList(stream)), name(readText(stream)) {}

ActionPtr ActionDataExistSubVar::createAction(Script* other) const {
    return std::make_shared<ActionExistSubVar>(*this, other);
}

ActionResult ActionExistSubVar::run(Script& self) {
    Script* const o = other();
    const Var* parent = resolvePath(data().parent, &self, o);
    const bool exists = parent && parent->hasChild(resolveValue(data().name, &self, o));
    setValueRegister(data().valueRegister, exists ? "1" : "0");
    return ActionResult::Finished;
}

// --- References ----------------------------------------------------------------------------------

ActionDataGetVar::ActionDataGetVar(FileStream& stream)
    : reference(readInt(stream)), variable(readTextList(stream)) {}

ActionPtr ActionDataGetVar::createAction(Script* other) const {
    return std::make_shared<ActionGetVar>(*this, other);
}

ActionResult ActionGetVar::run(Script& self) {
    setReference(data().reference, resolvePath(data().variable, &self, other()));
    return ActionResult::Finished;
}

ActionDataGetVarName::ActionDataGetVarName(FileStream& stream)
    : target(readTextList(stream)), variable(readTextList(stream)) {}

ActionPtr ActionDataGetVarName::createAction(Script* other) const {
    return std::make_shared<ActionGetVarName>(*this, other);
}

ActionResult ActionGetVarName::run(Script& self) {
    const ActionDataGetVarName& d = data();
    Script* const o = other();
    const Var* var = resolvePath(d.variable, &self, o);
    if (!var) return ActionResult::Finished;
    if (d.target.size() == 1) {
        // The name goes through value resolution like any assigned text.
        assignText(d.target.front(), var->name(), &self, o);
    } else if (Var* target = resolvePath(d.target, &self, o)) {
        target->setValue(var->name());
    }
    return ActionResult::Finished;
}

ActionDataGetVarObject::ActionDataGetVarObject(FileStream& stream)
    : reference(readInt(stream)), object(readTextList(stream)), variable(readText(stream)) {}

ActionPtr ActionDataGetVarObject::createAction(Script* other) const {
    return std::make_shared<ActionGetVarObject>(*this, other);
}

ActionResult ActionGetVarObject::run(Script& self) {
    // "%" and "@" both mean the object's own variables.
    if (Script* object = findObject(textToInt(readOperand(data().object, &self, other()))))
        setReference(data().reference, resolveVariable(data().variable, object, object));
    return ActionResult::Finished;
}

ActionDataGetSubVar::ActionDataGetSubVar(FileStream& stream)
    : reference(readInt(stream)), kind(readInt(stream)), parent(readTextList(stream)) {}

ActionPtr ActionDataGetSubVar::createAction(Script* other) const {
    return std::make_shared<ActionGetSubVar>(*this, other);
}

ActionResult ActionGetSubVar::run(Script& self) {
    const ActionDataGetSubVar& d = data();
    const Var* parent = resolvePath(d.parent, &self, other());
    if (!parent || d.kind < 0 || d.kind > 3) return ActionResult::Finished;
    const VarList& children = parent->children();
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
            chosen = children.back().get();
            break;
        }
    }
    setReference(d.reference, chosen);
    return ActionResult::Finished;
}

ActionDataGetSubVarAt::ActionDataGetSubVarAt(FileStream& stream)
    : reference(readInt(stream)), parent(readTextList(stream)), position(readTextList(stream)) {}

ActionPtr ActionDataGetSubVarAt::createAction(Script* other) const {
    return std::make_shared<ActionGetSubVarAt>(*this, other);
}

ActionResult ActionGetSubVarAt::run(Script& self) {
    Script* const o = other();
    const Var* parent = resolvePath(data().parent, &self, o);
    if (!parent) return ActionResult::Finished;
    const std::int32_t i = textToInt(readOperand(data().position, &self, o));
    const VarList& children = parent->children();
    if (i >= 0 && static_cast<std::size_t>(i) < children.size())
        setReference(data().reference, children[static_cast<std::size_t>(i)].get());
    return ActionResult::Finished;
}

ActionDataForeachSubVar::ActionDataForeachSubVar(FileStream& stream)
    : reference(readInt(stream)), parent(readTextList(stream)), body(readActionList(stream)) {}

ActionPtr ActionDataForeachSubVar::createAction(Script* other) const {
    return std::make_shared<ActionForeachSubVar>(*this, other);
}

ActionResult ActionForeachSubVar::run(Script& self) {
    const ActionDataForeachSubVar& d = data();
    // Watched: the body may remove the parent, its children or the running script.
    const VarWatch parent(resolvePath(d.parent, &self, other()));
    if (!parent) return ActionResult::Finished;
    const SharedCallLevel shared;
    const ScriptRef alive(&self);
    std::size_t i = 0;
    while (parent && i < parent.get()->children().size()) {
        const VarList* children = &parent.get()->children();
        const VarWatch child((*children)[i].get());
        setReference(d.reference, child.get());
        const ActionResult result = runList(self, d.body, other());
        if (result == ActionResult::Return || !alive || !parent) break;
        children = &parent.get()->children();
        if (!child) continue; // the child went: the one now at its place comes next
        // Find the child again: the body may have removed or added children before it.
        if (i >= children->size() || (*children)[i].get() != child.get())
            for (i = 0; i < children->size() && (*children)[i].get() != child.get(); ++i) {
            }
        ++i;
    }
    return ActionResult::Finished;
}

// --- Registration --------------------------------------------------------------------------------

void registerVariableActions(ActionFactory& factory) {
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

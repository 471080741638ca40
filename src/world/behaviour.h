#pragma once
// The shape every per-frame object behaviour shares. Its first run resolves the object (by
// default with the running script as both self and other), lets the member start, and joins the
// object's update list. From then on the object's update steps it every frame until it is
// cancelled (remove-update by its type index, a clear, or the object's destruction). A member
// whose start fails finishes without joining.

#include "script/action.h"
#include "world/level.h"
#include "world/object.h"

namespace bramble {

template <class Definition>
class ObjectBehaviour : public ActionOf<Definition> {
public:
    ObjectBehaviour(const Definition& definition, Script* other, std::int32_t tag)
        : ActionOf<Definition>(definition, other) {
        this->typeTag = tag;
    }

    ActionResult run(Script& self) override {
        Object* o =
            resolveCurrentObject(this->data().object, self, resolvesWithOther() ? this->other() : &self);
        if (!o) return ActionResult::Finished;
        object_ = ScriptRef(o);
        if (!start(self, *o)) return ActionResult::Finished;
        return this->detachToUpdateList(*o);
    }

    void update() final {
        if (Object* o = object()) step(*o);
    }

    // The object, or none once it has gone.
    Object* object() const { return static_cast<Object*>(object_.get()); }

protected:
    // The member's own start; false finishes the action.
    virtual bool start(Script& /*self*/, Object& /*object*/) { return true; }
    virtual void step(Object& object) = 0;
    // Whether the object reference is resolved with the action's other script instead of self.
    virtual bool resolvesWithOther() const { return false; }

private:
    ScriptRef object_;
};

} // namespace bramble

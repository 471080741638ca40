/*
 * Reads the cursor action's kind and argument and, when run, changes the cursor and mouse
 * singletons or writes their switches back into a variable, then finishes at once. A definition of
 * kind 0 also asks the data manager for its cursor while it is read.
 */
#include "platform/actions_cursor.h"

#include "app/engine.h"
#include "content/data.h"
#include "content/text.h"
#include "platform/cursor.h"
#include "platform/input.h"
#include "script/action_factory.h"
#include "script/resolve.h"
#include "script/script.h"

namespace bramble {

namespace {

// Values match the kind numbers read from the stream.
enum class CursorKind : std::int32_t {
    Definition = 0,
    NormalView = 1,
    Enable = 2,
    CentreMouse = 3,
    Confine = 4,
    ReadEnabled = 5,
    ReadConfined = 6,
    SystemMode = 7,
    ForceSystemCursor = 8,
};

class ActionDataSetCursor : public ActionData {
public:
    // Asking the data manager for the cursor here loads it as the script is read.
    explicit ActionDataSetCursor(FileStream& stream)
        : kind(readInt(stream)), arguments(readTextList(stream)) {
        // The definition's views are read with the script, not in the middle of a frame.
        if (kind == static_cast<std::int32_t>(CursorKind::Definition) && !arguments.empty() &&
            singletons().data)
            data().cursor(textToInt(arguments[0]));
    }
    ActionPtr createAction(Script* other) const override;
    std::int32_t kind;
    TextList arguments;
};

// Finishes at once. Kinds 0 and 1 take their argument as written; the others resolve it.
class ActionSetCursor : public ActionOf<ActionDataSetCursor> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        const TextList& a = data().arguments;
        // With no argument nothing happens, even for kind 3, which never reads one.
        if (a.empty()) return ActionResult::Finished;
        const Singletons& s = singletons();
        const auto value = [&] { return resolveValue(a[0], &self, other()); };
        // Only the exact text "true" counts; SystemMode also accepts "1".
        const auto isTrue = [&] { return value() == "true"; };
        // Writes "true" or "false" into the variable that the argument names.
        const auto write = [&](bool flag) { assignText(a[0], flag ? "true" : "false", &self, other()); };
        switch (static_cast<CursorKind>(data().kind)) {
        case CursorKind::Definition:
            // The argument is read as a number without resolving, so variable names are not looked
            // up for these kinds.
            if (s.cursor) s.cursor->setDefinition(textToInt(a[0]));
            break;
        case CursorKind::NormalView:
            if (s.cursor) s.cursor->normalView = textToInt(a[0]);
            break;
        case CursorKind::Enable:
            if (s.cursor) s.cursor->enabled = isTrue();
            break;
        case CursorKind::CentreMouse:
            if (s.input) s.input->centreMouse();
            break;
        case CursorKind::Confine:
            if (s.input) s.input->confined = isTrue();
            break;
        case CursorKind::ReadEnabled:
            if (s.cursor) write(s.cursor->enabled);
            break;
        case CursorKind::ReadConfined:
            if (s.input) write(s.input->confined);
            break;
        case CursorKind::SystemMode:
            if (s.cursor) {
                const std::string_view v = value();
                // Turning the system mode off leaves the input's cursor state as it is.
                s.cursor->systemMode = v == "true" || v == "1";
                // The input brings the system cursor back only from the engine cursor's state.
                if (s.cursor->systemMode && s.input) s.input->markEngineCursorShown();
            }
            break;
        case CursorKind::ForceSystemCursor:
            if (s.input) s.input->forceSystemCursor = isTrue();
            break;
        }
        // A kind with no case does nothing and still finishes.
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataSetCursor::createAction(Script* other) const {
    return std::make_shared<ActionSetCursor>(*this, other);
}

} // namespace

void registerCursorActions(ActionFactory& factory) {
    factory.add<ActionDataSetCursor>(57);
}

} // namespace bramble

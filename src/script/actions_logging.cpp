/*
 * Registers the set-log action and five watch types with the action factory. Set-log resolves its
 * first text against the running script and, by its kind, either picks the console's font from the
 * data's font table by index (kind 0) or switches the console on only when the text is exactly
 * "true" (kind 1). The watch types only consume their fields from the stream and create a bare
 * Action.
 */
#include "script/actions_logging.h"

#include "app/console.h"
#include "app/engine.h"
#include "content/data.h"
#include "content/text.h"
#include "platform/font.h"
#include "script/action_factory.h"
#include "script/resolve.h"
#include "script/script.h"

#include <tuple>

namespace bramble {

namespace {

class ActionDataSetLog : public ActionData {
public:
    // Members are initialized in declaration order, so the stream yields kind before texts because
    // kind is declared first; reordering the declarations would change what is read.
    explicit ActionDataSetLog(FileStream& stream) : kind(readInt(stream)), texts(readTextList(stream)) {}
    ActionPtr createAction(Script* other) const override;
    std::int32_t kind;
    TextList texts;
};

class ActionSetLog : public ActionOf<ActionDataSetLog> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        Singletons& s = singletons();
        // An empty text list or no console leaves everything as it was; kinds other than 0 and 1
        // also do nothing.
        if (data().texts.empty() || !s.console) return ActionResult::Finished;
        const std::string_view t = resolveValue(data().texts[0], &self, &self);
        if (data().kind == 0) {
            if (!s.data) return ActionResult::Finished;
            chooseFont(*s.console, *s.data, textToInt(t));
        } else if (data().kind == 1) {
            s.console->setEnabled(t == "true");
        }
        return ActionResult::Finished;
    }

private:
    // The console holds one use of its font: choosing another gives the old one's use back.
    static void chooseFont(Console& console, Data& manager, std::int32_t index) {
        // Any index outside the font table, negative or too large, chooses no font, so the console
        // ends up with none.
        const bool inTable = index >= 0 && static_cast<std::size_t>(index) < manager.fonts.size();
        const Font* chosen = inTable ? manager.fonts[static_cast<std::size_t>(index)].get() : nullptr;
        // Choosing the font already held returns early, so no use is given back for a font that
        // stays.
        if (chosen == console.font()) return;
        for (const auto& font : manager.fonts)
            if (font && font.get() == console.font()) --font->useCount;
        console.setFont(chosen ? manager.font(index) : nullptr);
    }
};

ActionPtr ActionDataSetLog::createAction(Script* other) const {
    return std::make_shared<ActionSetLog>(*this, other);
}

// The watch types: fields read, nothing done.
template <class... Fields>
class ActionDataWatch : public ActionData {
public:
    // The braced initializer reads the fields strictly left to right, so the stream is consumed in
    // the order of the template arguments.
    explicit ActionDataWatch(FileStream& stream) : fields{Fields::read(stream)...} {}
    ActionPtr createAction(Script* /*other*/) const override { return std::make_shared<Action>(); }
    std::tuple<typename Fields::Type...> fields;
};

struct IntField {
    using Type = std::int32_t;
    static Type read(FileStream& stream) { return readInt(stream); }
};
struct TextField {
    using Type = std::string;
    static Type read(FileStream& stream) { return readText(stream); }
};
struct FlagField {
    using Type = bool;
    static Type read(FileStream& stream) { return readFlag(stream); }
};

} // namespace

void registerLoggingActions(ActionFactory& factory) {
    factory.add<ActionDataSetLog>(78);
    factory.add<ActionDataWatch<IntField, IntField, IntField>>(30);  // kind, x, y
    factory.add<ActionDataWatch<TextField, IntField, IntField>>(36); // object, x, y
    factory.add<ActionDataWatch<TextField, FlagField, IntField, IntField, TextField>>(
        95);                                                // variable, children, x, y, format
    // Types 10 and 56 share the same two-text layout.
    factory.add<ActionDataWatch<TextField, TextField>>(10); // first, second
    factory.add<ActionDataWatch<TextField, TextField>>(56);
}

} // namespace bramble

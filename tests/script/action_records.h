#pragma once
// Action records written field by field as content stores them, read back through a factory that
// has the engine's flow-control and variable actions plus a label action (index 30) that logs its
// text to test::streamLog(); and a fixture with the scripts those actions address.

#include "app/engine.h"
#include "app/game.h"
#include "script/actions_flow.h"
#include "script/actions_variables.h"
#include "script/resolve.h"
#include "script_support.h"

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace bramble::test {

// Type indices of the two families.
enum ActionIndex : std::int32_t {
    kGetVar = 3,
    kWait = 5,
    kExecute = 6,
    kForeachSubVar = 8,
    kRemoveSubVar = 16,
    kLabel = 30,
    kAddVar = 31,
    kSetVar = 32,
    kIfVar = 33,
    kReturn = 42,
    kClear = 48,
    kGenUnique = 58,
    kWaitVar = 61,
    kGetSubVar = 65,
    kGetSubVarCount = 66,
    kGetSubVarAt = 70,
    kAddSubVar = 73,
    kRemoveVar = 84,
    kWaitFrame = 96,
    kCopyVar = 101,
    kSortVar = 102,
    kRandom = 109,
    kExecuteSwitch = 116,
    kRandomEnum = 118,
    kRandomSubVar = 119,
    kAddSubVarBuffer = 120,
    kMath = 121,
    kGetVarObject = 122,
    kGetVarName = 123,
    kFor = 124,
    kExecuteWait = 125,
    kIfVars = 126,
    kExistSubVar = 129,
    kConvert = 135,
    kVarUnicode = 138,
    kExecuteList = 144,
};

using Log = std::vector<std::string>;

class Record {
public:
    explicit Record(std::int32_t index) { bytes.i32(index); }
    Record& text(std::string_view s) {
        str(bytes, s);
        return *this;
    }
    // A path or a list of texts: the count, then the texts.
    Record& texts(std::initializer_list<std::string_view> parts) {
        bytes.i32(static_cast<std::int32_t>(parts.size()));
        for (std::string_view part : parts) str(bytes, part);
        return *this;
    }
    Record& integer(std::int32_t v) {
        bytes.i32(v);
        return *this;
    }
    Record& flag(bool v) {
        bytes.u8(v ? 1 : 0);
        return *this;
    }
    Record& actions(std::initializer_list<Record> records) {
        bytes.i32(static_cast<std::int32_t>(records.size()));
        for (const Record& r : records)
            bytes.data.insert(bytes.data.end(), r.bytes.data.begin(), r.bytes.data.end());
        return *this;
    }
    Bytes bytes;
};

inline Record labelRecord(std::string_view text) {
    return Record(kLabel).text(text);
}

// SetVar with a one-part target and source.
inline Record setVar(std::string_view target, std::int32_t operation, std::string_view source) {
    return Record(kSetVar).texts({target}).integer(operation).texts({source});
}

inline const ActionFactory& familiesFactory() {
    static const ActionFactory factory = [] {
        ActionFactory f;
        registerFlowActions(f);
        registerVariableActions(f);
        f.add<LabelData>(kLabel);
        return f;
    }();
    return factory;
}

// The game, the current level, the running and other scripts, and objects found by level index
// through the world's lookup.
class ActionsTest : public ScriptTest {
protected:
    ActionsTest() {
        singletons().game = &game;
        singletons().currentLevelScript = &level;
        objects() = {{12, &object12}, {13, &object13}};
        setObjectFinder([](std::int32_t index) -> Script* {
            const auto it = objects().find(index);
            return it == objects().end() ? nullptr : it->second;
        });
    }
    ~ActionsTest() override {
        setObjectFinder(nullptr);
        objects().clear();
        singletons().game = nullptr;
        singletons().currentLevelScript = nullptr;
    }

    static std::map<std::int32_t, Script*>& objects() {
        static std::map<std::int32_t, Script*> table;
        return table;
    }

    ActionList read(std::initializer_list<Record> records) {
        ActionList list;
        for (const Record& r : records) {
            auto stream = files.open(r.bytes);
            list.push_back(createActionData(*stream));
        }
        return list;
    }
    // Runs the records as one list on the running script.
    ActionResult run(std::initializer_list<Record> records, Script* runner = nullptr) {
        const ActionList list = read(records);
        return runList(runner ? *runner : self, list, &other);
    }
    static void handle(Script& script, std::string name, ActionList actions) {
        if (!script.scriptData) script.scriptData = std::make_unique<ScriptData>();
        auto handler = std::make_unique<ScriptGroupData>();
        handler->eventName = std::move(name);
        handler->actions = std::move(actions);
        script.scriptData->handlers.push_back(std::move(handler));
    }
    static Var& add(Script& script, std::string_view name, std::string_view value = "") {
        script.variables.push_back(std::make_unique<Var>(name, value));
        return *script.variables.back();
    }
    static std::string value(Script& script, std::string_view name) {
        const Var* var = resolveVariable(name, &script, nullptr);
        return var ? var->value() : "<none>";
    }
    // One frame of `frameDelta` seconds on the running script.
    void frame(float seconds) {
        game.frameDelta = seconds;
        self.runRunningActions();
    }
    static std::vector<std::string>& log() { return streamLog(); }
    // Each type is in the engine's factory, and runs from a record cut after its index (every field
    // reads as zeros) or with an absurd count first.
    void expectRegisteredAndRobust(std::initializer_list<std::int32_t> indices) {
        for (std::int32_t index : indices) {
            SCOPED_TRACE(index);
            EXPECT_TRUE(actionFactory().has(index));
            for (const Bytes& bytes : {Record(index).bytes, Record(index).integer(INT32_MAX).bytes}) {
                auto stream = files.open(bytes);
                const ActionDataPtr definition = createActionData(*stream);
                ASSERT_NE(definition, nullptr);
                runList(self, {definition}, &other);
            }
        }
    }

    StreamFiles files;
    ScopedActionFactory factory{familiesFactory()};
    Game game;
    Script level{ScriptKind::Level};
    Script self{ScriptKind::Item};
    Script other{ScriptKind::Item};
    Script object12{ScriptKind::Item};
    Script object13{ScriptKind::Item};
};

} // namespace bramble::test

#pragma once
// Variable actions: create, change, read, search, sort and remove script variables and their
// children; bind the variable references V0-V9; compute percentages, random values and grouped
// digits; and keep the wide variables that hold typed text. All of them finish at once.
//
// "Reference n" is the variable reference "V" followed by the digit n; "register n" the value
// register "v" followed by the digit n ("vs" for 10). Numbers outside those are ignored.

#include "script/action.h"
#include "script/resolve.h"
#include "script/var.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bramble {

class ActionFactory;
class FileStream;

void registerVariableActions(ActionFactory& factory);

// The wide-variable action reads and writes GUI elements, which belong to the GUI code; it installs
// these once GUIs exist. `element` is a GUI element reference as written, found with the running
// script. Until then no element is found and the kinds that need one do nothing.
struct WideTextGui {
    // The current text of the element when it is a text input.
    std::optional<std::u16string> (*inputText)(std::string_view element, Script& self) = nullptr;
    // Sets a parameter of the element's text when the element is a text element.
    void (*setTextParameter)(std::string_view element, Script& self, std::int32_t parameter,
                             std::u16string_view value) = nullptr;
    // Sets the text of one of the element's views when the element is a button and that view is a
    // text view; nothing for a view number it does not have.
    void (*setButtonViewText)(std::string_view element, Script& self, std::int32_t view,
                              std::u16string_view value) = nullptr;
};
void setWideTextGui(const WideTextGui& gui);

// --- Variables -----------------------------------------------------------------------------------

class ActionDataSetVar : public ActionData {
public:
    explicit ActionDataSetVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    TextList target;
    std::int32_t operation = 0; // AssignOperation
    TextList source;
};

class ActionSetVar : public ActionOf<ActionDataSetVar> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
};

class ActionDataAddVar : public ActionData {
public:
    explicit ActionDataAddVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    std::string name; // as written, with its scope character
    std::string value;
};

class ActionAddVar : public ActionOf<ActionDataAddVar> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
};

class ActionDataRemoveVar : public ActionData {
public:
    explicit ActionDataRemoveVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    std::string name;
};

class ActionRemoveVar : public ActionOf<ActionDataRemoveVar> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
};

class ActionDataCopyVar : public ActionData {
public:
    explicit ActionDataCopyVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    std::string destination;
    TextList source;
};

class ActionCopyVar : public ActionOf<ActionDataCopyVar> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
};

class ActionDataSortVar : public ActionData {
public:
    explicit ActionDataSortVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    std::string variable;
    std::int32_t key = 0;
    std::int32_t order = 0;
};

class ActionSortVar : public ActionOf<ActionDataSortVar> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
};

// --- Children ------------------------------------------------------------------------------------

class ActionDataAddSubVar : public ActionData {
public:
    explicit ActionDataAddSubVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    TextList parent;
    TextList pairs; // name, value, name, value, ...
};

class ActionAddSubVar : public ActionOf<ActionDataAddSubVar> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
};

class ActionDataAddSubVarBuffer : public ActionData {
public:
    explicit ActionDataAddSubVarBuffer(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    std::int32_t reference = 0;
    TextList parent;
    std::string name;
    std::string value;
};

class ActionAddSubVarBuffer : public ActionOf<ActionDataAddSubVarBuffer> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
};

class ActionDataRemoveSubVar : public ActionData {
public:
    explicit ActionDataRemoveSubVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    TextList parent;
    std::int32_t kind = 0;
    std::string text;
};

class ActionRemoveSubVar : public ActionOf<ActionDataRemoveSubVar> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
};

class ActionDataGetSubVarCount : public ActionData {
public:
    explicit ActionDataGetSubVarCount(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    std::int32_t valueRegister = 0;
    TextList parent;
};

class ActionGetSubVarCount : public ActionOf<ActionDataGetSubVarCount> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
};

class ActionDataExistSubVar : public ActionData {
public:
    explicit ActionDataExistSubVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    std::int32_t valueRegister = 0;
    TextList parent;
    std::string name;
};

class ActionExistSubVar : public ActionOf<ActionDataExistSubVar> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
};

// --- References ----------------------------------------------------------------------------------

class ActionDataGetVar : public ActionData {
public:
    explicit ActionDataGetVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    std::int32_t reference = 0;
    TextList variable;
};

class ActionGetVar : public ActionOf<ActionDataGetVar> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
};

class ActionDataGetVarName : public ActionData {
public:
    explicit ActionDataGetVarName(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    TextList target;
    TextList variable;
};

class ActionGetVarName : public ActionOf<ActionDataGetVarName> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
};

class ActionDataGetVarObject : public ActionData {
public:
    explicit ActionDataGetVarObject(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    std::int32_t reference = 0;
    TextList object;
    std::string variable;
};

class ActionGetVarObject : public ActionOf<ActionDataGetVarObject> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
};

class ActionDataGetSubVar : public ActionData {
public:
    explicit ActionDataGetSubVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    std::int32_t reference = 0;
    std::int32_t kind = 0; // 0 smallest value, 1 smallest name, 2 first, 3 last
    TextList parent;
};

class ActionGetSubVar : public ActionOf<ActionDataGetSubVar> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
};

class ActionDataGetSubVarAt : public ActionData {
public:
    explicit ActionDataGetSubVarAt(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    std::int32_t reference = 0;
    TextList parent;
    TextList position;
};

class ActionGetSubVarAt : public ActionOf<ActionDataGetSubVarAt> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
};

class ActionDataRandomSubVar : public ActionData {
public:
    explicit ActionDataRandomSubVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    std::int32_t reference = 0;
    TextList parent;
    std::string exclude;
    std::int32_t compareValues = 0;
};

class ActionRandomSubVar : public ActionOf<ActionDataRandomSubVar> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
};

// Runs its body once per child of the parent with the reference bound to the child. The children
// are walked live: a child removed by the body is never visited, one appended is.
class ActionDataForeachSubVar : public ActionData {
public:
    explicit ActionDataForeachSubVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    std::int32_t reference = 0;
    TextList parent;
    ActionList body;
};

class ActionForeachSubVar : public ActionOf<ActionDataForeachSubVar> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
};

// --- Computing -----------------------------------------------------------------------------------

class ActionDataMath : public ActionData {
public:
    explicit ActionDataMath(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    std::string target;
    std::int32_t kind = 0;
    TextList operands;
};

class ActionMath : public ActionOf<ActionDataMath> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
};

class ActionDataConvert : public ActionData {
public:
    explicit ActionDataConvert(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    std::string target;
    std::int32_t mode = 0;
    TextList source;
};

class ActionConvert : public ActionOf<ActionDataConvert> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
};

class ActionDataRandom : public ActionData {
public:
    explicit ActionDataRandom(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    TextList target;
    TextList minimum;
    TextList maximum;
};

class ActionRandom : public ActionOf<ActionDataRandom> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
};

class ActionDataRandomEnum : public ActionData {
public:
    explicit ActionDataRandomEnum(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    std::string target;
    TextList options;
    bool different = false;
};

class ActionRandomEnum : public ActionOf<ActionDataRandomEnum> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
};

class ActionDataGenUnique : public ActionData {
public:
    explicit ActionDataGenUnique(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    std::string target;
};

class ActionGenUnique : public ActionOf<ActionDataGenUnique> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
};

// --- Wide variables ------------------------------------------------------------------------------

class ActionDataVarUnicode : public ActionData {
public:
    explicit ActionDataVarUnicode(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    std::int32_t kind = 0;
    TextList texts;
};

class ActionVarUnicode : public ActionOf<ActionDataVarUnicode> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;
};

} // namespace bramble

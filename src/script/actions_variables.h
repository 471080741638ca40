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
    ActionResult runAtOnce(Script& self, Script* other) const override;
    TextList target;
    std::int32_t operation = 0; // AssignOperation
    TextList source;
    mutable NameCache targetLookup, sourceLookup;
};

class ActionSetVar : public ActionAtOnce<ActionDataSetVar> {
public:
    using ActionAtOnce::ActionAtOnce;
};

class ActionDataAddVar : public ActionData {
public:
    explicit ActionDataAddVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    std::string name; // as written, with its scope character
    std::string value;
};

class ActionAddVar : public ActionAtOnce<ActionDataAddVar> {
public:
    using ActionAtOnce::ActionAtOnce;
};

class ActionDataRemoveVar : public ActionData {
public:
    explicit ActionDataRemoveVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    std::string name;
};

class ActionRemoveVar : public ActionAtOnce<ActionDataRemoveVar> {
public:
    using ActionAtOnce::ActionAtOnce;
};

class ActionDataCopyVar : public ActionData {
public:
    explicit ActionDataCopyVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    std::string destination;
    TextList source;
};

class ActionCopyVar : public ActionAtOnce<ActionDataCopyVar> {
public:
    using ActionAtOnce::ActionAtOnce;
};

class ActionDataSortVar : public ActionData {
public:
    explicit ActionDataSortVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    std::string variable;
    std::int32_t key = 0;
    std::int32_t order = 0;
};

class ActionSortVar : public ActionAtOnce<ActionDataSortVar> {
public:
    using ActionAtOnce::ActionAtOnce;
};

// --- Children ------------------------------------------------------------------------------------

class ActionDataAddSubVar : public ActionData {
public:
    explicit ActionDataAddSubVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    TextList parent;
    TextList pairs; // name, value, name, value, ...
};

class ActionAddSubVar : public ActionAtOnce<ActionDataAddSubVar> {
public:
    using ActionAtOnce::ActionAtOnce;
};

class ActionDataAddSubVarBuffer : public ActionData {
public:
    explicit ActionDataAddSubVarBuffer(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    std::int32_t reference = 0;
    TextList parent;
    std::string name;
    std::string value;
};

class ActionAddSubVarBuffer : public ActionAtOnce<ActionDataAddSubVarBuffer> {
public:
    using ActionAtOnce::ActionAtOnce;
};

class ActionDataRemoveSubVar : public ActionData {
public:
    explicit ActionDataRemoveSubVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    TextList parent;
    std::int32_t kind = 0;
    std::string text;
};

class ActionRemoveSubVar : public ActionAtOnce<ActionDataRemoveSubVar> {
public:
    using ActionAtOnce::ActionAtOnce;
};

class ActionDataGetSubVarCount : public ActionData {
public:
    explicit ActionDataGetSubVarCount(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    std::int32_t valueRegister = 0;
    TextList parent;
};

class ActionGetSubVarCount : public ActionAtOnce<ActionDataGetSubVarCount> {
public:
    using ActionAtOnce::ActionAtOnce;
};

class ActionDataExistSubVar : public ActionData {
public:
    explicit ActionDataExistSubVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    std::int32_t valueRegister = 0;
    TextList parent;
    std::string name;
};

class ActionExistSubVar : public ActionAtOnce<ActionDataExistSubVar> {
public:
    using ActionAtOnce::ActionAtOnce;
};

// --- References ----------------------------------------------------------------------------------

class ActionDataGetVar : public ActionData {
public:
    explicit ActionDataGetVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    std::int32_t reference = 0;
    TextList variable;
};

class ActionGetVar : public ActionAtOnce<ActionDataGetVar> {
public:
    using ActionAtOnce::ActionAtOnce;
};

class ActionDataGetVarName : public ActionData {
public:
    explicit ActionDataGetVarName(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    TextList target;
    TextList variable;
};

class ActionGetVarName : public ActionAtOnce<ActionDataGetVarName> {
public:
    using ActionAtOnce::ActionAtOnce;
};

class ActionDataGetVarObject : public ActionData {
public:
    explicit ActionDataGetVarObject(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    std::int32_t reference = 0;
    TextList object;
    std::string variable;
};

class ActionGetVarObject : public ActionAtOnce<ActionDataGetVarObject> {
public:
    using ActionAtOnce::ActionAtOnce;
};

class ActionDataGetSubVar : public ActionData {
public:
    explicit ActionDataGetSubVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    std::int32_t reference = 0;
    std::int32_t kind = 0; // 0 smallest value, 1 smallest name, 2 first, 3 last
    TextList parent;
};

class ActionGetSubVar : public ActionAtOnce<ActionDataGetSubVar> {
public:
    using ActionAtOnce::ActionAtOnce;
};

class ActionDataGetSubVarAt : public ActionData {
public:
    explicit ActionDataGetSubVarAt(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    std::int32_t reference = 0;
    TextList parent;
    TextList position;
};

class ActionGetSubVarAt : public ActionAtOnce<ActionDataGetSubVarAt> {
public:
    using ActionAtOnce::ActionAtOnce;
};

class ActionDataRandomSubVar : public ActionData {
public:
    explicit ActionDataRandomSubVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    std::int32_t reference = 0;
    TextList parent;
    std::string exclude;
    std::int32_t compareValues = 0;
};

class ActionRandomSubVar : public ActionAtOnce<ActionDataRandomSubVar> {
public:
    using ActionAtOnce::ActionAtOnce;
};

// Runs its body once per child of the parent with the reference bound to the child. The children
// are walked live: a child removed by the body is never visited, one appended is.
class ActionDataForeachSubVar : public ActionData {
public:
    explicit ActionDataForeachSubVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    std::int32_t reference = 0;
    TextList parent;
    ActionList body;
};

class ActionForeachSubVar : public ActionAtOnce<ActionDataForeachSubVar> {
public:
    using ActionAtOnce::ActionAtOnce;
};

// --- Computing -----------------------------------------------------------------------------------

class ActionDataMath : public ActionData {
public:
    explicit ActionDataMath(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    std::string target;
    std::int32_t kind = 0;
    TextList operands;
};

class ActionMath : public ActionAtOnce<ActionDataMath> {
public:
    using ActionAtOnce::ActionAtOnce;
};

class ActionDataConvert : public ActionData {
public:
    explicit ActionDataConvert(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    std::string target;
    std::int32_t mode = 0;
    TextList source;
};

class ActionConvert : public ActionAtOnce<ActionDataConvert> {
public:
    using ActionAtOnce::ActionAtOnce;
};

class ActionDataRandom : public ActionData {
public:
    explicit ActionDataRandom(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    TextList target;
    TextList minimum;
    TextList maximum;
};

class ActionRandom : public ActionAtOnce<ActionDataRandom> {
public:
    using ActionAtOnce::ActionAtOnce;
};

class ActionDataRandomEnum : public ActionData {
public:
    explicit ActionDataRandomEnum(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    std::string target;
    TextList options;
    bool different = false;
};

class ActionRandomEnum : public ActionAtOnce<ActionDataRandomEnum> {
public:
    using ActionAtOnce::ActionAtOnce;
};

class ActionDataGenUnique : public ActionData {
public:
    explicit ActionDataGenUnique(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    std::string target;
};

class ActionGenUnique : public ActionAtOnce<ActionDataGenUnique> {
public:
    using ActionAtOnce::ActionAtOnce;
};

// --- Wide variables ------------------------------------------------------------------------------

class ActionDataVarUnicode : public ActionData {
public:
    explicit ActionDataVarUnicode(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    std::int32_t kind = 0;
    TextList texts;
};

class ActionVarUnicode : public ActionAtOnce<ActionDataVarUnicode> {
public:
    using ActionAtOnce::ActionAtOnce;
};

} // namespace bramble

#pragma once
// Flow-control actions: calls of one script's handler on another script (the execute family),
// branches and loops over nested lists, waits, early return, and clearing what a script still runs.
//
// Nested lists (branches, loop bodies) run at the call level of the list that holds them, so they
// share its local registers; a called handler runs one level deeper with its arguments in "b0"...
//
// Script selectors of the execute family, by the first character of the text: "g" the game, "l"
// the current level, "o" the other script of the running list, "t" the running script, anything
// else the object whose level index is the whole text resolved and read as a number.

#include "script/action.h"
#include "script/resolve.h"
#include "script/var.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

class ActionFactory;
class FileStream;

void registerFlowActions(ActionFactory& factory);

// The clear action's kind 6 forgets the current level's picked object; the world installs how once
// levels exist. Until then that kind does nothing.
void setPickedObjectForgetter(void (*forget)());

// The comparison of the branch types: 0 equal texts, 1 different texts, 2..5 the numbers compare
// <, >, <=, >=; any other comparison is never true.
// Call texts i >= 1 (resolved with self and other) go to the local registers of the call level the
// called list runs at; the first text names the handler.
void writeArguments(const TextList& texts, Script& self, Script* other);
// The same with a lookup cache per call text (as many as texts).
void writeArguments(const TextList& texts, Script& self, Script* other, std::vector<NameCache>& lookups);

bool compareOperands(std::string_view left, std::int32_t comparison, std::string_view right);

// --- Execute family ------------------------------------------------------------------------------

// target (text), source (text), call (texts: the event name, then the arguments)
class ActionDataExecute : public ActionData {
public:
    explicit ActionDataExecute(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    std::string target;
    std::string source;
    TextList call;
    mutable std::vector<NameCache> callLookups; // one per call text
};

class ActionExecute : public ActionAtOnce<ActionDataExecute> {
public:
    using ActionAtOnce::ActionAtOnce;
};

// target (text), source (text), call (texts: the event-name prefix, then the arguments), selector (text)
class ActionDataExecuteSwitch : public ActionData {
public:
    explicit ActionDataExecuteSwitch(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    std::string target;
    std::string source;
    TextList call;
    mutable std::vector<NameCache> callLookups; // one per call text
    std::string selector;
};

class ActionExecuteSwitch : public ActionAtOnce<ActionDataExecuteSwitch> {
public:
    using ActionAtOnce::ActionAtOnce;
};

// target (text), source (text), delay (text, milliseconds), blocking (flag), call (texts)
class ActionDataExecuteWait : public ActionData {
public:
    explicit ActionDataExecuteWait(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    std::string target;
    std::string source;
    std::string delay;
    bool blocking = false;
    TextList call;
    mutable std::vector<NameCache> callLookups; // one per call text
};

class ActionExecuteWait : public ActionOf<ActionDataExecuteWait> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;

    bool started = false;
    float delay = 0.0f;   // seconds
    float elapsed = 0.0f; // seconds
};

// objects (texts: level indices as written), call (texts)
class ActionDataExecuteList : public ActionData {
public:
    explicit ActionDataExecuteList(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    TextList objects;
    TextList call;
    mutable std::vector<NameCache> callLookups; // one per call text
};

class ActionExecuteList : public ActionAtOnce<ActionDataExecuteList> {
public:
    using ActionAtOnce::ActionAtOnce;
};

// --- Loops and branches --------------------------------------------------------------------------

// count (path), body (action list)
class ActionDataFor : public ActionData {
public:
    explicit ActionDataFor(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    TextList count;
    ActionList body;
    mutable NameCache countLookup;
};

class ActionFor : public ActionAtOnce<ActionDataFor> {
public:
    using ActionAtOnce::ActionAtOnce;
};

// left (path), comparison (int), right (text), then (action list), else (action list)
class ActionDataIfVar : public ActionData {
public:
    explicit ActionDataIfVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    TextList left;
    std::int32_t comparison = 0;
    std::string right;
    ActionList thenList;
    ActionList elseList;
    mutable NameCache leftLookup, rightLookup;
};

class ActionIfVar : public ActionAtOnce<ActionDataIfVar> {
public:
    using ActionAtOnce::ActionAtOnce;
};

// left1 (path), comparison1 (int), right1 (text), combine (int), left2 (path), comparison2 (int),
// right2 (text), then (action list), else (action list)
class ActionDataIfVars : public ActionData {
public:
    explicit ActionDataIfVars(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    TextList left1;
    std::int32_t comparison1 = 0;
    std::string right1;
    std::int32_t combine = 0; // 0 both, 1 either, other: always the else list
    TextList left2;
    std::int32_t comparison2 = 0;
    std::string right2;
    ActionList thenList;
    ActionList elseList;
    mutable NameCache left1Lookup, right1Lookup, left2Lookup, right2Lookup;
};

class ActionIfVars : public ActionAtOnce<ActionDataIfVars> {
public:
    using ActionAtOnce::ActionAtOnce;
};

// --- Waits ---------------------------------------------------------------------------------------

// duration (path, milliseconds)
class ActionDataWait : public ActionData {
public:
    explicit ActionDataWait(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    TextList duration;
};

class ActionWait : public ActionOf<ActionDataWait> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;

    bool started = false;
    float duration = 0.0f; // seconds
    float elapsed = 0.0f;  // seconds
};

// no fields
class ActionDataWaitFrame : public ActionData {
public:
    explicit ActionDataWaitFrame(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
};

class ActionWaitFrame : public ActionOf<ActionDataWaitFrame> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;

    bool firstRun = true;
};

// variable (text), expected (text)
class ActionDataWaitVar : public ActionData {
public:
    explicit ActionDataWaitVar(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    std::string variable;
    std::string expected;
};

class ActionWaitVar : public ActionOf<ActionDataWaitVar> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override;

    // Found once and kept; looked up again only when it is destroyed while the action waits.
    VarWatch watched;
};

// --- Return and clear ----------------------------------------------------------------------------

// no fields
class ActionDataReturn : public ActionData {
public:
    explicit ActionDataReturn(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
};

class ActionReturn : public ActionAtOnce<ActionDataReturn> {
public:
    using ActionAtOnce::ActionAtOnce;
};

// kind (int): 0 every action, 1 the running list, 2 the update list, 3 the controller, 4 the input,
// 5 the value registers and "vs", 6 the level's picked object; others nothing
class ActionDataClear : public ActionData {
public:
    explicit ActionDataClear(FileStream& stream);
    ActionPtr createAction(Script* other) const override;
    ActionResult runAtOnce(Script& self, Script* other) const override;
    std::int32_t kind = 0;
};

class ActionClear : public ActionAtOnce<ActionDataClear> {
public:
    using ActionAtOnce::ActionAtOnce;
};

} // namespace bramble

/*
 * Runs the flow-control actions. Each data type reads its fields from the stream in its
 * constructor. Types that finish in one run set runsAtOnce_ and do their work in runAtOnce. The
 * waits and the delayed execute keep their progress in an action object whose run is called again
 * until it returns Finished. All execute variants go through execute(): it writes the call's
 * arguments to registers, then picks a source script whose definition supplies the handler and a
 * target script that runs it. Branches and loops run their nested lists through runList under a
 * SharedCallLevel.
 */
#include "script/actions_flow.h"

#include "app/engine.h"
#include "app/game.h"
#include "content/file_stream.h"
#include "content/text.h"
#include "platform/input.h"
#include "script/action_factory.h"
#include "script/registers.h"
#include "script/script.h"

#include <algorithm>
#include <memory>

namespace bramble {

namespace {

// Null until setPickedObjectForgetter installs a function; clear kind 6 calls it only when set.
void (*gForgetPickedObject)() = nullptr;

// The product is computed in double before narrowing, so a large millisecond count cannot overflow
// the int; e.g. 1500 gives 1.5.
float millisecondsToSeconds(std::int32_t ms) {
    return static_cast<float>(ms * 0.001);
}

// How the execute family names the handler it looks up in the source script.
enum class HandlerName {
    Call,          // the first call text; resolved first when the source is an object
    CallAsWritten, // the first call text as written, whatever the source
    Composed,      // the first call text followed by a suffix
};

// One execute call, built as a temporary for a single execute() run. It holds references and views
// into the action data and, for the switch variant, into a local suffix string, so it must not
// outlive either.
struct Call {
    std::string_view target;
    std::string_view source;
    const TextList& texts;
    std::vector<NameCache>& lookups;
    HandlerName naming;
    std::string_view suffix;
};

// The script a selector names; `isObject` tells whether it was looked up by level index.
Script* selectScript(std::string_view text, Script& self, Script* other, bool& isObject) {
    isObject = false;
    // Only the first character decides: "graph" selects the game just as "g" does. An empty
    // selector falls to the default and is looked up as an object.
    switch (text.empty() ? '\0' : text.front()) {
    case 'g':
        return singletons().game;
    case 'l':
        return singletons().currentLevelScript;
    case 'o':
        return other;
    case 't':
        return &self;
    default:
        isObject = true;
        return findObject(textToInt(resolveValue(text, &self, other)));
    }
}

// Arguments are written before anything is looked up, so the registers change even when no script
// or handler is found.
void execute(const Call& call, Script& self, Script* other) {
    writeArguments(call.texts, self, other, call.lookups);
    // With no call texts there is no handler name; writeArguments wrote nothing in that case.
    if (call.texts.empty()) return;

    std::string_view sourceText = call.source;
    // A source starting with "n" takes the target's selector as the source.
    if (!sourceText.empty() && sourceText.front() == 'n') sourceText = call.target;
    bool sourceIsObject = false;
    Script* source = selectScript(sourceText, self, other, sourceIsObject);
    // A missing source script, or one without a definition, makes the whole call do nothing.
    if (!source || !source->scriptData) return;
    const ScriptData& definition = *source->scriptData;
    const std::string_view name = call.texts.front();
    const ScriptGroupData* handler = nullptr;
    switch (call.naming) {
    case HandlerName::Call:
        // Only an object source has its handler name resolved; the other sources use the call text
        // as written.
        handler = definition.findHandler(sourceIsObject ? resolveValue(name, &self, other) : name);
        break;
    case HandlerName::CallAsWritten:
        handler = definition.findHandler(name);
        break;
    case HandlerName::Composed:
        // The suffix is the resolved selector of the switch variant; e.g. call text "onPick" with
        // a selector resolving to "3" looks up "onPick" followed by "3".
        handler = definition.findHandlerComposed(name, call.suffix);
        break;
    }
    // An unknown handler runs nothing, though the arguments have already been written.
    if (!handler) return;

    const char targetKind = call.target.empty() ? '\0' : call.target.front();
    Script* target = nullptr;
    // Stays the running script when the target is "g", "l" or "o"; only the default branch below
    // changes it.
    Script* calledOther = &self;
    switch (targetKind) {
    case 'g':
        target = singletons().game;
        break;
    case 'l':
        target = singletons().currentLevelScript;
        break;
    case 'o':
        target = other;
        break;
    default:
        // "t" targets the running script; any other text is resolved, read as a number and looked
        // up as an object, which may be absent.
        target = targetKind == 't' ? &self : findObject(textToInt(resolveValue(call.target, &self, other)));
        // The called list's other script follows the source: the running script for "t", the
        // source object for a number, and this list's other script for "g", "l" and "o".
        if (sourceIsObject)
            calledOther = source;
        else if (sourceText.front() != 't') // not empty: an empty selector names an object
            calledOther = other;
        break;
    }
    // The called list's result stays with it: a return there ends only that list.
    if (target) target->runHandler(handler, calledOther);
}

// The branch types' comparison of a left operand (path) with a right text, both resolved.
bool compareResolved(const TextList& left, NameCache& leftLookup, std::int32_t comparison,
                     std::string_view right, NameCache& rightLookup, Script& self, Script* other) {
    // Kinds 2 to 5 read both sides straight as numbers; e.g. left 10, right "9", kind 3 is true.
    if (comparison >= 2 && comparison <= 5) {
        const std::int32_t l = readNumber(left, &self, other, leftLookup);
        const std::int32_t r = resolveNumber(right, &self, other, rightLookup);
        return comparison == 2 ? l < r : comparison == 3 ? l > r : comparison == 4 ? l <= r : l >= r;
    }
    // Kinds 0, 1 and any others compare texts, so "05" and "5" differ under kind 0.
    std::string_view l = readOperand(left, &self, other, leftLookup);
    // Resolving the right side may reuse the scratch slot the left side was read into.
    std::string kept;
    // The copy is made only when the left text lives in the scratch slot, so other reads avoid the
    // allocation.
    if (l.data() == registers().resultSlot.data()) {
        kept = l;
        l = kept;
    }
    // Kinds outside 0 to 5 reach compareOperands' default and are never true.
    return compareOperands(l, comparison, resolveValue(right, &self, other, rightLookup));
}

// A nested list run at the level of the list that holds the action; the definition being run
// holds the list.
ActionResult runNested(Script& self, const ActionList& list, Script* other) {
    // An empty list returns at once, without entering a shared call level.
    if (list.empty()) return ActionResult::Finished;
    // Held for the whole run, so the nested list uses the registers of the list that holds the
    // action.
    const SharedCallLevel shared;
    return runList(self, list, other);
}

} // namespace

void writeArguments(const TextList& texts, Script& self, Script* other) {
    // Text 0 names the handler, so text i goes to argument i - 1 and at most kRegisterCount
    // arguments are written; e.g. three texts fill arguments 0 and 1.
    const std::size_t count = std::min<std::size_t>(texts.size(), kRegisterCount + 1);
    for (std::size_t i = 1; i < count; ++i)
        setArgument(static_cast<std::int32_t>(i - 1), resolveValue(texts[i], &self, other));
}

void writeArguments(const TextList& texts, Script& self, Script* other, std::vector<NameCache>& lookups) {
    // Also capped by the number of caches; the constructors size them to the call texts, so
    // normally every argument gets one.
    const std::size_t count = std::min<std::size_t>({texts.size(), lookups.size(), kRegisterCount + 1});
    for (std::size_t i = 1; i < count; ++i)
        setArgument(static_cast<std::int32_t>(i - 1), resolveValue(texts[i], &self, other, lookups[i]));
}

void setPickedObjectForgetter(void (*forget)()) {
    // Replaces any earlier function; passing null makes clear kind 6 do nothing again.
    gForgetPickedObject = forget;
}

// The numeric kinds convert both texts with textToInt on every call.
bool compareOperands(std::string_view left, std::int32_t comparison, std::string_view right) {
    switch (comparison) {
    case 0:
        return left == right;
    case 1:
        return left != right;
    case 2:
        return textToInt(left) < textToInt(right);
    case 3:
        return textToInt(left) > textToInt(right);
    case 4:
        return textToInt(left) <= textToInt(right);
    case 5:
        return textToInt(left) >= textToInt(right);
    default:
        return false;
    }
}

// --- Execute family ------------------------------------------------------------------------------

ActionDataExecute::ActionDataExecute(FileStream& stream)
    : target(readText(stream)), source(readText(stream)), call(readTextList(stream)) {
    // One cache per call text, because writeArguments stops at the smaller of the two counts.
    callLookups.resize(call.size());
    // Set because runAtOnce always finishes in the run it starts.
    runsAtOnce_ = true;
}

ActionPtr ActionDataExecute::createAction(Script* other) const {
    return std::make_shared<ActionExecute>(*this, other);
}

ActionResult ActionDataExecute::runAtOnce(Script& self, Script* other) const {
    const ActionDataExecute& d = *this;
    // Handler names are resolved only when the source is an object.
    execute({d.target, d.source, d.call, d.callLookups, HandlerName::Call, {}}, self, other);
    return ActionResult::Finished;
}

ActionDataExecuteSwitch::ActionDataExecuteSwitch(FileStream& stream)
    : target(readText(stream)), source(readText(stream)), call(readTextList(stream)),
      selector(readText(stream)) {
    callLookups.resize(call.size());
    runsAtOnce_ = true;
}

ActionPtr ActionDataExecuteSwitch::createAction(Script* other) const {
    return std::make_shared<ActionExecuteSwitch>(*this, other);
}

ActionResult ActionDataExecuteSwitch::runAtOnce(Script& self, Script* other) const {
    const ActionDataExecuteSwitch& d = *this;
    Script* const o = other;
    // Kept as a string for the whole call, because the Call holds only a view of it.
    const std::string suffix(resolveValue(d.selector, &self, o));
    execute({d.target, d.source, d.call, d.callLookups, HandlerName::Composed, suffix}, self, o);
    return ActionResult::Finished;
}

ActionDataExecuteWait::ActionDataExecuteWait(FileStream& stream)
    : target(readText(stream)), source(readText(stream)), delay(readText(stream)), blocking(readFlag(stream)),
      call(readTextList(stream)) {
    // runsAtOnce_ stays unset: the action may wait over several frames.
    callLookups.resize(call.size());
}

ActionPtr ActionDataExecuteWait::createAction(Script* other) const {
    return std::make_shared<ActionExecuteWait>(*this, other);
}

ActionResult ActionExecuteWait::run(Script& self) {
    const ActionDataExecuteWait& d = data();
    if (!started) {
        started = true;
        // The delay is resolved once, on the first run, so later changes to its variable do not
        // move the deadline; e.g. "1500" gives 1.5 seconds.
        delay = millisecondsToSeconds(textToInt(resolveValue(d.delay, &self, other())));
    }
    // A delay of zero or less calls at once on the first run.
    if (delay > 0.0f) {
        elapsed += frameDelta();
        // A non-blocking wait returns Continuing instead of Waiting while the time runs.
        if (elapsed < delay) return d.blocking ? ActionResult::Waiting : ActionResult::Continuing;
    }
    // The arguments are resolved now, when the delay ends, not when the action started. The
    // handler name is used as written even for an object source.
    execute({d.target, d.source, d.call, d.callLookups, HandlerName::CallAsWritten, {}}, self, other());
    return ActionResult::Finished;
}

ActionDataExecuteList::ActionDataExecuteList(FileStream& stream)
    : objects(readTextList(stream)), call(readTextList(stream)) {
    callLookups.resize(call.size());
    runsAtOnce_ = true;
}

ActionPtr ActionDataExecuteList::createAction(Script* other) const {
    return std::make_shared<ActionExecuteList>(*this, other);
}

ActionResult ActionDataExecuteList::runAtOnce(Script& self, Script* other) const {
    const ActionDataExecuteList& d = *this;
    // Written once: every handler below reads (and may change) the same registers.
    writeArguments(d.call, self, other, d.callLookups);
    // With no call texts there is no event name to fire.
    if (d.call.empty()) return ActionResult::Finished;
    // Object texts are read as numbers without resolving. Indices with no object are skipped, and
    // each object found is its own other script for the event.
    for (const std::string& text : d.objects)
        if (Script* object = findObject(textToInt(text))) object->fireEvent(d.call.front(), object);
    return ActionResult::Finished;
}

// --- Loops and branches --------------------------------------------------------------------------

ActionDataFor::ActionDataFor(FileStream& stream) : count(readTextList(stream)), body(readActionList(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataFor::createAction(Script* other) const {
    return std::make_shared<ActionFor>(*this, other);
}

ActionResult ActionDataFor::runAtOnce(Script& self, Script* other) const {
    // The count is read once, so a body that changes its variable does not change the number of
    // passes; e.g. 3 runs the body three times.
    const std::int32_t n = readNumber(count, &self, other, countLookup);
    // An empty body has nothing to repeat, however large the count.
    if (n <= 0 || body.empty()) return ActionResult::Finished;
    // One shared level for all passes, so every pass sees the registers the previous one left.
    const SharedCallLevel shared;
    // The loop checks this after each pass and stops when the body has destroyed the running
    // script.
    const ScriptRef alive(&self);
    // The other script is held the same way and read afresh for each pass.
    const ScriptRef otherRef(other);
    for (std::int32_t i = 0; i < n; ++i) {
        // A return ends only this pass; waiting actions of the body queue up while the loop goes on.
        runList(self, body, otherRef.get());
        if (!alive) break;
    }
    return ActionResult::Finished;
}

ActionDataIfVar::ActionDataIfVar(FileStream& stream)
    : left(readTextList(stream)), comparison(readInt(stream)), right(readText(stream)),
      thenList(readActionList(stream)), elseList(readActionList(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataIfVar::createAction(Script* other) const {
    return std::make_shared<ActionIfVar>(*this, other);
}

ActionResult ActionDataIfVar::runAtOnce(Script& self, Script* other) const {
    const bool chosen = compareResolved(left, leftLookup, comparison, right, rightLookup, self, other);
    // The chosen list's result becomes this action's result.
    return runNested(self, chosen ? thenList : elseList, other);
}

ActionDataIfVars::ActionDataIfVars(FileStream& stream)
    : left1(readTextList(stream)), comparison1(readInt(stream)), right1(readText(stream)),
      combine(readInt(stream)), left2(readTextList(stream)), comparison2(readInt(stream)),
      right2(readText(stream)), thenList(readActionList(stream)), elseList(readActionList(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataIfVars::createAction(Script* other) const {
    return std::make_shared<ActionIfVars>(*this, other);
}

ActionResult ActionDataIfVars::runAtOnce(Script& self, Script* other) const {
    // Both comparisons are always made, in order: reading a path creates missing children.
    const bool first = compareResolved(left1, left1Lookup, comparison1, right1, right1Lookup, self, other);
    const bool second = compareResolved(left2, left2Lookup, comparison2, right2, right2Lookup, self, other);
    bool chosen = false;
    // A combine of neither 0 nor 1 leaves chosen false and so always runs the else list.
    if (combine == 0)
        chosen = first && second;
    else if (combine == 1)
        chosen = first || second;
    return runNested(self, chosen ? thenList : elseList, other);
}

// --- Waits ---------------------------------------------------------------------------------------

ActionDataWait::ActionDataWait(FileStream& stream) : duration(readTextList(stream)) {}

ActionPtr ActionDataWait::createAction(Script* other) const {
    return std::make_shared<ActionWait>(*this, other);
}

ActionResult ActionWait::run(Script& self) {
    if (!started) {
        started = true;
        // Read once, with the running script standing in for the other script as well.
        duration = millisecondsToSeconds(textToInt(readOperand(data().duration, &self, &self)));
    }
    // Time is added before the check, so a duration of 0 finishes on the first run; e.g. 100 ms at
    // 0.016 s per frame finishes on the seventh run.
    elapsed += frameDelta();
    return elapsed >= duration ? ActionResult::Finished : ActionResult::Waiting;
}

ActionDataWaitFrame::ActionDataWaitFrame(FileStream& /*stream*/) {}

ActionPtr ActionDataWaitFrame::createAction(Script* other) const {
    return std::make_shared<ActionWaitFrame>(*this, other);
}

ActionResult ActionWaitFrame::run(Script& /*self*/) {
    // The first run waits and the second finishes, so the list pauses for exactly one further run.
    if (!firstRun) return ActionResult::Finished;
    firstRun = false;
    return ActionResult::Waiting;
}

ActionDataWaitVar::ActionDataWaitVar(FileStream& stream)
    : variable(readText(stream)), expected(readText(stream)) {}

ActionPtr ActionDataWaitVar::createAction(Script* other) const {
    return std::make_shared<ActionWaitVar>(*this, other);
}

ActionResult ActionWaitVar::run(Script& self) {
    Script* const o = other();
    // Looked up on every run until found; while the variable does not exist the action keeps
    // waiting.
    if (!watched) watched.set(resolveVariable(data().variable, &self, o));
    if (!watched) return ActionResult::Waiting;
    // The expected text is resolved on every run, so it may change while the action waits; the
    // match is exact text equality.
    return watched.get()->value() == resolveValue(data().expected, &self, o) ? ActionResult::Finished
                                                                             : ActionResult::Waiting;
}

// --- Return and clear ----------------------------------------------------------------------------

ActionDataReturn::ActionDataReturn(FileStream& /*stream*/) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataReturn::createAction(Script* other) const {
    return std::make_shared<ActionReturn>(*this, other);
}

ActionResult ActionDataReturn::runAtOnce(Script& /*self*/, Script* /*other*/) const {
    // Only the result carries the return; the For loop ignores it, so there it ends just one pass.
    return ActionResult::Return;
}

ActionDataClear::ActionDataClear(FileStream& stream) : kind(readInt(stream)) {
    runsAtOnce_ = true;
}

ActionPtr ActionDataClear::createAction(Script* other) const {
    return std::make_shared<ActionClear>(*this, other);
}

ActionResult ActionDataClear::runAtOnce(Script& self, Script* /*other*/) const {
    switch (this->kind) {
    case 0:
        self.cancelAllActions();
        break;
    case 1:
        self.cancelRunningActions();
        break;
    case 2:
        self.cancelUpdateActions();
        break;
    case 3:
        self.clearController();
        break;
    case 4:
        // Skipped when no input singleton exists yet.
        if (singletons().input) input().reset();
        break;
    case 5:
        // Clears registers 0 through kStatusRegister inclusive.
        for (std::int32_t n = 0; n <= kStatusRegister; ++n) setValueRegister(n, {});
        break;
    case 6:
        if (gForgetPickedObject) gForgetPickedObject();
        break;
    default:
        break;
    }
    return ActionResult::Finished;
}

// --- Registration --------------------------------------------------------------------------------

void registerFlowActions(ActionFactory& factory) {
    // Each data type is filed under its number in the factory.
    factory.add<ActionDataWait>(5);
    factory.add<ActionDataExecute>(6);
    factory.add<ActionDataIfVar>(33);
    factory.add<ActionDataReturn>(42);
    factory.add<ActionDataClear>(48);
    factory.add<ActionDataWaitVar>(61);
    factory.add<ActionDataWaitFrame>(96);
    factory.add<ActionDataExecuteSwitch>(116);
    factory.add<ActionDataFor>(124);
    factory.add<ActionDataExecuteWait>(125);
    factory.add<ActionDataIfVars>(126);
    factory.add<ActionDataExecuteList>(144);
}

} // namespace bramble

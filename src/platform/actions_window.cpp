/*
 * Defines two script actions that act at once and finish. Set window resolves its text arguments
 * against the running script and the action's other script, then passes one of five kinds of
 * request to the window. Check window size resolves a width and height, clamps them, and writes
 * "1" or "0" to a value register depending on whether a window of that size fits on the monitor.
 * registerWindowActions binds both definitions to their codes.
 */
#include "platform/actions_window.h"

#include "app/engine.h"
#include "content/text.h"
#include "platform/window.h"
#include "script/action_factory.h"
#include "script/registers.h"
#include "script/resolve.h"
#include "script/script.h"

#include <algorithm>

namespace bramble {

namespace {

class ActionDataSetWindow : public ActionData {
public:
    explicit ActionDataSetWindow(FileStream& stream)
        : kind(readInt(stream)), arguments(readTextList(stream)) {}
    ActionPtr createAction(Script* other) const override;
    std::int32_t kind;
    TextList arguments;
};

// Requests are stored by the window and take effect at its next mode change (kind 3 asks for one).
class ActionSetWindow : public ActionOf<ActionDataSetWindow> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        const TextList& a = data().arguments;
        // Returning on an empty list means every later argument(0) has an element to read; kind 3
        // also needs at least one argument even though it reads none.
        if (a.empty() || !singletons().window) return ActionResult::Finished;
        Window& w = window();
        // Each argument is resolved when it is used, so kinds that read one argument resolve only
        // that one.
        const auto argument = [&](std::size_t i) { return std::string(resolveValue(a[i], &self, other())); };
        switch (data().kind) {
        case 0:
            // Kind 0 needs both width and height; with a single argument it does nothing.
            if (a.size() >= 2) w.setClientSize(textToInt(argument(0)), textToInt(argument(1)));
            break;
        case 1:
            // Only the exact text "1" turns full screen on; "true", "01" or anything else turns it
            // off.
            w.setFullScreen(argument(0) == "1");
            break;
        case 2:
            w.setVsync(argument(0) == "1");
            break;
        case 3:
            w.applyMode();
            break;
        case 4:
            // The title is given as an integer, and this kind needs the data manager.
            if (singletons().data) w.setTitle(textToInt(argument(0)));
            break;
        // An unknown kind is ignored and the action still finishes normally.
        default:
            break;
        }
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataSetWindow::createAction(Script* other) const {
    return std::make_shared<ActionSetWindow>(*this, other);
}

class ActionDataCheckWindowSize : public ActionData {
public:
    explicit ActionDataCheckWindowSize(FileStream& stream)
        : valueRegister(readInt(stream)), width(readText(stream)), height(readText(stream)) {}
    ActionPtr createAction(Script* other) const override;
    std::int32_t valueRegister;
    std::string width;
    std::string height;
};

class ActionCheckWindowSize : public ActionOf<ActionDataCheckWindowSize> {
public:
    using ActionOf::ActionOf;
    // Sizes far beyond any monitor give the same answer and leave room for the window's frame.
    static std::int32_t size(std::string_view text) {
        // kLargest is 1 << 20 = 1048576, so "5000000" becomes 1048576 and "-2000000" becomes
        // −1048576.
        return std::clamp(textToInt(text), -kLargest, kLargest);
    }
    static constexpr std::int32_t kLargest = 1 << 20;

    ActionResult run(Script& self) override {
        if (!singletons().window) return ActionResult::Finished;
        const std::int32_t w = size(resolveValue(data().width, &self, other()));
        const std::int32_t h = size(resolveValue(data().height, &self, other()));
        // The register receives the text "1" when the size fits and "0" otherwise.
        setValueRegister(data().valueRegister, window().fitsOnMonitor(w, h) ? "1" : "0");
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataCheckWindowSize::createAction(Script* other) const {
    return std::make_shared<ActionCheckWindowSize>(*this, other);
}

} // namespace

void registerWindowActions(ActionFactory& factory) {
    // The numbers are the action codes the factory maps to each definition.
    factory.add<ActionDataSetWindow>(76);
    factory.add<ActionDataCheckWindowSize>(137);
}

} // namespace bramble

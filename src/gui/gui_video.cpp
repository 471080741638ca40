/*
 * Plays a video inside a GUI item through a script action. The action opens the video, gives the
 * item a weak pointer to it, pauses music and sounds, and moves itself to the update list. Each
 * update then advances the video until it ends or any key is pressed. At that point the action
 * drops the video, resumes audio and fires the configured end event. The item itself only draws
 * whichever video is still alive.
 */
#include "gui/gui_video.h"

#include "app/engine.h"
#include "content/file_stream.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/video.h"
#include "script/action_factory.h"

namespace bramble {

void GuiVideo::update() {
    if (enabled && active) GuiItem::update();
}

void GuiVideo::render() {
    if (!drawable()) return;
    // The action owns the video, so once it drops the video the lock fails and nothing is drawn.
    if (const std::shared_ptr<Video> shown = video.lock()) shown->draw();
}

namespace {

class ActionDataGuiVideo final : public ActionData {
public:
    explicit ActionDataGuiVideo(FileStream& stream)
        : videoName(readText(stream)), endEvent(readText(stream)) {}
    ActionPtr createAction(Script* other) const override;

    std::string videoName;
    std::string endEvent;
};

void pauseAudio() {
    if (!singletons().audio) return;
    audio().pauseMusic(kPauseVideo);
    audio().pauseSounds(kPauseVideo);
}

void resumeAudio() {
    if (!singletons().audio) return;
    audio().resumeMusic(kPauseVideo);
    audio().resumeSounds(kPauseVideo);
}

class ActionGuiVideo final : public ActionOf<ActionDataGuiVideo> {
public:
    using ActionOf::ActionOf;
    // Music and sounds come back also when the action is cancelled from outside while playing.
    ~ActionGuiVideo() override {
        if (video_) resumeAudio();
    }

    ActionResult run(Script& self) override {
        item_ = dynamic_cast<GuiVideo*>(&self);
        // Run on anything other than a video item, the action ends at once and fires nothing.
        if (!item_) return ActionResult::Finished;
        auto video = std::make_shared<Video>();
        if (!video->open(data().videoName)) {
            // A video that fails to open ends straight away, firing the end event without touching
            // audio.
            item_->fireEvent(data().endEvent, item_);
            return ActionResult::Finished;
        }
        video_ = std::move(video);
        item_->video = video_;
        pauseAudio();
        // Keys already down are cleared so that they do not skip the video on its first update.
        if (singletons().input) input().clearAnyKey();
        return detachToUpdateList(self);
    }

    void update() override {
        if (!video_) return;
        const bool skipped = singletons().input && input().anyKey();
        // Any key pressed, or the end of the video, falls through to the shutdown below.
        if (!skipped && video_->playing()) {
            video_->update();
            return;
        }
        cancelled = true;
        // The item's update list holds this action, so the item is still there; the end event
        // comes last because its handler may close the GUI.
        item_->video.reset();
        // video_ is cleared before audio resumes, so the destructor does not resume it a second
        // time.
        video_.reset();
        resumeAudio();
        item_->fireEvent(data().endEvent, item_);
    }

private:
    GuiVideo* item_ = nullptr;
    std::shared_ptr<Video> video_;
};

ActionPtr ActionDataGuiVideo::createAction(Script* other) const {
    return std::make_shared<ActionGuiVideo>(*this, other);
}

} // namespace

void registerGuiVideoActions(ActionFactory& factory) {
    // Registers the video action's data type with the factory.
    factory.add<ActionDataGuiVideo>(160);
}

} // namespace bramble

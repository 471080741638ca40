#pragma once
// A cursor definition from the main data file: its GUI views and which of them shows while the
// left mouse button is held. Read the first time the definition is asked for and kept for the run.
//
// Payload: view count (int32); per view its kind (int32) and the view's own fields (see
// view/gui_view.h); then pressedView (int32).

#include "content/records.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bramble {

class FileStream;
class GuiView;

class CursorData : public DataBase {
public:
    CursorData();
    ~CursorData() override;

    // A view of an unknown kind leaves its slot empty, so the indices of the others stay.
    std::vector<std::unique_ptr<GuiView>> views;
    std::int32_t pressedView = 0;

    // Reads the payload from the main data file unless already loaded.
    void load();
    // Reads the payload from `stream` (replacing any views) and marks the record loaded.
    void read(FileStream& stream);
    // The view at `index`, or none outside the list or for an empty slot.
    GuiView* view(std::int32_t index) const;
};

} // namespace bramble

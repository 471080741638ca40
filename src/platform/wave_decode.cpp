#include "platform/sound_data.h"

namespace bramble {

// PCM decoding arrives with the audio code; until then a wave has no PCM data.
void Wave::decode() {}

} // namespace bramble

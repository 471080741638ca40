#include "platform/image.h"

namespace bramble {

// Picture decoding arrives with the image drawing code; until then an image has no texture.
void Image::decode() {}

} // namespace bramble

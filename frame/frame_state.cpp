// The one definition of the frame's module-wide state.
#include "frame/frame_state.h"

namespace syllabix {

std::int32_t liveObjectCount = 0;

}  // namespace syllabix

#include "downloader/console/draw_pacing.h"

#include <algorithm>

namespace pat {

DrawPacing::Clock::time_point DrawPacing::next_draw() const {
  return std::max(last_draw_ + frame, hold_until_);
}

int DrawPacing::sleep_ms(Clock::time_point now, bool change_pending) const {
  if (!holding(now) && !change_pending) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(next_draw() - now);
  return static_cast<int>(std::max<long>(left.count(), 0));
}

void DrawPacing::drawn(Clock::time_point now) {
  // A draw soon after the one before: the screen keeps changing.
  if (now - last_draw_ < 2 * busy_frame) hold_until_ = now + busy_frame;
  last_draw_ = now;
}

}  // namespace pat

#include "downloader/console/draw_pacing.h"

#include <gtest/gtest.h>

#include <vector>

namespace pat {
namespace {

using std::chrono::milliseconds;

// A screen that changes every 40 ms, as a moving record count does, drawn
// whenever the pacing lets it: the draws come once a busy frame after the
// first two, and a sleep never spins.
TEST(DrawPacing, AScreenThatKeepsChangingIsDrawnOnceABusyFrame) {
  const auto start = DrawPacing::Clock::now();
  DrawPacing pacing(start);
  std::vector<long> draws;
  bool pending = false;
  for (long ms = 0; ms <= 1000; ++ms) {
    const auto now = start + milliseconds(ms);
    if (ms % 40 == 0) pending = true;
    if (pending && pacing.may_draw(now)) {
      pacing.drawn(now);
      pending = false;
      draws.push_back(ms);
    } else if (pending || pacing.holding(now)) {
      EXPECT_GT(pacing.sleep_ms(now, pending), 0) << ms;
    }
  }
  EXPECT_EQ(draws, (std::vector<long>{0, 40, 240, 440, 640, 840}));
}

TEST(DrawPacing, AStillScreenIsDrawnAtOnceAndSleepsWithoutLimit) {
  const auto start = DrawPacing::Clock::now();
  DrawPacing pacing(start);
  EXPECT_TRUE(pacing.may_draw(start));
  pacing.drawn(start);
  // A second change within the frame waits for it, then is drawn.
  EXPECT_FALSE(pacing.may_draw(start + milliseconds(5)));
  EXPECT_EQ(pacing.sleep_ms(start + milliseconds(5), true), 5);
  // After a second of nothing the thread sleeps until told, hearing changes.
  const auto later = start + milliseconds(1000);
  EXPECT_EQ(pacing.sleep_ms(later, false), -1);
  EXPECT_FALSE(pacing.holding(later));
  EXPECT_TRUE(pacing.may_draw(later));
}

TEST(DrawPacing, AKeyEndsTheHold) {
  const auto start = DrawPacing::Clock::now();
  DrawPacing pacing(start);
  pacing.drawn(start);
  pacing.drawn(start + milliseconds(40));
  const auto typed = start + milliseconds(60);
  EXPECT_TRUE(pacing.holding(typed));
  EXPECT_FALSE(pacing.may_draw(typed));
  pacing.key(typed);
  EXPECT_FALSE(pacing.holding(typed));
  EXPECT_TRUE(pacing.may_draw(typed));
}

}  // namespace
}  // namespace pat

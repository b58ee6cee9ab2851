#pragma once

#include <chrono>

// When the terminal thread draws. A change is drawn at once when the screen
// has been still, at most once a frame otherwise; a screen that changes all
// the time (a record count moving some 25 times a second) is drawn once a
// busy frame, during which the thread does not listen for the changes at
// all: each wake-up and each write to the terminal costs the processor more
// than the drawing itself. A key ends the hold, so that what it changes
// shows at once.

namespace pat {

class DrawPacing {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds frame{10};
  static constexpr std::chrono::milliseconds busy_frame{200};

  // As if the last draw were long past: the first one starts no hold.
  explicit DrawPacing(Clock::time_point now) : last_draw_(now - 2 * busy_frame), hold_until_(now) {}

  // Whether the thread listens for changes, or only for keys.
  bool holding(Clock::time_point now) const { return now < hold_until_; }
  // May a pending change be drawn now?
  bool may_draw(Clock::time_point now) const { return now >= next_draw(); }
  // How long to sleep: -1 for no limit; the time to the next draw while a
  // change is pending or the hold lasts.
  int sleep_ms(Clock::time_point now, bool change_pending) const;

  void drawn(Clock::time_point now);
  void key(Clock::time_point now) { hold_until_ = now; }

 private:
  Clock::time_point next_draw() const;

  Clock::time_point last_draw_;
  Clock::time_point hold_until_;
};

}  // namespace pat

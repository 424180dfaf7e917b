// The three-second position capture, driven by the real Tk timers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app.h"
#include "automation/input.h"

namespace {

using apptest::pump_until;
using apptest::text_of;
using namespace std::chrono_literals;

// Runs the countdown on real timers and watches the button caption and the three position
// variables while the event loop is pumped. Each test starts with "cur" and 0, 0, so a switch to
// "fix" or a new coordinate can only come from a capture.
class CaptureTest : public apptest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    v.v_pos.set("cur");
    v.v_x.set("0");
    v.v_y.set("0");
  }
};

TEST_F(CaptureTest, CountsDownOnTheButtonThenTakesTheCursor) {
  SetCursorPos(321, 234);
  v.grab_position();
  // The first caption is set by the press itself, so it is taken here, before the loop has run any
  // timer.
  std::vector<std::string> captions{text_of(v.btn_getpos)};
  ASSERT_TRUE(pump_until(
      [&] {
        const std::string now = text_of(v.btn_getpos);
        if (now != captions.back()) {
          captions.push_back(now);
          // Nothing is taken before the last step.
          if (now != v.L("getpos")) {
            EXPECT_EQ(v.v_pos.get(), "cur");
          }
        }
        return now == v.L("getpos");
      },
      6s));
  EXPECT_EQ(captions, (std::vector<std::string>{"... 3", "... 2", "... 1",
                                                "Grab position (3 s)"}));
  EXPECT_EQ(v.v_x.get(), "321");
  EXPECT_EQ(v.v_y.get(), "234");
  EXPECT_EQ(v.v_pos.get(), "fix");
}

TEST_F(CaptureTest, ASecondPressRunsItsOwnCountdownAndCapturesLast) {
  SetCursorPos(111, 222);
  v.grab_position();
  ASSERT_TRUE(pump_until([&] { return text_of(v.btn_getpos) == "... 2"; }));
  // At one second a step, the second press comes about 1.5 seconds after the first. The first
  // countdown captures at about 3 seconds, the second shows "... 1" at about 3.5 and captures at
  // about 4.5.
  const auto half = std::chrono::steady_clock::now() + 500ms;
  pump_until([&] { return std::chrono::steady_clock::now() > half; });
  v.grab_position();
  EXPECT_EQ(text_of(v.btn_getpos), "... 3");

  // The first countdown ends first; the second is still pending, and the button shows its
  // normal caption until the second one steps again.
  ASSERT_TRUE(pump_until([&] { return v.v_x.get() == "111"; }, 6s));
  EXPECT_EQ(v.v_pos.get(), "fix");
  EXPECT_EQ(text_of(v.btn_getpos), v.L("getpos"));
  ASSERT_TRUE(pump_until([&] { return text_of(v.btn_getpos) == "... 1"; }));

  // Moved while the second countdown is pending: the cursor is read at the end, not at the press.
  SetCursorPos(555, 444);
  ASSERT_TRUE(pump_until([&] { return v.v_x.get() == "555"; }, 6s));
  EXPECT_EQ(v.v_y.get(), "444");
  EXPECT_EQ(text_of(v.btn_getpos), v.L("getpos"));
}

TEST_F(CaptureTest, TheNormalCaptionIsInTheCurrentLanguage) {
  v.lang = "de";
  // Calling the last step directly captures at once, without waiting for timers.
  v._countdown(0);
  EXPECT_EQ(text_of(v.btn_getpos), v.L("getpos"));
  EXPECT_EQ(text_of(v.btn_getpos), "Position holen (3 s)");
  EXPECT_EQ(v.v_pos.get(), "fix");
}

}  // namespace

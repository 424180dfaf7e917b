// The Tk binding against a real Tk on the private Xvfb.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include <tcl.h>

#include "core/end_process.h"  // VARNOLL_LEAK_CHECK
#include "support/configure_spy.h"
#include "support/xvfb.h"
#include "tk/tk.h"

namespace {

// One Tk per process: Tk's main window cannot come back once destroyed, so the test that
// destroys it runs in a process of its own (see the death-style test below).
tk::Root& root() {
  static std::unique_ptr<tk::Root> r = [] {
    testsupport::ensure_display();
    std::string error;
    auto made = tk::Root::create(&error);
    if (!made) ADD_FAILURE() << "Tk did not start: " << error;
    return made;
  }();
  return *r;
}

// Runs the event loop until `done` holds or a generous limit passes.
template <class Pred>
bool pump_until(Pred done) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    root().update();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(TkWords, TypedTextStaysOneWord) {
  // A text that looks like Tcl must arrive as the very same text, not run.
  const std::string hostile = "x]; set ::pwned 1; [list {";
  root().eval({"label", ".words", "-text", hostile});
  EXPECT_EQ(root().cget(".words", "-text"), hostile);
  EXPECT_EQ(root().eval({"info", "exists", "::pwned"}), "0");
  root().eval({"destroy", ".words"});
}

TEST(TkWords, ListsAndFontsAreProperTclLists) {
  EXPECT_EQ(tk::font("Segoe UI", 11, "bold"), "{Segoe UI} 11 bold");
  EXPECT_EQ(tk::font("Consolas", 10), "Consolas 10");
  EXPECT_EQ(tk::list({10, 4}), "10 4");
  EXPECT_EQ(root().eval({"llength", tk::list({"a b", "{", "c"})}), "3");
}

TEST(TkEval, ErrorsAreThrownWithTclsMessage) {
  try {
    root().eval({"no_such_command_here"});
    FAIL() << "no error";
  } catch (const tk::Error& e) {
    EXPECT_NE(std::string(e.what()).find("no_such_command_here"), std::string::npos);
  }
}

TEST(TkVariables, WriteNotificationRunsInsideEveryWrite) {
  tk::StringVar v(root(), "t_notify", "a");
  std::vector<std::string> seen;
  v.on_write([&] { seen.push_back(v.get()); });
  v.set("b");
  v.set("b");  // unchanged value: still notified
  root().eval({"set", "t_notify", "c"});  // a write from Tcl, as a widget makes it
  EXPECT_EQ(seen, (std::vector<std::string>{"b", "b", "c"}));
}

TEST(TkVariables, AWriteFromInsideItsOwnNotificationIsNotifiedToo) {
  tk::StringVar v(root(), "t_nested", "a");
  std::vector<std::string> seen;
  v.on_write([&] {
    seen.push_back(v.get());
    if (v.get() == "clash") v.set("resolved");
  });
  v.set("clash");
  EXPECT_EQ(seen, (std::vector<std::string>{"clash", "resolved"}));
  EXPECT_EQ(v.get(), "resolved");
}

TEST(TkVariables, FailingNotificationLeavesTheWrite) {
  tk::StringVar v(root(), "t_throw", "a");
  v.on_write([] { throw std::runtime_error("boom"); });
  v.set("b");
  EXPECT_EQ(v.get(), "b");
}

TEST(TkVariables, BooleansReadTheWayTkReadsThem) {
  tk::BoolVar b(root(), "t_bool", true);
  EXPECT_TRUE(b.get());
  b.set(false);
  EXPECT_FALSE(b.get());
  for (const char* yes : {"yes", "on", "true", "1", "TRUE", "t"}) {
    root().eval({"set", "t_bool", yes});
    EXPECT_TRUE(b.get()) << yes;
  }
  for (const char* no : {"no", "off", "false", "0", "n", "maybe", ""}) {
    root().eval({"set", "t_bool", no});
    EXPECT_FALSE(b.get()) << no;
  }
}

TEST(TkCommands, CommandsGetArgumentsAndErrorsEndOnlyThatCall) {
  std::vector<std::string> got;
  root().command("t_cmd", [&](const std::vector<std::string>& args) { got = args; });
  root().eval({"t_cmd", "a b", "{"});
  EXPECT_EQ(got, (std::vector<std::string>{"a b", "{"}));

  root().command("t_fail", [] { throw std::runtime_error("broken"); });
  EXPECT_THROW(root().eval({"t_fail"}), tk::Error);
  root().eval({"t_cmd", "still works"});
  EXPECT_EQ(got, (std::vector<std::string>{"still works"}));
}

// A configure redraws the widget even when it changes nothing; one that would set only
// what the widget already has is not made at all.
TEST(TkWidgets, ConfigureChangedSetsOnlyWhatDiffers) {
  root().eval({"label", ".t_spied", "-text", "a", "-fg", "#102030", "-bd", 2});
  testsupport::ConfigureSpy spy(root(), ".t_spied");
  root().configure_changed(".t_spied", {"-text", "a", "-fg", "#102030", "-bd", 2});
  EXPECT_TRUE(spy.calls().empty());
  root().configure_changed(".t_spied", {"-text", "b c", "-fg", "#102030", "-bd", 3});
  EXPECT_EQ(spy.calls(), std::vector<std::string>{".t_spied configure -text {b c} -bd 3"});
  EXPECT_EQ(root().cget(".t_spied", "-text"), "b c");
  EXPECT_EQ(root().cget(".t_spied", "-bd"), "3");
  EXPECT_THROW(root().configure_changed(".t_spied", {"-nosuchoption", "x"}), tk::Error);
  root().eval({"destroy", ".t_spied"});
}

TEST(TkTimers, AfterRunsOnceAndAFailingStepDoesNotStopTheLoop) {
  int runs = 0;
  root().after(1, [&] { ++runs; throw std::runtime_error("step failed"); });
  root().after(5, [&] { ++runs; });
  ASSERT_TRUE(pump_until([&] { return runs == 2; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  root().update();
  EXPECT_EQ(runs, 2);
}

TEST(TkPost, CallsFromSeveralThreadsRunOnTheUiThreadInPostingOrder) {
  constexpr int threads = 4, per_thread = 200;
  std::vector<std::pair<int, int>> ran;
  std::atomic<bool> off_thread{false};
  tk::Root& ui = root();  // made here, on this thread, before any worker exists
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < per_thread; ++i)
        ui.post([&, t, i] {
          if (!ui.on_ui_thread()) off_thread = true;
          ran.emplace_back(t, i);
        });
    });
  }
  for (auto& w : workers) w.join();
  ASSERT_TRUE(pump_until([&] { return ran.size() == threads * per_thread; }));
  EXPECT_FALSE(off_thread);
  // Each thread's calls keep their order, however the threads interleave.
  std::vector<int> next(threads, 0);
  for (auto [t, i] : ran) EXPECT_EQ(i, next[t]++) << "thread " << t;
}

TEST(TkPost, PostingWakesAWaitingLoop) {
  // vwait blocks inside Tcl's event wait; a post from another thread must wake it.
  root().eval({"set", "::t_flag", ""});
  root().command("t_mark", [] { root().eval({"set", "::t_flag", "posted"}); });
  root().eval({"after", "10000", "set", "::t_flag", "timeout"});
  std::thread poster([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    root().post([] { root().eval({"t_mark"}); });
  });
  root().eval({"vwait", "::t_flag"});
  poster.join();
  EXPECT_EQ(root().eval({"set", "::t_flag"}), "posted");
}

std::size_t open_descriptors() {
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++n;
  }
  return n;
}

// Runs `fn` on a thread that then ends without Tcl_FinalizeThread. Tcl's own data of such a
// thread stays for good, which a leak check would count against the test.
template <class Fn>
void on_unfinalized_thread(Fn fn) {
  std::thread([fn] {
#ifdef VARNOLL_LEAK_CHECK
    __lsan::ScopedDisabler tcl_keeps_its_thread_data;
#endif
    fn();
  }).join();
}

// A thread that waits for Tcl's events, or makes an interpreter, gets a notifier with a
// descriptor of its own.
TEST(TkNotifier, AThreadsDescriptorIsClosedWhenTheThreadEnds) {
  root();
  const std::size_t before = open_descriptors();
  for (int i = 0; i < 3; ++i) {
    on_unfinalized_thread([] { Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT); });
    on_unfinalized_thread([] { Tcl_DeleteInterp(Tcl_CreateInterp()); });
  }
  EXPECT_EQ(open_descriptors(), before);
  // The UI thread's loop still wakes for a post.
  std::atomic<bool> ran = false;
  std::thread([&] {
    const tk::WorkerThread tcl_state;
    root().post([&] { ran = true; });
  }).join();
  EXPECT_TRUE(pump_until([&] { return ran.load(); }));
}

TEST(TkPostDeathTest, CallsPostedAfterTheRootIsGoneDoNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a process of its own: the root window cannot come back once destroyed.
  EXPECT_EXIT(
      {
        testsupport::ensure_display();
        auto r = tk::Root::create();
        if (!r) std::exit(3);
        std::atomic<int> ran{0};
        r->post([&] { ++ran; });
        r->update();
        if (ran != 1) std::exit(4);
        r->eval({"destroy", "."});
        if (r->alive()) std::exit(5);
        std::thread([&] { r->post([&] { ++ran; }); }).join();
        r->after(0, [&] { ++ran; });
        r->update();
        std::exit(ran == 1 ? 0 : 6);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace

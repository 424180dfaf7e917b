// The one application object. Its fields are the shared state of every subsystem; its
// methods are defined in the folder of the subsystem that owns them (core/, automation/,
// recorder/, ui/). Workers read and write only the atomic fields below and reach the UI
// thread only through root.post().
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "recorder/macro.h"
#include "recorder/own_clicks.h"
#include "tk/tk.h"
#include "win32/win32.h"

// What a click worker needs for its whole run, taken on the UI thread when the run starts.
struct ClickSnapshot {
  double interval = 0.1;  // seconds, at least 0.001, possibly infinite
  bool right = false;
  std::optional<POINT> fixed;  // none: click at the cursor
  bool limited = false;
  long long limit_n = 0;
  std::uint64_t run = 0;  // the run this worker belongs to
};

class Varnoll {
 public:
  explicit Varnoll(tk::Root& root);
  Varnoll(const Varnoll&) = delete;
  Varnoll& operator=(const Varnoll&) = delete;

  // ---- core/: application object, text lookup, settings ------------------------------
  void on_close();
  std::string L(std::string_view key) const;
  std::vector<std::pair<std::string, std::string>> collect_settings() const;
  void save_settings();
  void load_settings();

  // ---- automation/: click run, position capture, hotkeys, clock -----------------------
  void start_clicking();
  void stop_clicking();
  void toggle();
  double interval_seconds();
  void click_loop(ClickSnapshot snapshot);
  void grab_position();
  void _countdown(int n);
  void resolve_hotkey_conflicts();
  void _sync_hotkey();
  void refresh_hotkey_choices();
  void update_hint();
  void hotkey_loop();
  void tick();
  void refresh_status();

  // ---- recorder/: recording and replay ------------------------------------------------
  // The macro status line and the record button (macro_status.cpp). `fmt` fills the
  // placeholders of the text, such as {{"n", 3}} for "{n}"; none leaves the text as it is.
  void macro_status(std::string_view key,
                    const std::vector<std::pair<std::string, long long>>& fmt = {});
  void refresh_macro_status();
  void update_rec_button();
  // Recording (recorder.cpp).
  void toggle_record();
  void start_record();
  void stop_record();
  // `hooked` runs once the hooks are in place and the thread can take its quit message.
  void _record_thread(std::uint64_t run, const std::function<void()>& hooked);
  LRESULT _mouse_proc(int nCode, WPARAM wParam, LPARAM lParam);
  LRESULT _kb_proc(int nCode, WPARAM wParam, LPARAM lParam);
  // The window saw a press or release of the primary button on the record, play or
  // stop-replay button (their own bindings call it): that event stays out of the macro.
  void _own_click(const WindowButton& stamp);
  // Replay (replay.cpp).
  void toggle_play();
  void start_play();
  void stop_play();
  void _play_thread(long long reps, bool loop, std::uint64_t run);
  // The replay thread's end steps, after _play_thread has let go of every key and button
  // it still held: `playing` cleared (for this run), the thread's input made sure to have
  // reached the system, `_play_done` posted.
  void _play_end(std::uint64_t run);
  // Refreshes the status line and clears `_play_settling` once the window and the hotkey
  // poller have handled the replay's input.
  void _play_done();
  void _await_hotkey_polls(std::uint64_t polls, std::uint64_t run);
  // Whether starts are still refused after the last replay's end; a refusal past its
  // deadline is dropped here.
  bool _play_refusing();
  // For the close: waits, a bounded time, until every replay thread has run its end steps,
  // so that its releases reach the system before the process ends.
  void _await_play_threads();
  // The macro library (library.cpp).
  void refresh_macro_list();
  std::string _safe_name(const std::string& name);
  void save_macro();
  void load_macro();
  void delete_macro();

  // ---- ui/: window, cards, language, always on top, glow ------------------------------
  void build_ui();
  std::string section(const std::string& parent, const std::string& key,
                      const std::string& info_key = {});
  std::string group(const std::string& parent, const std::string& key,
                    const std::string& info_key = {});
  std::string lbl(const std::string& parent, const std::string& key, tk::Words kw = {});
  void show_info(const std::string& info_key);
  std::string make_flag(const std::string& parent, const std::string& lang);
  void set_lang(const std::string& lang);
  void apply_language();
  void apply_topmost();
  void glow_loop();
  // The wheel handler: `delta` as Tk reports it, +120 per notch turned away from the user.
  void _wheel(int delta);

  // ---- plain fields, in construction order --------------------------------------------
  tk::Root& root;
  std::string lang = "de";
  std::atomic<bool> clicking{false};
  std::atomic<long long> count{0};
  std::optional<double> start_time;  // wall-clock seconds
  std::optional<std::string> sched_fired_minute;
  std::atomic<bool> recording{false};
  std::atomic<bool> playing{false};
  std::vector<MacroEvent> macro_events;
  std::mutex macro_events_lock;
  // Clicks on the recorder's own buttons, kept out of the macro; under macro_events_lock.
  OwnClicks own_clicks;
  std::atomic<double> rec_start{0.0};
  std::atomic<double> rec_last_move{0.0};
  // Atomic: the thread of a stopped recording may still be removing its hooks while the
  // next recording's thread installs its own.
  std::atomic<HHOOK> h_mouse{nullptr};
  std::atomic<HHOOK> h_kb{nullptr};
  std::atomic<DWORD> record_thread_id{0};  // 0: none
  std::atomic<HOOKPROC> _mouse_cb{nullptr};
  std::atomic<HOOKPROC> _kb_cb{nullptr};
  std::atomic<int> _hotkey_vk{117};
  std::atomic<int> _hotkey_rec_vk{118};
  std::atomic<int> _hotkey_play_vk{119};
  std::atomic<bool> _rec_moves{true};
  int _glow_i = 0;
  bool _resolving = false;

  // Tells an old click worker that its run is over, even when a new run has already set
  // `clicking` again before the old worker looked.
  std::atomic<std::uint64_t> click_run{0};
  // The same for recordings (the hooks of a recording thread that is still ending append
  // nothing to a newer recording) and for replays (an old replay thread neither goes on
  // beside a new one nor clears its `playing`).
  std::atomic<std::uint64_t> record_run{0};
  std::atomic<std::uint64_t> play_run{0};
  // Set by start_play and cleared only after the window and the hotkey poller have handled
  // everything the replay sent (_play_done): until then start_play and start_record refuse,
  // so a macro that clicks Play or Record, or presses a hotkey, cannot start itself again.
  // `playing` clears at the replay's end as before. UI thread only.
  bool _play_settling = false;
  // When the refusal ends at the latest; none until _play_done sets it. UI thread only.
  std::chrono::steady_clock::time_point _play_settle_deadline{};
  // Replay threads that have not yet run their end steps.
  std::atomic<int> _play_threads{0};
  // Polls the hotkey poller has made; _play_done waits for two more.
  std::atomic<std::uint64_t> hotkey_polls{0};

  // ---- Tk variables, in creation order -------------------------------------------------
  tk::StringVar v_h;
  tk::StringVar v_m;
  tk::StringVar v_s;
  tk::StringVar v_ms;
  tk::StringVar v_button;
  tk::StringVar v_pos;
  tk::StringVar v_x;
  tk::StringVar v_y;
  tk::BoolVar v_limit_on;
  tk::StringVar v_limit_n;
  tk::BoolVar v_sched_on;
  tk::StringVar v_sched_time;
  tk::StringVar v_hotkey;
  tk::BoolVar v_rec_moves;
  tk::StringVar v_reps;
  tk::BoolVar v_loop;
  tk::StringVar v_macro_name;
  tk::StringVar v_macro_sel;
  tk::BoolVar v_topmost;
  tk::StringVar v_hotkey_rec;
  tk::StringVar v_hotkey_play;

  // Captions whose text is one plain lookup: (widget path, text key), in registration order.
  std::vector<std::pair<std::string, std::string>> widgets;
  // The flag canvas of each language.
  std::map<std::string, std::string> flag_widgets;
  std::atomic<bool> hotkey_running{false};

  // ---- widget fields (Tk path names; empty until build_ui makes them) ------------------
  std::string title_lbl, subtitle_lbl, body, desc_lbl;
  std::string clock_lbl, date_lbl, rb_left, rb_right, rb_cur, rb_fix, btn_getpos;
  std::string cb_hotkey, btn_start, btn_stop, status_lbl;
  std::string cb_hotkey_rec, cb_hotkey_play, btn_rec, btn_play, btn_playstop,
      macro_status_lbl, btn_save, macro_combo, btn_load, btn_del;
  std::string clicks_lbl, runtime_lbl, hint_lbl, copyright_lbl;

  // ---- seams for tests -----------------------------------------------------------------
  // The wall clock that tick and start_clicking read; tests replace it.
  std::function<double()> wall_clock;
  // How often _sync_hotkey has run; tests count the runs of start-up. UI thread only.
  int sync_hotkey_runs = 0;
};

#include "win32/x11/keycodes.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include "win32/win32.h"
#include "win32/x11/display.h"
#include "win32/x11/keymap.h"

namespace win32::x11 {

void KeycodeMap::load(Display* display) {
  // A server with XKB tells a client that uses it (as Xlib does by itself) of a new mapping
  // only when asked, and then through XKB; others send the core MappingNotify to everyone.
  int opcode, event_base, error_base, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (xkb_event_ < 0 &&
      XkbQueryExtension(display, &opcode, &event_base, &error_base, &major, &minor)) {
    constexpr unsigned long changes = XkbMapNotifyMask | XkbNewKeyboardNotifyMask;
    if (XkbSelectEvents(display, XkbUseCoreKbd, changes, changes)) xkb_event_ = event_base;
  }
  fetch(display);
}

void KeycodeMap::fetch(Display* display) {
  keysyms_.clear();
  per_keycode_ = 0;
  XDisplayKeycodes(display, &min_, &max_);
  int per = 0;
  KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(min_), max_ - min_ + 1, &per);
  if (!syms) return;
  keysyms_.assign(syms, syms + static_cast<std::size_t>(max_ - min_ + 1) * per);
  per_keycode_ = per;
  XFree(syms);
}

void KeycodeMap::refresh(Display* display) {
  bool changed = false;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MappingNotify) {
      XRefreshKeyboardMapping(&event.xmapping);
      changed = changed || event.xmapping.request == MappingKeyboard;
    } else if (event.type == xkb_event_) {
      changed = true;
    }
  }
  if (changed) fetch(display);
}

KeySym KeycodeMap::at(int keycode, int level) const {
  if (keycode < min_ || keycode > max_ || level >= per_keycode_) return NoSymbol;
  return keysyms_[static_cast<std::size_t>(keycode - min_) * per_keycode_ + level];
}

std::vector<KeyCode> KeycodeMap::keycodes_of(KeySym keysym) const {
  std::vector<KeyCode> found;
  if (keysym == NoSymbol) return found;
  for (int code = min_; code <= max_; ++code)
    for (int level = 0; level < per_keycode_; ++level)
      if (at(code, level) == keysym) {
        found.push_back(static_cast<KeyCode>(code));
        break;
      }
  return found;
}

KeyCode KeycodeMap::keycode_for(KeySym keysym) const {
  if (keysym == NoSymbol) return 0;
  for (int level = 0; level < per_keycode_; ++level)
    for (int code = min_; code <= max_; ++code)
      if (at(code, level) == keysym) return static_cast<KeyCode>(code);
  return 0;
}

KeyCode KeycodeMap::bind_spare(Display* display, KeySym keysym, const std::bitset<256>& taken) {
  if (keysym == NoSymbol || keysyms_.empty()) return 0;
  // From the top: the low free keycodes are the likelier ones for a real keyboard to send.
  for (int code = max_; code > min_; --code) {
    bool empty = !taken[static_cast<std::size_t>(code)];
    for (int level = 0; level < per_keycode_ && empty; ++level)
      empty = at(code, level) == NoSymbol;
    if (!empty) continue;
    XChangeKeyboardMapping(display, code, 1, &keysym, 1);
    XSync(display, False);
    fetch(display);
    return at(code, 0) == keysym ? static_cast<KeyCode>(code) : 0;
  }
  return 0;
}

unsigned KeycodeMap::vk_of(KeyCode keycode) const {
  for (int level = 0; level < per_keycode_; ++level)
    if (unsigned vk = vk_for_keysym(at(keycode, level))) return vk;
  return 0;
}

namespace {

using Clock = std::chrono::steady_clock;

// How long a lent keycode stays bound after it was last sent: a client reads the key's
// events and translates them later, with the mapping it has been told of by then.
constexpr auto KEEP = std::chrono::seconds(2);

struct Loan {
  KeySym keysym;
  KeyCode code;
  Clock::time_point until;  // not given back before, and not while the key is down
};

bool is_down(const char keys[32], KeyCode code) {
  return keys[code / 8] & (1 << (code % 8));
}

// Unbinds the keycode, unless someone else has bound it to something else meanwhile. Lent
// keycodes carried nothing before.
void unbind(Display* display, const Loan& loan) {
  int per = 0;
  KeySym* syms = XGetKeyboardMapping(display, loan.code, 1, &per);
  const bool ours = syms && per > 0 && syms[0] == loan.keysym;
  if (syms) XFree(syms);
  if (!ours) return;
  KeySym none = NoSymbol;
  XChangeKeyboardMapping(display, loan.code, 1, &none, 1);
}

class Lender {
 public:
  KeyCode keycode_to_send(Display* display, KeycodeMap& map, KeySym keysym, bool press);
  void end(Display* display, bool xtest);

 private:
  Loan* find(KeySym keysym);
  std::bitset<256> lent_now() const;
  void start_returner();
  void return_loop();
  void return_due(Display* display);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Loan> loans_;
  std::bitset<256> ever_lent_;
  bool returner_ = false;  // a thread waits to give the loans back
  bool ended_ = false;
};

Loan* Lender::find(KeySym keysym) {
  auto it = std::find_if(loans_.begin(), loans_.end(),
                         [&](const Loan& loan) { return loan.keysym == keysym; });
  return it == loans_.end() ? nullptr : &*it;
}

std::bitset<256> Lender::lent_now() const {
  std::bitset<256> codes;
  for (const Loan& loan : loans_) codes.set(loan.code);
  return codes;
}

KeyCode Lender::keycode_to_send(Display* display, KeycodeMap& map, KeySym keysym, bool press) {
  std::lock_guard lock(mutex_);
  if (ended_) {
    KeyCode code = map.keycode_for(keysym);
    return code && !ever_lent_[code] ? code : 0;
  }
  if (Loan* loan = find(keysym)) {
    loan->until = Clock::now() + KEEP;
    start_returner();
    return loan->code;
  }
  KeyCode code = map.keycode_for(keysym);
  // A keycode given back since, which this connection has not been told of yet.
  if (code && ever_lent_[code]) {
    map.reload(display);
    code = map.keycode_for(keysym);
  }
  if (code || !press) return code;
  code = map.bind_spare(display, keysym, lent_now());
  if (!code) return 0;
  loans_.push_back({keysym, code, Clock::now() + KEEP});
  ever_lent_.set(code);
  start_returner();
  return code;
}

void Lender::start_returner() {
  if (returner_) return;
  try {
    std::thread([this] { return_loop(); }).detach();
    returner_ = true;
  } catch (...) {
    // No thread: the loans go back at the end, or with the next loan's thread.
  }
}

// The returner's body: on a connection of its own, since the threads that sent may be gone.
void Lender::return_loop() {
  try {
    DisplayPtr display = open_display();
    std::unique_lock lock(mutex_);
    while (display && !ended_ && !loans_.empty()) {
      auto next = std::min_element(loans_.begin(), loans_.end(), [](auto& a, auto& b) {
                    return a.until < b.until;
                  })->until;
      if (Clock::now() < next)
        wake_.wait_until(lock, next);
      else
        return_due(display.get());
    }
    returner_ = false;
  } catch (...) {
    std::lock_guard lock(mutex_);
    returner_ = false;
  }
}

void Lender::return_due(Display* display) {
  char keys[32];
  XQueryKeymap(display, keys);
  const auto now = Clock::now();
  std::erase_if(loans_, [&](Loan& loan) {
    if (loan.until > now) return false;
    // Still held, by a replay stopped between press and release, say: a release may come.
    if (is_down(keys, loan.code)) {
      loan.until = now + KEEP;
      return false;
    }
    unbind(display, loan);
    return true;
  });
  XSync(display, False);
}

void Lender::end(Display* display, bool xtest) {
  std::unique_lock lock(mutex_);
  ended_ = true;
  wake_.notify_all();
  if (!display) return;
  char keys[32];
  XQueryKeymap(display, keys);
  auto last = Clock::now();
  for (Loan& loan : loans_) {
    // Once unbound, a key left down could never be released: no keyboard has it.
    if (xtest && is_down(keys, loan.code)) {
      XTestFakeKeyEvent(display, loan.code, False, CurrentTime);
      loan.until = Clock::now() + KEEP;
    }
    last = std::max(last, loan.until);
  }
  XSync(display, False);
  // The keys' last events are still to be translated by the clients they went to.
  while (Clock::now() < last) wake_.wait_until(lock, last);
  for (const Loan& loan : loans_) unbind(display, loan);
  loans_.clear();
  XSync(display, False);
}

Lender& lender() {
  // Never destroyed: threads left running at exit may still send keys.
  static auto* the_lender = new Lender;
  return *the_lender;
}

}  // namespace

KeyCode keycode_to_send(Display* display, KeycodeMap& map, KeySym keysym, bool press) {
  return lender().keycode_to_send(display, map, keysym, press);
}

void end_lending(Display* display, bool xtest) {
  lender().end(display, xtest);
}

}  // namespace win32::x11

void win32::end_input() {
  win32::x11::Connection* connection = win32::x11::thread_connection();
  win32::x11::end_lending(connection ? connection->display.get() : nullptr,
                          connection && connection->xtest);
}

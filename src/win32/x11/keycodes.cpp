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

KeyCode KeycodeMap::spare(const std::bitset<256>& taken) const {
  // From the top: the low free keycodes are the likelier ones for a real keyboard to send.
  for (int code = max_; code > min_; --code) {
    bool empty = !taken[static_cast<std::size_t>(code)];
    for (int level = 0; level < per_keycode_ && empty; ++level)
      empty = at(code, level) == NoSymbol;
    if (empty) return static_cast<KeyCode>(code);
  }
  return 0;
}

bool KeycodeMap::bind(Display* display, KeyCode code, KeySym keysym) {
  if (keysym == NoSymbol || keysyms_.empty()) return false;
  XChangeKeyboardMapping(display, code, 1, &keysym, 1);
  XSync(display, False);
  fetch(display);
  return at(code, 0) == keysym;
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
  // The server's mapping changes outside the lock; meanwhile the loan is neither used nor
  // changed by others, and a thread that wants its key waits.
  enum Step { binding, lent, returning } step;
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

// No lock is held across a round trip to the server: a key of the layout only looks at the
// loans, and is never held up by a lent key's binding or giving back.
class Lender {
 public:
  KeyCode keycode_to_send(Display* display, KeycodeMap& map, KeySym keysym, bool press);
  void end(Display* display, bool xtest);

 private:
  Loan* find(KeySym keysym);
  std::bitset<256> lent_now() const;
  bool in_flight() const;
  KeyCode lend(std::unique_lock<std::mutex>& lock, Display* display, KeycodeMap& map,
               KeySym keysym);
  void start_returner();
  void return_loop();
  void return_due(std::unique_lock<std::mutex>& lock, Display* display);

  std::mutex mutex_;
  std::condition_variable changed_;  // a loan changed its step, went, or the lender ended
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

bool Lender::in_flight() const {
  return std::any_of(loans_.begin(), loans_.end(),
                     [](const Loan& loan) { return loan.step != Loan::lent; });
}

KeyCode Lender::keycode_to_send(Display* display, KeycodeMap& map, KeySym keysym, bool press) {
  std::unique_lock lock(mutex_);
  bool reloaded = false;
  for (;;) {
    if (ended_) {
      KeyCode code = map.keycode_for(keysym);
      return code && !ever_lent_[code] ? code : 0;
    }
    if (Loan* loan = find(keysym)) {
      if (loan->step != Loan::lent) {
        changed_.wait(lock);
        continue;
      }
      loan->until = Clock::now() + KEEP;
      start_returner();
      return loan->code;
    }
    KeyCode code = map.keycode_for(keysym);
    // A keycode given back since, which this connection has not been told of yet.
    if (code && ever_lent_[code] && !reloaded) {
      lock.unlock();
      map.reload(display);
      lock.lock();
      reloaded = true;
      continue;
    }
    if (code || !press) return code;
    return lend(lock, display, map, keysym);
  }
}

KeyCode Lender::lend(std::unique_lock<std::mutex>& lock, Display* display, KeycodeMap& map,
                     KeySym keysym) {
  const KeyCode code = map.spare(lent_now());
  if (!code) return 0;
  loans_.push_back({keysym, code, {}, Loan::binding});
  ever_lent_.set(code);
  lock.unlock();
  const bool bound = map.bind(display, code, keysym);
  lock.lock();
  Loan* loan = find(keysym);
  changed_.notify_all();
  if (!bound) {
    std::erase_if(loans_, [&](const Loan& l) { return &l == loan; });
    return 0;
  }
  loan->step = Loan::lent;
  loan->until = Clock::now() + KEEP;
  // Bound while the lender ended: the end gives it back, and nothing is sent on it.
  if (ended_) return 0;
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
      Clock::time_point next = Clock::time_point::max();
      for (const Loan& loan : loans_)
        if (loan.step == Loan::lent) next = std::min(next, loan.until);
      if (next == Clock::time_point::max())  // each is being bound
        changed_.wait(lock);
      else if (Clock::now() < next)
        changed_.wait_until(lock, next);
      else
        return_due(lock, display.get());
    }
    returner_ = false;
  } catch (...) {
    std::lock_guard lock(mutex_);
    returner_ = false;
  }
}

void Lender::return_due(std::unique_lock<std::mutex>& lock, Display* display) {
  const auto now = Clock::now();
  std::vector<Loan> due;
  for (Loan& loan : loans_)
    if (loan.step == Loan::lent && loan.until <= now) {
      loan.step = Loan::returning;
      due.push_back(loan);
    }
  lock.unlock();
  char keys[32];
  XQueryKeymap(display, keys);
  std::vector<KeySym> kept;
  for (const Loan& loan : due) {
    // Still held, by a replay stopped between press and release, say: a release may come.
    if (is_down(keys, loan.code))
      kept.push_back(loan.keysym);
    else
      unbind(display, loan);
  }
  XSync(display, False);
  lock.lock();
  std::erase_if(loans_, [&](Loan& loan) {
    if (loan.step != Loan::returning) return false;
    if (std::find(kept.begin(), kept.end(), loan.keysym) == kept.end()) return true;
    loan.step = Loan::lent;
    loan.until = Clock::now() + KEEP;
    return false;
  });
  changed_.notify_all();
}

void Lender::end(Display* display, bool xtest) {
  std::unique_lock lock(mutex_);
  ended_ = true;
  changed_.notify_all();
  if (!display) return;
  // A binding or giving back under way ends with its round trip; one whose connection is
  // gone may never end.
  changed_.wait_for(lock, std::chrono::seconds(1), [this] { return !in_flight(); });
  std::vector<Loan> loans;
  for (const Loan& loan : loans_)
    if (loan.step == Loan::lent) loans.push_back(loan);
  lock.unlock();
  char keys[32];
  XQueryKeymap(display, keys);
  auto last = Clock::now();
  for (Loan& loan : loans) {
    // Once unbound, a key left down could never be released: no keyboard has it.
    if (xtest && is_down(keys, loan.code)) {
      XTestFakeKeyEvent(display, loan.code, False, CurrentTime);
      loan.until = Clock::now() + KEEP;
    }
    last = std::max(last, loan.until);
  }
  XSync(display, False);
  // The keys' last events are still to be translated by the clients they went to.
  std::this_thread::sleep_until(last);
  for (const Loan& loan : loans) unbind(display, loan);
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

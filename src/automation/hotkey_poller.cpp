#include <array>
#include <chrono>
#include <thread>

#include "core/varnoll.h"

namespace {

constexpr auto POLL_PERIOD = std::chrono::milliseconds(30);
constexpr unsigned KEY_DOWN_BIT = 0x8000;

}  // namespace

// Samples the key state instead of hooking the keyboard, so the focused application still
// gets every key. A press is the change from up to down between two polls of a role.
void Varnoll::hotkey_loop() {
  const std::array<std::atomic<int>*, 3> keys{&_hotkey_vk, &_hotkey_rec_vk, &_hotkey_play_vk};
  const std::array<void (Varnoll::*)(), 3> actions{&Varnoll::toggle, &Varnoll::toggle_record,
                                                   &Varnoll::toggle_play};
  std::array<bool, 3> prev{false, false, false};
  const tk::WorkerThread tcl_state;  // given back when the poller ends
  try {
    while (hotkey_running) {
      try {
        std::array<bool, 3> states{};
        for (std::size_t i = 0; i < keys.size(); ++i)
          states[i] = (static_cast<unsigned>(static_cast<unsigned short>(
                           GetAsyncKeyState(keys[i]->load()))) &
                       KEY_DOWN_BIT) != 0;
        for (std::size_t i = 0; i < keys.size(); ++i)
          if (states[i] && !prev[i]) root.post([this, action = actions[i]] { (this->*action)(); });
        prev = states;
      } catch (...) {
        // One failed poll; the next one tries again.
      }
      ++hotkey_polls;
      std::this_thread::sleep_for(POLL_PERIOD);
    }
  } catch (...) {
  }
}

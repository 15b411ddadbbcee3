#pragma once
// The user's "stop" for a run that goes on in a thread of its own: set from the window's
// thread, seen by the sending thread between messages, while a message travels and during any
// wait, which it ends at once.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace mail {

class CancelFlag {
  public:
    void request() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requested_ = true;
        }
        woken_.notify_all();
    }
    bool requested() const { return requested_.load(); }
    // Waits ms milliseconds, or less when the stop comes first; true when it came.
    bool waitFor(int ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        return woken_.wait_for(lock, std::chrono::milliseconds(ms),
                               [this] { return requested_.load(); });
    }

  private:
    std::atomic<bool> requested_{false};
    std::mutex mutex_;
    std::condition_variable woken_;
};

}  // namespace mail

#include "db/AnswerDeadline.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <sys/socket.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Watch {
    int socket = -1;
    Clock::time_point deadline;
    bool expired = false;
};

// The watches of every connection, and the one thread that shuts a socket
// whose time is up. It lives as long as the program: a statement may wait
// until its very end.
class Watcher {
public:
    static Watcher &instance()
    {
        static Watcher *watcher = new Watcher; // never destroyed: its thread runs to the end
        return *watcher;
    }

    std::uint64_t add(int socket, Clock::time_point deadline)
    {
        std::lock_guard lock(mutex);
        const std::uint64_t id = ++lastId;
        watches.emplace(id, Watch{socket, deadline});
        // The thread is woken only when it would sleep past this deadline:
        // one statement after another, it sleeps on.
        if (deadline < wakeAt)
            changed.notify_one();
        return id;
    }

    void remove(std::uint64_t id)
    {
        std::lock_guard lock(mutex);
        watches.erase(id);
    }

    bool expired(std::uint64_t id)
    {
        std::lock_guard lock(mutex);
        const auto found = watches.find(id);
        return found != watches.end() && found->second.expired;
    }

private:
    Watcher()
    {
        std::thread([this] { run(); }).detach();
    }

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            Clock::time_point next = Clock::time_point::max();
            const Clock::time_point now = Clock::now();
            for (auto &[id, watch] : watches) {
                if (watch.expired)
                    continue;
                if (watch.deadline <= now) {
                    // Under the lock: a watch removed before this point is never shut.
                    ::shutdown(watch.socket, SHUT_RDWR);
                    watch.expired = true;
                } else if (watch.deadline < next) {
                    next = watch.deadline;
                }
            }
            wakeAt = next;
            if (next == Clock::time_point::max())
                changed.wait(lock);
            else
                changed.wait_until(lock, next);
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::uint64_t, Watch> watches;
    std::uint64_t lastId = 0;
    Clock::time_point wakeAt = Clock::time_point::min(); // when the thread wakes next; min until it first sleeps
};

} // namespace

AnswerDeadline::AnswerDeadline(int socket, int seconds)
{
    if (socket >= 0 && seconds > 0)
        id = Watcher::instance().add(socket, Clock::now() + std::chrono::seconds(seconds));
}

AnswerDeadline::~AnswerDeadline()
{
    if (id)
        Watcher::instance().remove(id);
}

bool AnswerDeadline::expired() const { return id && Watcher::instance().expired(id); }

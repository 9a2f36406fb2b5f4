#pragma once

#include <cstdint>

// Part of the database client: a bound on how long a statement waits for its
// server's answer. The drivers wait in blocking calls that no flag of theirs
// limits; when the limit passes, the connection's socket is shut, which ends
// the wait at once with a lost connection (the server, seeing the
// connection end, rolls back what it holds). One watcher thread serves every
// connection of the program.
class AnswerDeadline {
public:
    // Watches the socket for the given seconds from now; no limit for a
    // socket below 0 or for 0 seconds.
    AnswerDeadline(int socket, int seconds);
    // Stops watching: from here on the socket is never shut by this watch.
    ~AnswerDeadline();
    AnswerDeadline(const AnswerDeadline &) = delete;
    AnswerDeadline &operator=(const AnswerDeadline &) = delete;

    // Whether the limit passed and the socket was shut.
    bool expired() const;

private:
    std::uint64_t id = 0; // 0 when nothing is watched
};

// Runs a command and writes its wall time in seconds (to the microsecond,
// finer than GNU time's hundredths, which a start-up of 20 ms needs) and its
// peak memory in kB into a file: "SECONDS KB". The exit status is the
// command's own.
//
//   az_bench_time FILE COMMAND [ARGUMENTS...]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: az_bench_time FILE COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("az_bench_time: fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror("az_bench_time: exec");
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) < 0) {
        std::perror("az_bench_time: wait");
        return 2;
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    const double seconds = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
    std::FILE *out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror("az_bench_time: output file");
        return 2;
    }
    std::fprintf(out, "%.6f %ld\n", seconds, usage.ru_maxrss);
    std::fclose(out);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

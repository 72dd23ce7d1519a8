// Whole-process timings of several commands, run in turn, round after round.
//
//   sekcja_alternate N 'command 1' 'command 2' ...
//
// Each round runs every command once, one after the other, so a machine whose
// speed drifts from minute to minute (a shared virtual machine) slows them
// all alike; timing each command in a block of its own, as a plain benchmark
// runner does, lets the drift decide the comparison.  The first 10 rounds
// warm up.  Prints, per command, the median, lower quartile and 10th
// percentile in milliseconds, and the median's ratio to the first command's.
// A command is split at blanks (no quoting) and run without a shell, its
// standard output and error sent to /dev/null.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ROUNDS 'command' ['command' ...]\n", argv[0]);
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    const int warm = 10;
    std::vector<std::vector<std::string>> cmds;
    for (int j = 2; j < argc; ++j) {
        std::istringstream in(argv[j]);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        cmds.push_back(words);
    }
    std::vector<std::vector<double>> ms(cmds.size());
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    for (int i = 0; i < rounds + warm; ++i)
        for (std::size_t j = 0; j < cmds.size(); ++j) {
            std::vector<char*> av;
            for (std::string& w : cmds[j]) av.push_back(&w[0]);
            av.push_back(nullptr);
            const auto t0 = std::chrono::steady_clock::now();
            pid_t pid;
            if (posix_spawn(&pid, av[0], &quiet, nullptr, av.data(), environ) != 0) {
                std::fprintf(stderr, "cannot run %s\n", av[0]);
                return 2;
            }
            int status = 0;
            waitpid(pid, &status, 0);
            const auto t1 = std::chrono::steady_clock::now();
            if (i >= warm) ms[j].push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
    double first = 0.0;
    for (std::size_t j = 0; j < cmds.size(); ++j) {
        std::vector<double>& t = ms[j];
        std::sort(t.begin(), t.end());
        const double median = t[t.size() / 2];
        if (j == 0) first = median;
        std::printf("%-50s median %.3f ms  p25 %.3f  p10 %.3f  ratio %.3f\n", argv[2 + j], median,
                    t[t.size() / 4], t[t.size() / 10], median / first);
    }
    return 0;
}

// Times whole runs of two commands on a small list, paired and interleaved, as a user waits for
// them: quillon converting it, and `cat in > out` copying it. Each round runs both, in turns
// that alternate which goes first, so drift of the machine falls on both alike. Prints the
// median wall time of each and the median of the per-round ratios.
//   quillon_startup ROUNDS QUILLON LAYOUT LIST OUTPUT
// Both commands write OUTPUT; after every run its bytes are checked (cat's must be the list,
// quillon's those of its first run), so neither can skip its work.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs argv with its standard output on `output` (created, or truncated) when
// `stdout_is_output`, else on /dev/null; returns the seconds it took, or -1 when it failed.
double timed_run(const std::vector<const char*>& argv, const char* output, bool stdout_is_output) {
  const double start = now();
  const pid_t child = fork();
  if (child == 0) {
    const int fd = stdout_is_output ? open(output, O_WRONLY | O_CREAT | O_TRUNC, 0666)
                                    : open("/dev/null", O_WRONLY);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
    execv(argv[0], const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const double seconds = now() - start;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// The bytes of the file at `path`; empty when it cannot be read.
std::string file_bytes(const char* path) {
  std::string bytes;
  if (std::FILE* file = std::fopen(path, "rb")) {
    char block[65536];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) {
      bytes.append(block, got);
    }
    std::fclose(file);
  }
  return bytes;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fputs("usage: quillon_startup ROUNDS QUILLON LAYOUT LIST OUTPUT\n", stderr);
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  const char* list = argv[4];
  const char* output = argv[5];
  const std::vector<const char*> quillon = {argv[2], argv[3], list, output, nullptr};
  const std::vector<const char*> cat = {"/bin/cat", list, nullptr};

  // What each must leave behind: the list for cat, for quillon what its first run wrote (one run
  // of each first, which also warms the cache).
  const std::string copied = file_bytes(list);
  if (timed_run(quillon, output, false) < 0) return 1;
  const std::string converted = file_bytes(output);
  if (converted.empty() || timed_run(cat, output, true) < 0 || file_bytes(output) != copied) {
    return 1;
  }

  std::vector<double> own, copy, ratio;
  for (int round = 0; round < rounds; ++round) {
    double a = 0, b = 0;
    for (int turn = 0; turn < 2; ++turn) {
      if ((round + turn) % 2 == 0) {
        a = timed_run(quillon, output, false);
        if (a < 0 || file_bytes(output) != converted) return 1;
      } else {
        b = timed_run(cat, output, true);
        if (b < 0 || file_bytes(output) != copied) return 1;
      }
    }
    own.push_back(a);
    copy.push_back(b);
    ratio.push_back(a / b);
  }
  std::printf("%.3f ms %.3f ms %.3f\n", median(own) * 1e3, median(copy) * 1e3, median(ratio));
  return 0;
}

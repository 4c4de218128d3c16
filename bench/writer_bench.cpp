// writer_bench: how fast the database writer is, against mdb-export reading
// the same file back, measured in the same run. Not a test: it prints
// figures and judges nothing.
//
//   writer_bench [--herbs N] [--categories N] [--memo-bytes N]
//
// Defaults: 100,000 herbs in 100 categories, memos of about 160 bytes. It runs
// gen_herbs (beside this program) to write the database into a temporary
// directory, then mdb-export on both tables, and prints each one's wall time
// and peak memory (getrusage of the child), the file size and the ratios.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Measure {
  bool ok = false;
  double seconds = 0;
  double peak_mb = 0;
};

// Runs argv with stdout to `out_path` and returns its time and peak memory.
Measure Run(const std::vector<std::string>& argv, const std::string& out_path) {
  Measure m;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return m;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peak_mb = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
  m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  std::string herbs = "100000", categories = "100", memo_bytes = "160";
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string arg = argv[i];
    if (arg == "--herbs")
      herbs = argv[i + 1];
    else if (arg == "--categories")
      categories = argv[i + 1];
    else if (arg == "--memo-bytes")
      memo_bytes = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: writer_bench [--herbs N] [--categories N] [--memo-bytes N]\n");
      return 2;
    }
  }
  namespace fs = std::filesystem;
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const std::string gen = (self.parent_path() / "gen_herbs").string();
  std::string pattern = (fs::temp_directory_path() / "writer-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("writer_bench: mkdtemp");
    return 1;
  }
  const fs::path dir = pattern;
  const std::string db = (dir / "herbs.mdb").string();

  Measure write =
      Run({gen, categories, herbs, db, "--memo-bytes", memo_bytes}, (dir / "gen.out").string());
  Measure read_content = Run({"mdb-export", db, "EH_QORVA_CONTENT"}, "/dev/null");
  Measure read_types = Run({"mdb-export", db, "EH_QORVA_TYPE"}, "/dev/null");
  std::error_code ec;
  const double size_mb = static_cast<double>(fs::file_size(db, ec)) / (1024.0 * 1024.0);
  fs::remove_all(dir, ec);
  if (!write.ok || !read_content.ok || !read_types.ok) {
    std::fprintf(stderr, "writer_bench: a step failed (gen_herbs %s, mdb-export %s/%s)\n",
                 write.ok ? "ok" : "failed", read_content.ok ? "ok" : "failed",
                 read_types.ok ? "ok" : "failed");
    return 1;
  }
  const double read_seconds = read_content.seconds + read_types.seconds;
  const double read_peak = std::max(read_content.peak_mb, read_types.peak_mb);
  std::printf("database: %s herbs in %s categories, memos ~%s bytes, file %.1f MiB\n",
              herbs.c_str(), categories.c_str(), memo_bytes.c_str(), size_mb);
  std::printf("%-26s %8.3f s   peak %7.1f MiB\n", "writer (gen_herbs)", write.seconds,
              write.peak_mb);
  std::printf("%-26s %8.3f s   peak %7.1f MiB\n", "reader (mdb-export, both)", read_seconds,
              read_peak);
  std::printf("writer/reader: time %.2f, peak memory %.2f\n", write.seconds / read_seconds,
              write.peak_mb / read_peak);
  return 0;
}

#include "writer/atomic_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace herbal::writer {
namespace {

Status Errno(const std::string& what, const std::string& path) {
  return Status::IOError(what + " " + path + ": " + std::strerror(errno));
}

// The temporary files not yet committed, where a signal handler can read
// them: fixed slots of fixed size, taken and given back with atomic flags,
// so the handler neither allocates nor locks. A file that finds no free slot
// is still deleted by its destructor, only not on a signal.
constexpr int kSlots = 16;
constexpr size_t kSlotName = 4096;
struct TemporarySlot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 holds a name
  char name[kSlotName];
};
TemporarySlot temporary_files[kSlots];

int TakeSlot(const std::string& name) {
  if (name.size() >= kSlotName) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = 0;
    if (temporary_files[i].state.compare_exchange_strong(expected, 1)) {
      std::memcpy(temporary_files[i].name, name.c_str(), name.size() + 1);
      temporary_files[i].state.store(2);
      return i;
    }
  }
  return -1;
}

void GiveBackSlot(int slot) {
  if (slot >= 0) temporary_files[slot].state.store(0);
}

extern "C" void RemoveTemporaryFilesAndDie(int signal_number) {
  for (TemporarySlot& slot : temporary_files) {
    if (slot.state.load() == 2) unlink(slot.name);
  }
  // The handler was installed with SA_RESETHAND: the default action now
  // ends the process as the signal would have.
  raise(signal_number);
}

}  // namespace

void RemoveTemporaryFilesOnSignals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = RemoveTemporaryFilesAndDie;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, s);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
}

herbal::Status AtomicFile::Open(const std::string& path, std::unique_ptr<OutputFile>* file) {
  // A rewritten file keeps its mode; a new database is an ordinary file.
  mode_t mode = 0644;
  struct stat target;
  if (stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode)) mode = target.st_mode & 07777;
  std::string pattern = path + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // No signal between the file's making and its entry in the handlers' list.
  sigset_t signals, before;
  sigemptyset(&signals);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, s);
  pthread_sigmask(SIG_BLOCK, &signals, &before);
  int fd = mkstemp(name.data());  // mode 0600 until the mode is set
  const int slot = fd >= 0 ? TakeSlot(name.data()) : -1;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (fd < 0) return Errno("cannot create", path);
  if (fchmod(fd, mode) != 0) {
    GiveBackSlot(slot);
    close(fd);
    unlink(name.data());
    return Errno("cannot set the mode of", path);
  }
  file->reset(new AtomicFile(path, name.data(), fd, slot));
  return Status::OK();
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) close(fd_);
  if (!committed_) unlink(temp_path_.c_str());
  GiveBackSlot(slot_);
}

herbal::Status AtomicFile::WriteAt(uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Errno("cannot write", temp_path_);
    bytes.remove_prefix(static_cast<size_t>(n));
    offset += static_cast<uint64_t>(n);
  }
  return Status::OK();
}

herbal::Status AtomicFile::Commit() {
  if (fsync(fd_) != 0) return Errno("cannot flush", temp_path_);
  int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) return Errno("cannot close", temp_path_);
  if (rename(temp_path_.c_str(), path_.c_str()) != 0) return Errno("cannot rename to", path_);
  committed_ = true;
  GiveBackSlot(slot_);
  slot_ = -1;
  return Status::OK();
}

}  // namespace herbal::writer

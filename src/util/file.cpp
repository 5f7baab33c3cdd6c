/*
 * Opens a path once, keeps the descriptor only when fstat shows a regular file, and otherwise
 * closes it and records a reason. The type is checked on the open descriptor, so the file judged
 * is the file read later. Both readers use pread with an offset of their own, so neither disturbs
 * the other and they may be called in any order.
 */
#include "util/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

std::string notRegular(mode_t mode) {
  const char* kind = S_ISDIR(mode)                    ? "a directory"
                     : S_ISFIFO(mode)                 ? "a FIFO"
                     : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                     : S_ISSOCK(mode)                 ? "a socket"
                                                      : nullptr;
  return kind ? std::string(kind) + ", not a regular file" : "not a regular file";
}

}  // namespace

RegularFile::RegularFile(const std::string& path) {
  // O_NONBLOCK: opening a FIFO without a writer returns at once instead of waiting.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Only ENOENT counts as missing; a file that exists but may not be opened keeps missing_ false
    // and reports the system's reason.
    missing_ = errno == ENOENT;
    error_ = missing_ ? "no such file" : std::strerror(errno);
    return;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    error_ = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    error_ = notRegular(st.st_mode);
  } else {
    fd_ = fd;
    size_ = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    return;
  }
  ::close(fd);
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool RegularFile::readAt(uint64_t offset, void* buffer, size_t bytes) const {
  auto* out = static_cast<char*>(buffer);
  while (bytes > 0) {
    const ssize_t n = ::pread(fd_, out, bytes, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    // Zero means end of file: 10 bytes wanted at offset 95 of a 100-byte file bring 5, then 0, so
    // the result is false with the buffer partly filled.
    if (n <= 0) return false;
    out += n;
    offset += uint64_t(n);
    bytes -= size_t(n);
  }
  return true;
}

std::string RegularFile::read(size_t limit) const {
  std::string text;
  char chunk[1 << 16];
  uint64_t offset = 0;
  while (fd_ >= 0 && text.size() < limit) {
    const ssize_t n = ::pread(fd_, chunk, std::min(sizeof chunk, limit - text.size()), off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(chunk, size_t(n));
    offset += uint64_t(n);
  }
  return text;
}

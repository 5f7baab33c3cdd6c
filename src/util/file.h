// Files the user names (a book, the settings file) opened for reading without ever
// waiting: a FIFO, a directory or a device under such a name would block the open or
// the first read, or never end. Only regular files are opened; anything else is
// refused with a reason that can be shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class RegularFile {
 public:
  explicit RegularFile(const std::string& path);
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  // Whether the name names nothing at all (which callers may take as "none given").
  bool missing() const { return missing_; }
  // Why the file is not open ("no such file", "a FIFO, not a regular file", ...).
  const std::string& error() const { return error_; }
  uint64_t size() const { return size_; }

  // Exactly `bytes` bytes from `offset`; false when the file has fewer or a read fails.
  bool readAt(uint64_t offset, void* buffer, size_t bytes) const;
  // The first `limit` bytes at most.
  std::string read(size_t limit) const;

 private:
  int fd_ = -1;
  bool missing_ = false;
  uint64_t size_ = 0;
  std::string error_;
};

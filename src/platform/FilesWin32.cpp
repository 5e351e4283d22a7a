// File services on Windows, through the ANSI (8-bit) Win32 file functions:
// file names cross the exported boundary as 8-bit text in the system code page.
#include "platform/Win32.h"

#include <algorithm>

#include "platform/Files.h"

namespace kestrel::platform {

namespace {

// Closes the handle when the scope ends.
class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() {
    if (Valid()) ::CloseHandle(h_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return h_; }
  // Closes now and reports whether closing worked (a write may only fail here).
  bool Close() {
    const bool ok = ::CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

// ReadFile and WriteFile move at most this many bytes a call.
constexpr DWORD kChunk = 1u << 20;

// Writes all of `data` at the file's position.
bool WriteAll(HANDLE file, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, kChunk));
    DWORD wrote = 0;
    if (!::WriteFile(file, data.data() + done, want, &wrote, nullptr) || wrote == 0) return false;
    done += wrote;
  }
  return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& out) {
  FileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid() || ::GetFileType(file.Get()) != FILE_TYPE_DISK) return false;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0) return false;
  std::string data;
  // A file larger than a string can hold is refused rather than half read.
  if (static_cast<unsigned long long>(size.QuadPart) >= data.max_size()) return false;
  // Straight into a string of the file's size, so that the bytes are copied
  // once; a file that grew since is read on in chunks, one that shrank is
  // cut where it ends.
  data.resize(static_cast<std::size_t>(size.QuadPart));
  std::size_t done = 0;
  while (done < data.size()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(file.Get(), data.data() + done, want, &got, nullptr)) return false;
    if (got == 0) break;
    done += got;
  }
  data.resize(done);
  std::string chunk(kChunk, '\0');
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.Get(), chunk.data(), kChunk, &got, nullptr)) return false;
    if (got == 0) break;
    if (data.size() + got >= data.max_size()) return false;
    data.append(chunk.data(), got);
  }
  out.swap(data);
  return true;
}

bool WriteWholeFile(const std::string& path, const std::string& data) {
  FileHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.Valid() && WriteAll(file.Get(), data) && file.Close();
}

bool FileExists(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool RemoveFile(const std::string& path) {
  return ::DeleteFileA(path.c_str()) != 0;
}

bool CreateEmptyFile(const std::string& path) {
  FileHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.Valid() && file.Close();
}

bool AppendToFile(const std::string& path, std::string_view data, uint64_t& offset) {
  FileHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return false;
  LARGE_INTEGER end{};
  if (!::SetFilePointerEx(file.Get(), LARGE_INTEGER{}, &end, FILE_END) || end.QuadPart < 0)
    return false;
  offset = static_cast<uint64_t>(end.QuadPart);
  if (!WriteAll(file.Get(), data)) return false;
  return file.Close();
}

bool ReadFileAt(const std::string& path, uint64_t offset, std::size_t size, std::string& out) {
  FileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid() || ::GetFileType(file.Get()) != FILE_TYPE_DISK) return false;
  LARGE_INTEGER fileSize{};
  // The count is checked against the file first so that a bad count cannot
  // make the buffer grow beyond what the file holds.
  if (!::GetFileSizeEx(file.Get(), &fileSize) || fileSize.QuadPart < 0) return false;
  const auto total = static_cast<uint64_t>(fileSize.QuadPart);
  if (offset > total || size > total - offset) return false;
  LARGE_INTEGER start{};
  start.QuadPart = static_cast<LONGLONG>(offset);
  if (!::SetFilePointerEx(file.Get(), start, nullptr, FILE_BEGIN)) return false;
  std::string data(size, '\0');
  std::size_t done = 0;
  while (done < size) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, kChunk));
    DWORD got = 0;
    if (!::ReadFile(file.Get(), data.data() + done, want, &got, nullptr) || got == 0) return false;
    done += got;
  }
  out.swap(data);
  return true;
}

bool GetFileTimes(const std::string& path, int64_t& created, int64_t& modified) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  // FILETIME counts 100 ns ticks from 1 January 1601.
  constexpr int64_t kTicksPerSecond = 10000000;
  constexpr int64_t kSecondsTo1970 = 11644473600;
  auto seconds = [](const FILETIME& t) {
    const auto ticks =
        static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    return ticks / kTicksPerSecond - kSecondsTo1970;
  };
  modified = seconds(data.ftLastWriteTime);
  created = (data.ftCreationTime.dwLowDateTime | data.ftCreationTime.dwHighDateTime)
                ? seconds(data.ftCreationTime)
                : modified;
  return true;
}

}  // namespace kestrel::platform

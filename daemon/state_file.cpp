/*
 * Writes the request core's settings, panel records and ports to a checksummed binary file and
 * reads them back. Payload and Parse must agree on field order and sizes, and numbers are stored
 * in the machine's own byte order. Saving goes through a temporary file and a rename, so a reader
 * sees the old file or the new one; loading fills a separate core and copies it out only when
 * everything was accepted.
 */
#include "daemon/state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace vx::daemon {
namespace {

constexpr char kMagic[8] = {'V', 'X', 'D', 'S', 'T', 'A', 'T', 'E'};
// LoadState refuses any other number, so a change of the payload's layout needs a new one.
constexpr uint32_t kVersion = 1;
// 8 + 3 * 4 = 20 bytes; LoadState reads the three numbers at offsets 8, 12 and 16.
constexpr size_t kHeaderSize = sizeof kMagic + 3 * sizeof(uint32_t);  // magic, version, size, checksum
// The settings are stored as raw memory, 148 bytes; a field added or resized would shift
// everything behind them, so it stops the build here.
static_assert(sizeof(PalmlinkSettings) % 4 == 0 && sizeof(PalmlinkSettings) == 37 * 4,
              "the settings are 32-bit fields without padding");

// Bitwise CRC-32, low bit first. 0 - (crc & 1) is all ones when the low bit is set and zero
// otherwise, so the polynomial is applied without a branch. Empty input gives 0.
uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void Put(std::vector<uint8_t>& out, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  out.insert(out.end(), p, p + size);
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) { Put(out, &value, sizeof value); }

// Reads in order from a byte range; every read fails once one ran short.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  // A read that is too long copies nothing and leaves the position alone, so callers must stop at
  // the first false.
  bool Get(void* out, size_t size) {
    if (static_cast<size_t>(end_ - p_) < size) return false;
    std::memcpy(out, p_, size);
    p_ += size;
    return true;
  }
  bool done() const { return p_ == end_; }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

std::vector<uint8_t> Payload(const PalmlinkCore& core) {
  std::vector<uint8_t> out;
  Put(out, &core.settings, sizeof core.settings);
  // The counts go ahead of the entries, so counting and writing must skip the same slots. Slot
  // positions are not kept.
  uint32_t panels = 0, ports = 0;
  for (const PalmlinkPanel& panel : core.panels) panels += panel.used ? 1 : 0;
  for (const PalmlinkPort& port : core.ports) ports += port.used ? 1 : 0;
  PutU32(out, panels);
  for (const PalmlinkPanel& panel : core.panels) {
    if (!panel.used) continue;
    Put(out, &panel.device, sizeof panel.device);
    Put(out, panel.record, sizeof panel.record);
  }
  PutU32(out, ports);
  for (const PalmlinkPort& port : core.ports) {
    if (!port.used) continue;
    Put(out, &port.device, sizeof port.device);
    Put(out, &port.hold, sizeof port.hold);
    Put(out, port.name, sizeof port.name);
  }
  return out;
}

// Adds to CORE, which must be reset beforehand, and may leave it half filled on false.
bool Parse(const uint8_t* data, size_t size, PalmlinkCore* core) {
  Reader in(data, size);
  uint32_t count = 0;
  if (!in.Get(&core->settings, sizeof core->settings) || !in.Get(&count, sizeof count) || count > PALMLINK_MAX_PANELS)
    return false;
  for (uint32_t i = 0; i < count; ++i) {
    // These locals must have the sizes of the fields Payload writes, or every later read is
    // shifted.
    int32_t device = 0;
    uint8_t record[PALMLINK_PANEL_RECORD_SIZE];
    if (!in.Get(&device, sizeof device) || !in.Get(record, sizeof record)) return false;
    PalmlinkCoreSetPanelRecord(core, device, record);
  }
  if (!in.Get(&count, sizeof count) || count > PALMLINK_MAX_PORTS) return false;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t device = 0;
    uint8_t hold = 0;
    char name[PALMLINK_NAME_SIZE];
    if (!in.Get(&device, sizeof device) || !in.Get(&hold, sizeof hold) || !in.Get(name, sizeof name)) return false;
    // Ends the name within its array even if the file's bytes hold no zero.
    name[PALMLINK_NAME_SIZE - 1] = 0;
    PalmlinkCoreAssignPort(core, device, name, hold);
  }
  // Bytes left over mean the layout did not match, so they fail the load too.
  return in.done();
}

// write may take only part of the data; the loop goes on from there and retries after a signal.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size != 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives the current folder.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// Reads CORE several times, so it must not change during the call. On failure errno tells why and
// the previous file is still in place.
bool SaveState(const std::string& path, const PalmlinkCore& core) {
  const std::vector<uint8_t> payload = Payload(core);
  std::vector<uint8_t> file(kMagic, kMagic + sizeof kMagic);
  PutU32(file, kVersion);
  PutU32(file, static_cast<uint32_t>(payload.size()));
  PutU32(file, Crc32(payload.data(), payload.size()));
  Put(file, payload.data(), payload.size());

  // In the same folder, since rename cannot cross file systems; the process id keeps two processes
  // off each other's temporary file.
  const std::string temporary = path + ".new." + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Flushed before the rename, or a crash could leave the final name on a file whose data never
  // reached the disk.
  const bool written = WriteAll(fd, file.data(), file.size()) && fsync(fd) == 0;
  const int saved = errno;
  close(fd);
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    // close and unlink can change errno, so the error of the step that failed is kept across them.
    const int failed = written ? errno : saved;
    unlink(temporary.c_str());
    errno = failed;
    return false;
  }
  // The rename itself reaches the disk with its folder.
  const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new file is already in place, so a failure here is not reported.
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return true;
}

// False for a missing file as for a damaged one; CORE is then unchanged.
bool LoadState(const std::string& path, PalmlinkCore* core) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < kHeaderSize || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0) return false;
  uint32_t version = 0, size = 0, checksum = 0;
  std::memcpy(&version, file.data() + 8, 4);
  std::memcpy(&size, file.data() + 12, 4);
  std::memcpy(&checksum, file.data() + 16, 4);
  // Without panels or ports the payload is 148 + 4 + 4 = 156 bytes and the file 176; a cut or
  // lengthened file fails here.
  if (version != kVersion || file.size() - kHeaderSize != size) return false;
  const uint8_t* payload = file.data() + kHeaderSize;
  if (Crc32(payload, size) != checksum) return false;
  auto loaded = std::make_unique<PalmlinkCore>();
  // Parse only adds entries, so it needs a core with empty tables to start from.
  PalmlinkCoreReset(loaded.get());
  if (!Parse(payload, size, loaded.get())) return false;
  *core = *loaded;
  return true;
}

}  // namespace vx::daemon

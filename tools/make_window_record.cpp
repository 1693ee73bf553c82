// Host tool: make_window_record <icon.ico> <out.rec> writes the stored record
// of StartupWindow, carrying the launcher's icon file whole.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "launcher/startup_window.h"
#include "tools/window_record_writer.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "make_window_record: %s\n", message.c_str());
  return 1;
}

bool ReadFile(const char* path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

uint16_t Half(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Only the ICO header and that its directory fits: the record carries the file
// whole and whatever reads it judges the images.
bool LooksLikeIcon(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 6 || Half(bytes, 0) != 0 || Half(bytes, 2) != 1) return false;
  const size_t images = Half(bytes, 4);
  return images != 0 && bytes.size() > 6 + 16 * images;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: make_window_record <icon.ico> <out.rec>");
  const char* iconPath = argv[1];
  const char* outPath = argv[2];

  std::vector<uint8_t> icon;
  if (!ReadFile(iconPath, icon)) return Fail(std::string("cannot read the icon file ") + iconPath);
  if (!LooksLikeIcon(icon)) return Fail(std::string(iconPath) + " is not an icon (ICO) file");
  if (icon.size() > std::numeric_limits<uint32_t>::max()) return Fail(std::string(iconPath) + " is too large");

  const ByteView iconView{icon.data(), static_cast<uint32_t>(icon.size())};
  const std::vector<uint8_t> record = WriteWindowRecord(StartupWindowDefinition(iconView));
  if (record.empty()) return Fail("the StartupWindow definition cannot be stored as a record");

  // Written beside the target and renamed, so that a failed run leaves no
  // half-written record that the build would take as up to date.
  const std::string partPath = std::string(outPath) + ".part";
  {
    std::ofstream out(partPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    out.close();
    if (!out) {
      std::remove(partPath.c_str());
      return Fail("cannot write " + partPath);
    }
  }
  if (std::rename(partPath.c_str(), outPath) != 0) {
    std::remove(partPath.c_str());
    return Fail(std::string("cannot move the record to ") + outPath);
  }
  return 0;
}

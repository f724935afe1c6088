#pragma once
// Reading a zip package in place: its directory, with every item's name sanitised as the extraction
// takes it, and the data of one item at a time as a stream of blocks. Nothing is written. Sizes are
// capped before any data is read (UnzipLimits); an item's data that does not match its declared size
// or its checksum is a failed read.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

struct UnzipLimits {
  uint64_t maxItemBytes = uint64_t{1} << 30;   // one item, uncompressed
  uint64_t maxTotalBytes = uint64_t{2} << 30;  // all items together
  uint64_t maxItems = 10000;
};

struct ZipItem {
  std::string name;  // sanitised, without a trailing '/'; empty when the item must be refused
  bool folder = false;
  bool readOnly = false;
  bool executable = false;
  uint64_t size = 0;
  time_t modified = 0;
  time_t accessed = 0;
};

class ZipItems {
 public:
  // Opens the zip and reads its directory up to the limits.
  ZipItems(const std::string& zipPath, const UnzipLimits& limits);
  ~ZipItems();
  ZipItems(const ZipItems&) = delete;
  ZipItems& operator=(const ZipItems&) = delete;

  bool IsOpen() const { return m_zip != nullptr; }
  // The items in archive order (up to the first one over a limit).
  const std::vector<ZipItem>& Items() const { return m_items; }
  // The directory was read to its end.
  bool Complete() const { return m_complete; }
  // An item, or all of them together, is over the limits.
  bool OverLimits() const { return m_overLimits; }

  // Hands the data of item `index` to `sink` in blocks; false when the data cannot be read whole, does
  // not match the item's size or checksum, or `sink` says false.
  bool Read(size_t index, const std::function<bool(std::string_view block)>& sink);

 private:
  void* m_zip = nullptr;  // unzFile
  std::vector<ZipItem> m_items;
  std::vector<uint64_t> m_positions, m_numbers;  // where each item's record is, to go back to it
  bool m_complete = false;
  bool m_overLimits = false;
};

}  // namespace net

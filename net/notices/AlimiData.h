#pragma once
// One archived notice of the service (CAlimiData) and the list of them that the notice archive
// "Alimi.Hist" holds, oldest first, with the archive's byte form.
//
// The byte form is the persistent object format of the original program's framework, kept so that
// an archive is the same file on every installation:
//   count         16-bit (0xFFFF, then a 32-bit count, from 65535 on)
//   per record    the first: 0xFFFF (new class), schema 0, name length 10, "CAlimiData";
//                 every later one: 0x8001 (that class again)
//                 then six strings, each 0xFF, 0xFFFE (UTF-16 mark), the length in UTF-16 units
//                 (one byte below 255; else 0xFF and 16 bits below 0xFFFE; else 0xFF, 0xFFFF and
//                 32 bits) and the units, little-endian.
// All numbers are little-endian.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/records/DurPtrList.h"

namespace net {

class CAlimiData {
 public:
  CAlimiData() = default;
  CAlimiData(std::u16string adminCode, std::u16string msgNo, std::u16string userType, std::u16string regDate,
             std::u16string title, std::u16string content);
  virtual ~CAlimiData() = default;

  // Appends the six strings in order, in the archive's string form.
  void Serialize(std::string& out) const;
  // Reads the six strings at `pos` of `bytes`; false (this record unchanged) when they are not all
  // there. `pos` moves past what was read only on success. Nothing is allocated for a length that
  // the remaining bytes cannot hold.
  bool Deserialize(std::string_view bytes, size_t& pos);

  bool operator==(const CAlimiData&) const = default;

  std::u16string m_strAdminCode;  // institution code
  std::u16string m_strMsgNo;      // message number
  std::u16string m_strUserType;
  std::u16string m_strRegDate;  // yyyymmdd
  std::u16string m_strTitle;
  std::u16string m_strContent;
};

// The notice list of the main frame. Its cursor is the current notice: the first after loading,
// the newest after appending.
class CAlimiList : public core::CDurPtrList<CAlimiData> {
 public:
  ~CAlimiList() override { RemoveAll(); }
};

// The archive bytes of `list`.
std::string StoreAlimiList(const CAlimiList& list);
// Empties `list` and reads the archive `bytes` into it, as far as they are sound: true when the whole
// archive was read, false when it is empty or damaged (then `list` holds the records before the
// damage). Never reads past `bytes` and never allocates from a count or length that `bytes` cannot
// hold. Leaves the cursor on the first record.
bool LoadAlimiList(std::string_view bytes, CAlimiList& list);

}  // namespace net

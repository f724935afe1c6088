/*
 * Tests ReadVersionNote, which finds a version note in an ELF file's note sections: four version
 * parts, a company text and a product text. The first test reads notes the build gave this
 * executable and a fixture library. The rest build small ELF files byte by byte with Word, Pad,
 * Payload, Note and Elf, or patch them with Put, and check which files yield a note.
 */
#include "platform/files/VersionNote.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/install/ProgramFolder.h"
#include "tests/support/fixtures/TempHome.h"

using namespace plat;

namespace {

// The build gives this test executable and a small shared library their notes (tests/CMakeLists.txt).
TEST(VersionNote, BuildHelperWritesWhatTheReaderReads) {
  auto own = ReadVersionNote(ExecutablePath());
  ASSERT_TRUE(own);
  EXPECT_EQ(own->version, (std::array<uint16_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(own->VersionText(), "1, 2, 3, 4");
  EXPECT_EQ(own->company, "Quva \"Health\"; 주식회사");
  EXPECT_EQ(own->product, "노트 시험");

  auto library = ReadVersionNote(TVX_NOTE_FIXTURE);
  ASSERT_TRUE(library);
  EXPECT_EQ(library->VersionText(), "2, 0, 10, 65535");
  EXPECT_EQ(library->company, "Q");
  EXPECT_EQ(library->product, "");
}

// Overwrites sizeof value bytes at offset at with the value in host byte order, so the string must
// already reach that far.
template <class T>
void Put(std::string& bytes, size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}
std::string Word(uint32_t value) {
  return std::string(reinterpret_cast<const char*>(&value), 4);
}
// Rounds the length up to a multiple of align with zero bytes, so 9 bytes with align 4 become 12.
std::string Pad(std::string bytes, size_t align) {
  bytes.resize((bytes.size() + align - 1) / align * align, '\0');
  return bytes;
}

// Four 32-bit version parts, the byte lengths of company and product, then both texts with no
// terminator. With empty texts this comes to 24 bytes.
std::string Payload(std::array<uint32_t, 4> version, const std::string& company, const std::string& product) {
  std::string out;
  for (uint32_t part : version)
    out += Word(part);
  return out + Word(company.size()) + Word(product.size()) + company + product;
}
// A note header of name size (counting the terminator), payload size and type, then the name and
// the payload, each padded to align. "Tarvenix" gives a 9-byte name padded to 12.
std::string Note(const std::string& owner, uint32_t type, const std::string& payload, size_t align = 4) {
  const std::string name = owner + '\0';
  return Word(name.size()) + Word(payload.size()) + Word(type) + Pad(name, align) + Pad(payload, align);
}
std::string OurNote() {
  return Note("Tarvenix", 1, Payload({7, 6, 5, 4}, "회사", "제품"));
}

// A minimal ELF file: the header, the note sections' bytes, then the section header table (a null
// section and one note section each).
template <class Ehdr, class Shdr>
std::string Elf(unsigned char elfClass, const std::vector<std::string>& sections, uint64_t align = 4) {
  // The header's space is reserved first and filled in by Put once the offset of the section table
  // is known.
  std::string out(sizeof(Ehdr), '\0');
  std::vector<std::pair<size_t, size_t>> places;
  for (const std::string& section : sections) {
    out = Pad(out, 8);
    places.emplace_back(out.size(), section.size());
    out += section;
  }
  out = Pad(out, 8);
  Ehdr header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = elfClass;
  header.e_ident[EI_DATA] = ELFDATA2LSB;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_type = ET_EXEC;
  header.e_shoff = out.size();
  header.e_shentsize = sizeof(Shdr);
  // One more than the number of sections, for the null section header written first.
  header.e_shnum = sections.size() + 1;
  header.e_ehsize = sizeof(Ehdr);
  Put(out, 0, header);
  out += std::string(sizeof(Shdr), '\0');
  for (auto [at, size] : places) {
    Shdr section{};
    section.sh_type = SHT_NOTE;
    section.sh_offset = at;
    section.sh_size = size;
    section.sh_addralign = align;
    out += std::string(reinterpret_cast<const char*>(&section), sizeof section);
  }
  return out;
}
std::string Elf64(const std::vector<std::string>& sections, uint64_t align = 4) {
  return Elf<Elf64_Ehdr, Elf64_Shdr>(ELFCLASS64, sections, align);
}

// Offsets inside Elf64({OurNote()}): the note starts at 64, its payload at 64 + 12 + 12.
constexpr size_t kNoteAt = sizeof(Elf64_Ehdr);
// 24 is the 12-byte note header plus the 12-byte padded name. From there, version part four sits
// at +12, the company length at +16 and the product length at +20.
constexpr size_t kPayloadAt = kNoteAt + 24;

TEST(VersionNote, ReadsOnlyWellFormedNotesOfOurOwner) {
  struct Case {
    const char* what;
    std::function<std::string()> file;
    bool found;
  };
  const std::string good = Elf64({OurNote()});
  const auto patched = [&](size_t at, uint32_t value) {
    std::string bytes = good;
    Put(bytes, at, value);
    return bytes;
  };
  // The cases show that the reader needs the owner "Tarvenix" with its terminator and type 1,
  // version parts that fit 16 bits, text lengths that match the payload, and a name and payload
  // inside the section. It also needs a little-endian file whose section header size matches the
  // class, and note sections of at most 64 KiB.
  const std::vector<Case> cases = {
      {"well formed", [&] { return good; }, true},
      {"32-bit file", [] { return Elf<Elf32_Ehdr, Elf32_Shdr>(ELFCLASS32, {OurNote()}); }, true},
      {"after another note in the same section",
       [] { return Elf64({Note("GNU", 3, std::string(20, 'x')) + OurNote()}); }, true},
      {"in the second note section",
       [] {
         // The reader must pass over a whole section whose only note belongs to another owner.
         return Elf64({Note("GNU", 3, "abcd"), OurNote()});
       },
       true},
      {"section padded to 8",
       [] {
         // With alignment 8 the name is padded to 16 instead of 12, so the reader must step by the
         // section's alignment.
         return Elf64({Note("Tarvenix", 1, Payload({1, 2, 3, 4}, "", "P"), 8)}, 8);
       },
       true},
      {"empty texts",
       [] {
         return Elf64({Note("Tarvenix", 1, Payload({0, 0, 0, 0}, "", ""))});
       },
       true},
      {"other owner",
       [] {
         return Elf64({Note("Tarvenin", 1, Payload({1, 2, 3, 4}, "", ""))});
       },
       false},
      {"owner without terminator",
       [] {
         // The name size covers the 8 letters only, with no terminator after them; 24 is the
         // payload length with empty texts.
         return Elf64({Word(8) + Word(24) + Word(1) + "Tarvenix" + Payload({1, 2, 3, 4}, "", "")});
       },
       false},
      {"other type",
       [] {
         return Elf64({Note("Tarvenix", 2, Payload({1, 2, 3, 4}, "", ""))});
       },
       false},
      {"version part above 65535", [&] { return patched(kPayloadAt + 12, 65536); }, false},
      {"company longer than the payload", [&] { return patched(kPayloadAt + 16, 1000); }, false},
      {"texts shorter than the payload", [&] { return patched(kPayloadAt + 20, 1); }, false},
      {"payload past the section", [&] { return patched(kNoteAt + 4, 4096); }, false},
      {"name past the section", [&] { return patched(kNoteAt, 4096); }, false},
      {"payload too short", [] { return Elf64({Note("Tarvenix", 1, std::string(20, '\0'))}); }, false},
      {"no note section", [] { return Elf64({}); }, false},
      {"cut inside the section table", [&] { return good.substr(0, good.size() - 8); }, false},
      {"cut inside the note", [&] { return good.substr(0, kPayloadAt + 4); }, false},
      {"huge section count",
       [&] {
         std::string bytes = good;
         Put<uint16_t>(bytes, offsetof(Elf64_Ehdr, e_shnum), 0xFFFF);
         return bytes;
       },
       false},
      {"wrong section header size",
       [&] {
         std::string bytes = good;
         // 40 differs from sizeof(Elf64_Shdr), which is 64.
         Put<uint16_t>(bytes, offsetof(Elf64_Ehdr, e_shentsize), 40);
         return bytes;
       },
       false},
      {"note section larger than 64 KiB", [] { return Elf64({OurNote() + std::string(70000, '\0')}); },
       false},
      {"other byte order",
       [&] {
         std::string bytes = good;
         // EI_DATA is one byte of e_ident, so this one byte changes the declared byte order.
         bytes[EI_DATA] = ELFDATA2MSB;
         return bytes;
       },
       false},
      {"not an ELF file", [] { return std::string("#!/bin/sh\necho 1, 2, 3, 4\n"); }, false},
      {"empty file", [] { return std::string(); }, false},
  };
  tvxtest::TempHome home;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto note = ReadVersionNote(home.write("probe", c.file()));
    ASSERT_EQ(note.has_value(), c.found);
    if (note && std::string(c.what) == "well formed") {
      EXPECT_EQ(note->VersionText(), "7, 6, 5, 4");
      EXPECT_EQ(note->company, "회사");
      EXPECT_EQ(note->product, "제품");
    }
  }
  // A missing path, an empty path and a folder give no note.
  EXPECT_FALSE(ReadVersionNote(home.file("missing")));
  EXPECT_FALSE(ReadVersionNote(""));
  EXPECT_FALSE(ReadVersionNote(home.path()));  // a folder
}

}  // namespace

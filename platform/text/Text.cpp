#include "platform/text/Text.h"

#include <iconv.h>

#include <locale.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace plat {
namespace {

constexpr char16_t kReplacement16 = u'?';

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

// Reads one code point from UTF-16 at i, advancing i; lone surrogates read as U+FFFD.
char32_t NextCodePoint16(std::u16string_view s, size_t& i) {
  char16_t c = s[i++];
  if (c >= 0xD800 && c <= 0xDBFF) {
    if (i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
      char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i] - 0xDC00);
      ++i;
      return cp;
    }
    return 0xFFFD;
  }
  if (c >= 0xDC00 && c <= 0xDFFF)
    return 0xFFFD;
  return c;
}

// One iconv descriptor per thread and direction; iconv descriptors are not thread safe.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~Iconv() {
    if (m_cd != reinterpret_cast<iconv_t>(-1))
      iconv_close(m_cd);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return m_cd; }
  void reset() { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t m_cd;
};

Iconv& ToCp949() {
  thread_local Iconv cd("CP949", "UTF-16LE");
  return cd;
}
Iconv& FromCp949() {
  thread_local Iconv cd("UTF-16LE", "CP949");
  return cd;
}

// Converts one UTF-16 unit sequence (one code point) to CP949; empty when it has no CP949 form.
std::string EncodeOneCp949(const char16_t* units, size_t count) {
  Iconv& cd = ToCp949();
  if (!cd.ok())
    return {};
  cd.reset();
  char in[4];
  for (size_t k = 0; k < count; ++k) {
    in[2 * k] = static_cast<char>(units[k] & 0xFF);
    in[2 * k + 1] = static_cast<char>(units[k] >> 8);
  }
  char out[8];
  char* inp = in;
  size_t inLeft = count * 2;
  char* outp = out;
  size_t outLeft = sizeof out;
  if (iconv(cd.get(), &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1))
    return {};
  return std::string(out, sizeof out - outLeft);
}

// Decodes one CP949 character of `len` bytes; returns false when it is not a valid character.
bool DecodeOneCp949(const char* bytes, size_t len, std::u16string& out) {
  Iconv& cd = FromCp949();
  if (!cd.ok())
    return false;
  cd.reset();
  char* inp = const_cast<char*>(bytes);
  size_t inLeft = len;
  char buf[8];
  char* outp = buf;
  size_t outLeft = sizeof buf;
  if (iconv(cd.get(), &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
    return false;
  for (size_t k = 0; k + 1 < sizeof buf - outLeft; k += 2) {
    out += static_cast<char16_t>(static_cast<unsigned char>(buf[k]) |
                                 (static_cast<unsigned char>(buf[k + 1]) << 8));
  }
  return true;
}

bool IsCp949LeadByte(unsigned char b) {
  return b >= 0x81 && b <= 0xFE;
}

// The whole text through iconv in one call; false, with `out` left as it was, when any part of it does
// not convert (the callers then go character by character, which decides each part on its own).
bool ConvertWhole(Iconv& cd, std::string_view in, std::string& out, size_t outCapacity) {
  if (!cd.ok())
    return false;
  cd.reset();
  std::string converted(outCapacity, '\0');
  char* inp = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  char* outp = converted.data();
  size_t outLeft = converted.size();
  if (iconv(cd.get(), &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
    return false;
  converted.resize(converted.size() - outLeft);
  out += converted;
  return true;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();)
    AppendUtf8(out, NextCodePoint16(text, i));
  return out;
}

namespace {

// The code point of the well-formed UTF-8 sequence at `text[i]` and its length in bytes, or a length of 0
// for a malformed one (a stray byte, a cut sequence, an overlong form, a surrogate, past U+10FFFF).
std::pair<char32_t, size_t> DecodeUtf8(std::string_view text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  char32_t cp;
  size_t extra;
  if (c < 0x80) {
    return {c, 1};
  } else if (c >= 0xC2 && c <= 0xDF) {
    cp = c & 0x1F;
    extra = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    cp = c & 0x0F;
    extra = 2;
  } else if (c >= 0xF0 && c <= 0xF4) {
    cp = c & 0x07;
    extra = 3;
  } else {
    return {0, 0};
  }
  for (size_t k = 1; k <= extra; ++k) {
    if (i + k >= text.size())
      return {0, 0};
    const unsigned char cc = static_cast<unsigned char>(text[i + k]);
    if ((cc & 0xC0) != 0x80)
      return {0, 0};
    cp = (cp << 6) | (cc & 0x3F);
  }
  if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return {0, 0};
  return {cp, extra + 1};
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto [cp, length] = DecodeUtf8(text, i);
    if (length == 0) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    AppendUtf16(out, cp);
    i += length;
  }
  return out;
}

bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t length = DecodeUtf8(text, i).second;
    if (length == 0)
      return false;
    i += length;
  }
  return true;
}

bool IsCp949(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return true;
  std::string units;
  return ConvertWhole(FromCp949(), text, units, text.size() * 2);
}

std::string Utf16ToCp949(std::u16string_view text) {
  std::string out;
  // ASCII is the same in both (most settings, keys and codes): no converter is opened for it, so a
  // start whose texts are all ASCII loads none of the converter's modules.
  if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) {
    out.assign(text.begin(), text.end());
    return out;
  }
  out.reserve(text.size() * 2);
  // Text that converts whole (the usual case) takes one call instead of one a character.
  std::string units(text.size() * 2, '\0');
  for (size_t k = 0; k < text.size(); ++k) {
    units[2 * k] = static_cast<char>(text[k] & 0xFF);
    units[2 * k + 1] = static_cast<char>(text[k] >> 8);
  }
  if (ConvertWhole(ToCp949(), units, out, text.size() * 2))  // a unit never needs more than two bytes
    return out;
  for (size_t i = 0; i < text.size();) {
    char16_t c = text[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    size_t start = i;
    char32_t cp = NextCodePoint16(text, i);
    if (cp == 0xFFFD && text[start] != 0xFFFD) {
      out += '?';
      continue;
    }
    std::string enc = EncodeOneCp949(text.data() + start, i - start);
    out += enc.empty() ? std::string("?") : enc;
  }
  return out;
}

std::u16string Cp949ToUtf16(std::string_view text) {
  std::u16string out;
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    out.assign(text.begin(), text.end());
    return out;
  }
  out.reserve(text.size());
  // Text that converts whole (the usual case) takes one call instead of one a character.
  std::string units;
  if (ConvertWhole(FromCp949(), text, units, text.size() * 2)) {  // a byte never gives more than a unit
    for (size_t k = 0; k + 1 < units.size(); k += 2)
      out += static_cast<char16_t>(static_cast<unsigned char>(units[k]) |
                                   (static_cast<unsigned char>(units[k + 1]) << 8));
    return out;
  }
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char16_t>(c);
      ++i;
      continue;
    }
    if (IsCp949LeadByte(c) && i + 1 < text.size() && DecodeOneCp949(text.data() + i, 2, out)) {
      i += 2;
      continue;
    }
    out += kReplacement16;
    ++i;
  }
  return out;
}

std::string Utf8ToCp949(std::string_view text) {
  return Utf16ToCp949(Utf8ToUtf16(text));
}
std::string Cp949ToUtf8(std::string_view text) {
  return Utf16ToUtf8(Cp949ToUtf16(text));
}

size_t Cp949PrefixLength(std::string_view text, size_t maxBytes) {
  size_t i = 0;
  while (i < text.size()) {
    size_t len = (IsCp949LeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
    if (i + len > maxBytes)
      break;
    i += len;
  }
  return i;
}

std::string FormatC(const char* format, ...) {
  if (format == nullptr)
    return {};
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  locale_t previous = uselocale(cLocale);
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (needed > 0) {
    std::vector<char> buf(static_cast<size_t>(needed) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    out.assign(buf.data(), static_cast<size_t>(needed));
  }
  va_end(args);
  uselocale(previous);
  return out;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = AsciiFold(c);
  return out;
}

std::u16string AsciiLower16(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    c = AsciiFold(c);
  return out;
}

bool AsciiIEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiFold(a[i]) != AsciiFold(b[i]))
      return false;
  return true;
}

static bool IsBlank(char32_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view TrimBlanks(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(static_cast<unsigned char>(text[b])))
    ++b;
  while (e > b && IsBlank(static_cast<unsigned char>(text[e - 1])))
    --e;
  return text.substr(b, e - b);
}

std::u16string TrimBlanks16(std::u16string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b]))
    ++b;
  while (e > b && IsBlank(text[e - 1]))
    --e;
  return std::u16string(text.substr(b, e - b));
}

namespace {

// Sign and magnitude of the leading number; `digits` tells whether any digit was read and `end` where
// reading stopped. The magnitude saturates just past LLONG_MAX.
struct LeadingNumber {
  bool negative = false;
  bool digits = false;
  unsigned long long magnitude = 0;
  size_t end = 0;
};

LeadingNumber ReadLeadingNumber(std::string_view text) {
  LeadingNumber n;
  size_t i = 0;
  while (i < text.size() && IsBlank(static_cast<unsigned char>(text[i])))
    ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    n.negative = text[i++] == '-';
  constexpr unsigned long long kLimit = static_cast<unsigned long long>(INT64_MAX) + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    n.digits = true;
    const unsigned digit = static_cast<unsigned>(text[i] - '0');
    n.magnitude = n.magnitude > kLimit / 10 ? kLimit : std::min(kLimit, n.magnitude * 10 + digit);
  }
  n.end = i;
  return n;
}

template <class T>
T Saturated(const LeadingNumber& n, T low, T high) {
  if (n.negative) {
    return n.magnitude > static_cast<unsigned long long>(high)
               ? low
               : static_cast<T>(-static_cast<long long>(n.magnitude));
  }
  return n.magnitude > static_cast<unsigned long long>(high) ? high : static_cast<T>(n.magnitude);
}

}  // namespace

long ParseLeadingLong(std::string_view text) {
  return Saturated<long>(ReadLeadingNumber(text), LONG_MIN, LONG_MAX);
}

int ParseLeadingInt(std::string_view text) {
  return Saturated<int>(ReadLeadingNumber(text), INT_MIN, INT_MAX);
}

std::optional<int> ParseWholeInt(std::string_view text) {
  const LeadingNumber n = ReadLeadingNumber(text);
  if (!n.digits || !TrimBlanks(text.substr(n.end)).empty())
    return std::nullopt;
  const unsigned long long limit = n.negative ? static_cast<unsigned long long>(INT_MAX) + 1 : INT_MAX;
  if (n.magnitude > limit)
    return std::nullopt;
  return Saturated<int>(n, INT_MIN, INT_MAX);
}

}  // namespace plat

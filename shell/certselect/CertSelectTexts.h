/*
 * One struct of UTF-16 string pointers holds every caption, column heading, detail label and
 * message of the certificate selection window, and two constexpr tables fill it in Korean and in
 * English. Both tables set the members by position, so a member added, removed or moved in the
 * struct must be matched at the same place in both tables.
 */
#pragma once
// The texts of the certificate selection window, in Korean, or in English when the program folder has
// no "Kor.ini".
#include <cstdint>

namespace shell {

struct CertSelectTexts {
  const char16_t* title;
  const char16_t* prompt;
  const char16_t* columnMedia;
  const char16_t* columnUser;
  const char16_t* columnPurpose;
  const char16_t* columnIssuer;
  const char16_t* columnExpiry;
  // The expired and notYetValid words mark a row in the list, while refuseExpired and
  // refuseNotYetValid are the longer messages shown when such a certificate is confirmed.
  const char16_t* expired;
  const char16_t* notYetValid;
  const char16_t* hardDisk;
  const char16_t* removableDisk;
  const char16_t* browse;
  const char16_t* details;
  const char16_t* detailUser;
  const char16_t* detailIssuer;
  const char16_t* detailSerial;
  const char16_t* detailValidity;
  const char16_t* detailPurpose;
  const char16_t* detailPolicies;
  const char16_t* detailFile;
  const char16_t* password;
  const char16_t* ok;
  const char16_t* cancel;
  const char16_t* noneFound;
  const char16_t* chooseOne;
  const char16_t* refuseExpired;
  const char16_t* refuseNotYetValid;
  const char16_t* typePassword;
  const char16_t* wrongPassword;
  const char16_t* noneInFolder;
  const char16_t* browseTitle;
  // Key usages, in the order of net::Certificate::KeyUsage's bits.
  const char16_t* usages[7];
};

// Trailing members a table leaves out are set to null, and a literal left out in the middle shifts
// every later text onto the wrong member.
inline constexpr CertSelectTexts kKoreanCertTexts = {
    u"인증서 선택",
    u"사용할 인증서를 선택하십시오.",
    u"위치",
    u"사용자",
    u"용도",
    u"발급자",
    u"만료일",
    u"만료",
    u"유효기간 전",
    u"하드디스크",
    u"이동식 디스크",
    u"찾아보기...",
    u"인증서 정보",
    u"사용자",
    u"발급자",
    u"일련번호",
    u"유효기간",
    u"용도",
    u"정책",
    u"파일",
    u"인증서 암호",
    u"확인",
    u"취소",
    u"인증서가 없습니다. [찾아보기...]로 인증서가 있는 폴더를 선택하십시오.",
    u"인증서를 선택하십시오.",
    u"만료된 인증서는 사용할 수 없습니다.\n다른 인증서를 선택하십시오.",
    u"아직 유효기간이 시작되지 않은 인증서입니다.\n컴퓨터의 날짜와 시각이 맞는지 확인하십시오.",
    u"인증서 암호를 입력하십시오.",
    u"인증서 암호가 올바르지 않습니다.\n다시 입력하십시오.",
    u"선택한 폴더에 인증서가 없습니다.",
    u"인증서가 있는 폴더 선택",
    {u"전자서명", u"부인방지", u"키 암호화", u"데이터 암호화", u"키 합의", u"인증서 서명", u"CRL 서명"},
};

// Holds the same 31 texts and seven key usages in the same order as the Korean table.
inline constexpr CertSelectTexts kEnglishCertTexts = {
    u"Select certificate",
    u"Select the certificate to use.",
    u"Location",
    u"User",
    u"Purpose",
    u"Issuer",
    u"Expires",
    u"expired",
    u"not valid yet",
    u"Hard disk",
    u"Removable disk",
    u"Browse...",
    u"Certificate",
    u"User",
    u"Issuer",
    u"Serial number",
    u"Valid",
    u"Purpose",
    u"Policies",
    u"File",
    u"Password",
    u"OK",
    u"Cancel",
    u"No certificate found. Use [Browse...] to choose a folder that holds one.",
    u"Select a certificate.",
    u"An expired certificate cannot be used.\nSelect another certificate.",
    u"The certificate is not valid yet.\nCheck the computer's date and time.",
    u"Type the certificate's password.",
    u"The password is not correct.\nType it again.",
    u"The folder holds no certificate.",
    u"Folder with certificates",
    {u"Digital signature", u"Non-repudiation", u"Key encipherment", u"Data encipherment", u"Key agreement",
     u"Certificate signing", u"CRL signing"},
};

}  // namespace shell

/*
 * Builds screening input in memory: three functions return XML documents as strings, and two
 * helpers turn such strings into other bytes. They share no state and can be chained, for example
 * PerechenXml("windows-1251") through ToCp1251 and then into Zip. The documents combine fully
 * described subjects with sparse ones, and current entries with cancelled or repeated ones. Tests
 * depend on these exact names, numbers and dates, so a change here can alter their expected
 * results.
 */
#pragma once
// Synthetic list files the tests write: small, made-up subjects in the three formats, and
// the means to re-encode them as windows-1251 or pack them into a .zip.

#include <archive.h>
#include <archive_entry.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/screening/cp1251.h"

namespace velmora::testing {

// UTF-8 text as windows-1251 (every character of the fixtures has a byte there).
inline std::string ToCp1251(const std::string& utf8) {
  // The table maps a byte to its code point, so it is inverted here for the way back. If two bytes
  // shared a code point, the higher one would win.
  std::map<int, char> back;
  for (int b = 0; b < 256; ++b) back[screening::kCp1251[static_cast<std::size_t>(b)]] = static_cast<char>(b);
  std::string out;
  // Walks the text one character at a time, with n as the length of the current sequence. The
  // input must be complete, valid UTF-8 of at most three bytes a character, as the following bytes
  // are read without a check.
  for (std::size_t i = 0; i < utf8.size();) {
    // Plain char may be signed; without the cast a lead byte such as 0xD0 would be negative and
    // pass for ASCII.
    auto c = static_cast<unsigned char>(utf8[i]);
    int cp = 0, n = 1;
    // Example: Щ is stored as D0 A9. D0 shifted right by 5 gives 6, so two bytes are joined: 0x10
    // shifted left by 6 is 0x400, and with 0x29 from the second byte that makes 0x429.
    if (c < 0x80) cp = c;
    else if ((c >> 5) == 6) { cp = ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F); n = 2; }
    else { cp = ((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F); n = 3; }
    // The count comes first because indexing the map with an unknown code point would insert it
    // and yield a zero byte where a question mark is wanted.
    out += back.count(cp) ? back[cp] : '?';
    i += static_cast<std::size_t>(n);
  }
  return out;
}

// A .zip of the named files.
inline std::string Zip(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string out;
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  // The archive is streamed into out through the callback, which gets the string's address as its
  // data pointer. The string must therefore stay in place until the archive is closed.
  archive_write_open(
      a, &out, nullptr,
      [](archive*, void* data, const void* buf, size_t n) -> la_ssize_t {
        static_cast<std::string*>(data)->append(static_cast<const char*>(buf), n);
        // Reporting the full length tells libarchive that the whole block was taken; a smaller
        // number would mean a partial write.
        return static_cast<la_ssize_t>(n);
      },
      nullptr);
  for (const auto& [name, content] : files) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    // The size and the other fields have to be set before the header is written, since the header
    // is made from them.
    archive_entry_set_size(e, static_cast<la_int64_t>(content.size()));
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_write_header(a, e);
    archive_write_data(a, content.data(), content.size());
    archive_entry_free(e);
  }
  // Closing writes the zip's central directory through the callback, so out is a complete archive
  // only after this call.
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

// The encoding argument changes the declaration only; the returned bytes stay UTF-8, so a caller
// asking for windows-1251 must also convert them. The current list holds four subjects: 1001 with
// every detail, 1002 with only a birth year, company 2001 and organisation 2002 without numbers.
// Subject 1002 appears again among the recent additions and 999 only among the removals, so a
// reader that collected subjects from the whole document would get a wrong list. Unknown elements
// are mixed in at two levels.
inline std::string PerechenXml(const std::string& encoding = "UTF-8", const std::string& date = "2026-12-12") {
  // The raw string ends at a bracket followed by a quote, so the quote before that bracket belongs
  // to the XML attribute. The XML text itself must not contain that pair of characters.
  return R"(<?xml version="1.0" encoding=")" + encoding + R"("?>
<Перечень>
  <ВерсияФормата>1.1</ВерсияФормата>
  <ДатаПеречня>)" + date + R"(</ДатаПеречня>
  <ДатаПредыдущегоПеречня>2026-12-05</ДатаПредыдущегоПеречня>
  <НовыйНеизвестныйЭлемент><Вложенный>что-то</Вложенный></НовыйНеизвестныйЭлемент>
  <АктуальныйПеречень>
    <Субъект>
      <ИдСубъекта>1001</ИдСубъекта>
      <УНС>77-1</УНС>
      <ТипСубъекта><Идентификатор>4</Идентификатор><Наименование>Физическое лицо</Наименование></ТипСубъекта>
      <История><ДатаВключения>2020-02-01</ДатаВключения></История>
      <Террорист>1</Террорист>
      <ФЛ>
        <ФИО>ЩЁКИН ЮРИЙ ХАРИТОНОВИЧ</ФИО>
        <Фамилия>ЩЁКИН</Фамилия><Имя>ЮРИЙ</Имя><Отчество>ХАРИТОНОВИЧ</Отчество>
        <ФИОЛат>SHCHEKIN IURII KHARITONOVICH</ФИОЛат>
        <ДатаРождения>1980-05-17</ДатаРождения>
        <МестоРождения>г. Н-ск</МестоРождения>
        <ИНН>500100732259</ИНН>
        <СНИЛС>112-233-445 95</СНИЛС>
        <СписокДокументов><Документ><ТипДокумента>паспорт</ТипДокумента><Серия>45 06</Серия><Номер>123456</Номер></Документ></СписокДокументов>
        <СписокДрНаименований><ДрНаименование><ФИО>КРОТОВ ЮРИЙ</ФИО></ДрНаименование></СписокДрНаименований>
        <СписокГражданств><Гражданство>РФ</Гражданство></СписокГражданств>
        <НеизвестноеПоле>x</НеизвестноеПоле>
      </ФЛ>
      <СписокАдресов><Адрес><ТекстАдреса>г. Н-ск</ТекстАдреса></Адрес></СписокАдресов>
    </Субъект>
    <Субъект>
      <ИдСубъекта>1002</ИдСубъекта>
      <ФЛ><ФИО>ПЕТРОВА АННА</ФИО><ГодРождения>1975</ГодРождения></ФЛ>
    </Субъект>
    <Субъект>
      <ИдСубъекта>2001</ИдСубъекта>
      <ЮЛ><Наименование>ООО «ВЕКТОР-ПЛЮС»</Наименование><НаименованиеЛат>VEKTOR-PLUS LLC</НаименованиеЛат><ИНН>7707083893</ИНН><ОГРН>1027700132195</ОГРН></ЮЛ>
    </Субъект>
    <Субъект>
      <ИдСубъекта>2002</ИдСубъекта>
      <Орг><Наименование>ДВИЖЕНИЕ "СЕВЕРНЫЙ ВЕТЕР"</Наименование></Орг>
    </Субъект>
  </АктуальныйПеречень>
  <ПоследниеВключенные>
    <ВклИсклСубъект><Субъект><ИдСубъекта>1002</ИдСубъекта><ФЛ><ФИО>ПЕТРОВА АННА</ФИО></ФЛ></Субъект></ВклИсклСубъект>
  </ПоследниеВключенные>
  <ПоследниеИсключенные>
    <ВклИсклСубъект><ИдСубъекта>999</ИдСубъекта><ФЛ><ФИО>СИДОРОВ СИДОР</ФИО></ФЛ></ВклИсклСубъект>
  </ПоследниеИсключенные>
</Перечень>
)";
}

// Subjects sit inside decisions here. M-1 has its name only in three parts, so the full name has
// to be put together, and the company has no subject id at all. M-0 belongs to a cancelled
// decision and is not a current subject.
inline std::string MvkXml() {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<СписокРешений>
  <ВерсияФормата>1.0</ВерсияФормата>
  <ДатаСписка>2026-12-10</ДатаСписка>
  <ДатаПредыдущегоСписка>2026-11-30</ДатаПредыдущегоСписка>
  <СписокАктуальныхРешений>
    <Решение>
      <ТипРешения>замораживание</ТипРешения><НомерРешения>12</НомерРешения><ДатаРешения>2026-10-01</ДатаРешения>
      <Орган>МВК</Орган><ВидРешения>решение МВК</ВидРешения>
      <СписокСубъектов>
        <Субъект>
          <ИдСубъекта>M-1</ИдСубъекта><ТипСубъекта>ФЛ</ТипСубъекта>
          <ФЛ><Фамилия>ГОРБУНОВ</Фамилия><Имя>ОЛЕГ</Имя><Отчество>ИГОРЕВИЧ</Отчество><ДатаРождения>1971-01-02</ДатаРождения></ФЛ>
          <РешениеПоСубъекту>заморозить</РешениеПоСубъекту>
        </Субъект>
        <Субъект>
          <ТипСубъекта>ЮЛ</ТипСубъекта>
          <ЮЛ><Наименование>АО "ГРАНИТ"</Наименование><ИНН>7736050003</ИНН><ДатаРегистрации>2001-01-01</ДатаРегистрации><МестоРегистрации>г. Москва</МестоРегистрации></ЮЛ>
        </Субъект>
      </СписокСубъектов>
    </Решение>
  </СписокАктуальныхРешений>
  <СписокОтмененныхРешений>
    <Решение><НомерРешения>3</НомерРешения><СписокСубъектов><Субъект><ИдСубъекта>M-0</ИдСубъекта><ФЛ><ФИО>СТАРОВ ИВАН</ФИО></ФЛ></Субъект></СписокСубъектов></Решение>
  </СписокОтмененныхРешений>
</СписокРешений>
)";
}

// Several dates carry a zone offset after the day, as in 2015-03-27-04:00, where only the first
// ten characters are the date. The first person has one exact birth date and one bare year, the
// second has no details beyond the name, and the entity keeps its whole name in FIRST_NAME.
inline std::string UnXml() {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<CONSOLIDATED_LIST dateGenerated="2026-12-15T10:00:00.000-05:00">
  <INDIVIDUALS>
    <INDIVIDUAL>
      <DATAID>6908001</DATAID><VERSIONNUM>1</VERSIONNUM>
      <FIRST_NAME>YEVGENIY</FIRST_NAME><SECOND_NAME>ZHUKOVSKIY</SECOND_NAME>
      <UN_LIST_TYPE>Al-Qaida</UN_LIST_TYPE><REFERENCE_NUMBER>QDi.999</REFERENCE_NUMBER>
      <LISTED_ON>2015-03-27-04:00</LISTED_ON>
      <NAME_ORIGINAL_SCRIPT>Евгений Жуковский</NAME_ORIGINAL_SCRIPT>
      <NATIONALITY><VALUE>Russian Federation</VALUE></NATIONALITY>
      <INDIVIDUAL_ALIAS><QUALITY>Good</QUALITY><ALIAS_NAME>Zhenya Bely</ALIAS_NAME></INDIVIDUAL_ALIAS>
      <INDIVIDUAL_DATE_OF_BIRTH><TYPE_OF_DATE>EXACT</TYPE_OF_DATE><DATE>1969-07-04-04:00</DATE></INDIVIDUAL_DATE_OF_BIRTH>
      <INDIVIDUAL_DATE_OF_BIRTH><TYPE_OF_DATE>APPROXIMATELY</TYPE_OF_DATE><YEAR>1970</YEAR></INDIVIDUAL_DATE_OF_BIRTH>
      <INDIVIDUAL_DOCUMENT><TYPE_OF_DOCUMENT>Passport</TYPE_OF_DOCUMENT><NUMBER>72 1234567</NUMBER></INDIVIDUAL_DOCUMENT>
    </INDIVIDUAL>
    <INDIVIDUAL><DATAID>6908002</DATAID><FIRST_NAME>ABU</FIRST_NAME><SECOND_NAME>TALIB</SECOND_NAME></INDIVIDUAL>
  </INDIVIDUALS>
  <ENTITIES>
    <ENTITY>
      <DATAID>7000001</DATAID><FIRST_NAME>GREEN HORIZON TRADING LTD</FIRST_NAME>
      <ENTITY_ALIAS><QUALITY>a.k.a.</QUALITY><ALIAS_NAME>Zelyonyy Gorizont</ALIAS_NAME></ENTITY_ALIAS>
      <LISTED_ON>2019-01-01</LISTED_ON>
    </ENTITY>
  </ENTITIES>
</CONSOLIDATED_LIST>
)";
}

}  // namespace velmora::testing

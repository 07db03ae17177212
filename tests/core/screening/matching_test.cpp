// The matching rules: a table of names that must be found, with the rule each one tests, and
// a table of near names that must not reach the threshold.

#include <gtest/gtest.h>

#include "core/screening/matcher.h"

namespace velmora::screening {
namespace {

// Runs a table of names and numbers through a small ListIndex and checks which listed subject
// comes back, with what score and what reason. The person and company helpers build subjects, the
// fixture loads them as two lists and builds the index, and the tests then query it through Check.
// One table holds queries that must reach the threshold, another near names that must return
// nothing. Later tests cover identifiers, reason texts and birth dates, and the last two call the
// edit and transliteration rules directly, without an index.
Subject person(std::string id, std::string name, std::vector<std::string> dates = {},
               std::vector<std::string> years = {}, std::string inn = {}) {
  Subject s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.birthDates = std::move(dates);
  s.birthYears = std::move(years);
  s.inn = std::move(inn);
  return s;
}

Subject company(std::string id, std::string name, std::vector<std::string> other = {}, std::string ogrn = {}) {
  Subject s;
  s.id = std::move(id);
  // Clears the flag that the person helper leaves at its default, so the two helpers differ in
  // kind as well as in which fields they fill.
  s.person = false;
  s.name = std::move(name);
  s.otherNames = std::move(other);
  s.ogrn = std::move(ogrn);
  return s;
}

class Matching : public ::testing::Test {
 protected:
  // Both lists are set before the single Build call, so every query in these tests runs against
  // the two together. The ids P, C and U tell which list and kind a hit came from.
  void SetUp() override {
    index.Set(ListKind::Perechen,
              {person("P1", "ИВАНОВ ИВАН ИВАНОВИЧ", {"1980-05-17"}, {}, "500100732259"),
               person("P2", "РИМСКИЙ-КОРСАКОВ НИКОЛАЙ АНДРЕЕВИЧ"),
               person("P3", "ЩЁКИН ЮРИЙ ХАРИТОНОВИЧ"),
               person("P4", "ПЕТРОВА АННА", {}, {"1975"}),
               company("C1", "ООО «ВЕКТОР-ПЛЮС»", {}, "1027700132195"),
               company("C2", "ДВИЖЕНИЕ \"СЕВЕРНЫЙ ВЕТЕР\"")});
    index.Set(ListKind::Un, {person("U1", "ZHUKOVSKII EVGENII"), person("U2", "CZAREV YURIJ"),
                             company("U3", "GREEN HORIZON TRADING LTD", {"Zelenyj Gorizont"})});
    index.Build();
  }

  // The best candidate's subject id and score, or "" when nothing reaches the threshold.
  std::pair<std::string, int> best(const Query& q) const {
    // Relies on Check putting the strongest candidate first. The id is copied into the pair, so
    // the result does not depend on the found list, which ends with this call.
    auto found = index.Check(q);
    if (found.empty()) return {"", 0};
    return {found.front().subject->id, found.front().score};
  }

  // GoogleTest makes a new fixture object for each test, so no test sees an index changed by
  // another.
  ListIndex index;
};

TEST_F(Matching, NamesThatMustBeFound) {
  struct Case {
    const char* rule;
    const char* query;
    const char* subject;
  };
  // Each row isolates one rule. For example ЩЁКИН ЮРИЙ becomes ЩЕКИН ЮРИЙ, which ICAO writes as
  // SHCHEKIN IURII and ГОСТ as SHHEKIN YURIJ; both spellings must lead back to P3. The last rows
  // put a number in the name field, with and without blanks.
  const Case cases[] = {
      {"the name as listed", "Иванов Иван Иванович", "P1"},
      {"word order", "Иван Иванович Иванов", "P1"},
      {"upper and lower case", "иВАНОВ иван ИВАНОВИЧ", "P1"},
      {"initials with dots", "Иванов И.И.", "P1"},
      {"initials with blanks", "И. И. Иванов", "P1"},
      {"no patronymic", "Иванов Иван", "P1"},
      {"one typo in the surname", "Иванав Иван Иванович", "P1"},
      {"a letter left out", "Ивнов Иван Иванович", "P1"},
      {"two letters swapped", "Иванов Иван Ивнаович", "P1"},
      {"double-barrelled, hyphen", "Римский-Корсаков Николай Андреевич", "P2"},
      {"double-barrelled, blank", "Римский Корсаков Николай", "P2"},
      {"double-barrelled, one part", "Корсаков Николай Андреевич", "P2"},
      {"е for ё", "Щекин Юрий Харитонович", "P3"},
      {"Latin query, ICAO 9303", "Shchekin Iurii Kharitonovich", "P3"},
      {"Latin query, ГОСТ 7.79 B", "Shhekin Yurij Xaritonovich", "P3"},
      {"Latin query, ICAO, with a typo", "Shchekin Iurii Kharitonovic", "P3"},
      {"Cyrillic query, ICAO Latin name", "Жуковский Евгений", "U1"},
      {"Cyrillic query, ГОСТ Latin name", "Царев Юрий", "U2"},
      {"Cyrillic query, ГОСТ Latin alias", "Зелёный Горизонт", "U3"},
      {"legal form and quotes", "ООО \"Вектор-Плюс\"", "C1"},
      {"full legal form", "Общество с ограниченной ответственностью Вектор Плюс", "C1"},
      {"another legal form", "АО «Вектор плюс»", "C1"},
      {"company in Latin, ICAO", "Vektor Plius LLC", "C1"},
      {"company in Latin, ГОСТ", "Vektor-Plyus", "C1"},
      {"quotes inside the listed name", "Движение Северный ветер", "C2"},
      {"English legal form", "Green Horizon Trading", "U3"},
      {"ИНН only", "500100732259", "P1"},
      {"ИНН with blanks", "5001 0073 2259", "P1"},
      {"ОГРН only", "1027700132195", "C1"},
  };
  for (const auto& c : cases) {
    // The three query fields are name, birth date and ИНН. With nothing found, best gives an empty
    // id and score 0, so both checks below fail and print the rule.
    auto [id, score] = best({c.query, "", ""});
    EXPECT_EQ(id, c.subject) << c.rule << ": " << c.query;
    EXPECT_GE(score, kScoreThreshold) << c.rule;
  }
}

TEST_F(Matching, NearNamesStayBelowTheThreshold) {
  // These rows mark the lower side of the threshold, so a looser rule shows up here first.
  // ИВАНЕНКО, for instance, is two letters longer than ИВАНОВ and so cannot be a single typo of
  // it.
  const char* cases[] = {
      "Иванов Пётр",                   // a different first name
      "Иванов",                        // a surname alone
      "Иваненко Иван Иванович",        // more than one edit away
      "Ивановский Иван Иванович",
      "Щукин Юрий",                    // one edit in a short name, no patronymic
      "Петрова Анна Сергеевна Ильина", // more words than the listed name
      "Вектор",                        // half of a company's name
      "Вектор-Минус",
      "Иван Иванович",                 // a first name and patronymic alone, no surname
      "Vektor Plus",                   // a four-letter word carries no typo
      "И. И.",                         // initials alone
      "Ирина",                         // one short word
      "Shukin Yurii",
      "500100732258",                  // an ИНН one digit off
      "ООО",                           // a legal form alone
  };
  for (const char* q : cases) {
    auto found = index.Check({q, "", ""});
    // The streamed text is evaluated only when the check fails, that is when found has an element,
    // so front() is not called on an empty list.
    EXPECT_TRUE(found.empty()) << q << " found " << found.front().subject->id << " at " << found.front().score << ": "
                               << found.front().reason;
  }
}

TEST_F(Matching, AnIdentifierScoresOneHundredAndSaysWhy) {
  auto found = index.Check({"", "", "500100732259"});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].score, 100);
  // Compares the whole text, not a part: with an empty name, no other reason may be added.
  EXPECT_EQ(found[0].reason, "совпадает ИНН");
  // A name given beside the ИНН adds its own reasons.
  found = index.Check({"Иванов Иван", "", "500100732259"});
  ASSERT_EQ(found.size(), 1u);
  // The score stays at 100 when the name matches as well; the two kinds of evidence are not summed
  // past it.
  EXPECT_EQ(found[0].score, 100);
  EXPECT_NE(found[0].reason.find("совпадает ИНН"), std::string::npos);
}

TEST_F(Matching, ReasonsNameTheRuleThatMatched) {
  struct Case {
    const char* query;
    const char* part;
  };
  // The parts are pieces of the reason, which may hold several. In the last row ИВАНОВ and ИВАН
  // are matched, and the listed word left over, ИВАНОВИЧ, is quoted in its normalized upper case.
  const Case cases[] = {
      {"Иванов Иван Иванович", "полное совпадение"},
      {"Иван Иванович Иванов", "другой порядок слов"},
      {"Иванов И.И.", "инициалы"},
      {"Иванав Иван Иванович", "опечатка: «ИВАНАВ» ~ «ИВАНОВ»"},
      {"Shchekin Iurii Kharitonovich", "ИКАО 9303"},
      {"Shhekin Yurij Xaritonovich", "ГОСТ 7.79 Б"},
      {"ООО Вектор Плюс", "организационно-правовая форма не учитывается"},
      {"Иванов Иван", "в запросе нет: «ИВАНОВИЧ»"},
  };
  for (const auto& c : cases) {
    auto found = index.Check({c.query, "", ""});
    // Must be fatal, since the next line reads found[0].
    ASSERT_FALSE(found.empty()) << c.query;
    EXPECT_NE(found[0].reason.find(c.part), std::string::npos) << c.query << ": " << found[0].reason;
  }
}

TEST_F(Matching, BirthDatesAgreeOrMarkTheCandidateWithoutHidingIt) {
  struct Case {
    const char* query;
    const char* date;
    bool mismatch;
    const char* part;
  };
  // P4 has the year 1975 and no full date, so only the year of the query counts: 1975-11-30 agrees
  // and 1976-01-01 does not. An empty date raises no mismatch.
  const Case cases[] = {
      {"Иванов Иван Иванович", "1980-05-17", false, "совпадает дата рождения"},
      {"Иванов Иван Иванович", "1980-05-18", true, "не совпадает дата рождения"},
      {"Петрова Анна", "1975-11-30", false, "совпадает год рождения"},  // a year-only record
      {"Петрова Анна", "1976-01-01", true, "не совпадает дата рождения"},
      {"Иванов Иван Иванович", "", false, "полное совпадение"},
  };
  for (const auto& c : cases) {
    auto found = index.Check({c.query, c.date, ""});
    // Holds for the mismatching rows too: a wrong birth date marks the candidate but does not
    // remove it.
    ASSERT_EQ(found.size(), 1u) << c.query << " " << c.date;
    // The flag is what separates agreement from mismatch here, because the text «совпадает дата
    // рождения» is also contained in «не совпадает дата рождения».
    EXPECT_EQ(found[0].birthDateMismatch, c.mismatch) << c.query << " " << c.date;
    EXPECT_NE(found[0].reason.find(c.part), std::string::npos) << found[0].reason;
  }
}

TEST(NameRules, WithinOneEditCountsEachKindOfEditOnce) {
  EXPECT_TRUE(WithinOneEdit(U"ИВАНОВ", U"ИВАНОВ"));
  EXPECT_TRUE(WithinOneEdit(U"ИВАНОВ", U"ИВАНАВ"));
  // A dropped letter, then a doubled one, then two neighbours swapped: each costs one edit, the
  // swap included.
  EXPECT_TRUE(WithinOneEdit(U"ИВАНОВ", U"ИВНОВ"));
  EXPECT_TRUE(WithinOneEdit(U"ИВАНОВ", U"ИВАННОВ"));
  EXPECT_TRUE(WithinOneEdit(U"ИВАНОВ", U"ИВАНВО"));
  EXPECT_FALSE(WithinOneEdit(U"ИВАНОВ", U"ИВАНЕНКО"));
  // В and Н have changed places across the А between them, so this is two replacements, not one
  // swap of neighbours.
  EXPECT_FALSE(WithinOneEdit(U"ИВАНОВ", U"ИНАВОВ"));
  // Two separate neighbour swaps, AB and CD, make two edits.
  EXPECT_FALSE(WithinOneEdit(U"ABCD", U"BADC"));
}

TEST(NameRules, TransliterationTables) {
  EXPECT_EQ(ToUtf8(Icao9303(U"ЩЕРБАКОВ")), "SHCHERBAKOV");
  EXPECT_EQ(ToUtf8(Gost779B(U"ЩЕРБАКОВ")), "SHHERBAKOV");
  EXPECT_EQ(ToUtf8(Icao9303(U"ЮЛИЯ")), "IULIIA");
  EXPECT_EQ(ToUtf8(Gost779B(U"ЮЛИЯ")), "YULIYA");
  EXPECT_EQ(ToUtf8(Gost779B(U"ЦИРКУЛЬ")), "CIRKUL");   // Ц before И, Ь dropped
  // Before А the letter Ц is written CZ, while before И it is the single C of the line above.
  EXPECT_EQ(ToUtf8(Gost779B(U"ЦАПЛЯ")), "CZAPLYA");
  EXPECT_EQ(ToUtf8(Icao9303(U"ОБЪЕМ")), "OBIEEM");     // Ъ as IE
  EXPECT_EQ(ToUtf8(Icao9303(U"ХРУЩЕВ")), "KHRUSHCHEV");
  EXPECT_EQ(ToUtf8(Gost779B(U"ХРУЩЕВ")), "XRUSHHEV");
  // ё is е before either table sees it.
  auto words = NormalizeName("Хрущёв");
  // Guards the read of words[0] and shows that one name gives one word.
  ASSERT_EQ(words.words.size(), 1u);
  EXPECT_EQ(ToUtf8(words.words[0].text), "ХРУЩЕВ");
}

}  // namespace
}  // namespace velmora::screening

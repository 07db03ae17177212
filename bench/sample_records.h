#pragma once
// Records of a realistic size for the benchmarks that fill a data folder: the i-th note,
// vault entry, awaited document, reminder, tile and journal line of the first profile.

#include <stdexcept>
#include <string>

#include "core/store/store.h"

namespace velmora::bench {

inline void Must(const Status& status, const char* what) {
  if (!status) throw std::runtime_error(std::string(what) + ": " + status.error().message);
}

template <typename T>
void Must(const Result<T>& result, const char* what) {
  Must(result ? Ok() : Status(Fail(result.error())), what);
}

inline void AddSampleNote(Store& store, int i) {
  auto id = store.AddNote(1, "Заметка " + std::to_string(i));
  Must(id, "note");
  Must(store.SaveNote(*id, "Заметка " + std::to_string(i), std::string(400, 'x')), "note");
}

inline void AddSampleVaultEntry(Store& store, int i) {
  VaultEntry e;
  e.ProfileID = 1;
  e.Resource = "Портал " + std::to_string(i);
  e.Login = "user" + std::to_string(i);
  e.Password = "пароль-" + std::to_string(i);
  e.Comment = "комментарий";
  Must(store.SaveVaultEntry(e), "vault");
}

inline void AddSampleDoc(Store& store, int i) {
  Doc d;
  d.ProfileID = 1;
  d.RequestDate = "2026-03-10";
  d.Title = "Запрос документов " + std::to_string(i);
  d.Descr = "Анкета клиента, выписка из ЕГРЮЛ";
  d.Checklist = {{"Анкета", true}, {"Выписка", false}, {"Доверенность", false}};
  Must(store.SaveDoc(d), "doc");
}

inline void AddSampleReminder(Store& store, int i) {
  SimpleReminder r;
  r.ProfileID = 1;
  r.Name = "Напоминание " + std::to_string(i);
  r.Items = {{"2026-03-11", "Сдать отчёт", {"09:00", "14:00"}}, {"2026-03-12", "Позвонить", {"10:00"}}};
  Must(store.SaveReminder(r), "reminder");
}

inline void AddSampleTile(Store& store, int i) {
  Must(store.AddTile(1, "url", "Портал " + std::to_string(i), "https://example.ru/" + std::to_string(i)), "tile");
}

inline void AddSampleJournalLine(Store& store, int i) {
  Must(store.AddJournal(1, i, "Трек " + std::to_string(i), "Отчёт отправлен", "2026-03-10"), "journal");
}

// A company of the book with the seed's 33 lines.
inline void AddSampleCompany(Store& store, int i) { Must(store.AddCompany(1, "ООО Компания " + std::to_string(i)), "company"); }

}  // namespace velmora::bench

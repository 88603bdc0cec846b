// The component library's shared Russian user texts: 109 texts with fixed
// identifiers (64384, 64400 to 64495, 64500 to 64511), looked up when a
// module needs one, and the ten hints of a data-navigator bar. The table is
// constant: lookups are thread-safe and return copies.
#pragma once

#include <QString>

#include <array>

namespace tabulon::services {

// Identifiers of the texts that this subsystem's own modules use; other
// modules name theirs by number.
enum UserTextId : int {
  kTextWorkInProgress = 64384,    // "Идет работа. Пожалуйста, ждите!"
  kTextBadIntegerFormat = 64413,  // "Неправильный формат целого"
  kTextCyrillicAlphabet = 64414,  // the 32 Cyrillic capitals without Ё
  kTextOneMoment = 64415,         // "Одну минутку"
  kTextError = 64421,             // "Ошибка"
  kTextConfirmation = 64459,      // "Подтверждение"
  kTextConfirmOperation = 64460,  // "Подтвердите операцию"
  kTextYes = 64461,               // "Да"
  kTextNo = 64462,                // "Нет"
  kTextCancel = 64486,            // "Отменить"
};

// The text with that identifier; "" for an identifier outside the table.
QString LoadUserText(int id);
// True when the identifier belongs to the table.
bool IsUserTextId(int id);

// The navigator bar's hints in button order: first, prior, next, last,
// insert, delete, edit, post, cancel, refresh.
constexpr int kNavigatorButtonCount = 10;
QString NavigatorHint(int button);

}  // namespace tabulon::services

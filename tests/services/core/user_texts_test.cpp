// The shared user texts: the identifier ranges, the alphabet the counters
// use and the blanks that other text is joined to.
#include "services/core/user_texts.h"
#include "tests/support/qt/qt_print.h"

#include <gtest/gtest.h>

namespace tabulon::services {
namespace {

// These tests check the shared text table from three sides. A sweep over a wide span of numbers
// makes the id check and the loader agree on each one, then chosen texts are compared character
// for character, and last the navigator hints are read by button position. The sweep shows that a
// text exists and the samples show what it says, so a shifted table could pass the first and still
// fail the second.
TEST(UserTexts, IdentifierRangesHold109Texts) {
  int count = 0;
  for (int id = 64300; id < 64600; ++id) {
    const bool in_table = id == 64384 || (id >= 64400 && id <= 64495) || (id >= 64500 && id <= 64511);
    EXPECT_EQ(IsUserTextId(id), in_table) << id;
    EXPECT_EQ(!LoadUserText(id).isEmpty(), in_table) << id;
    count += in_table;
  }
  // One lone id, 96 from 64400 to 64495 and 12 from 64500 to 64511 give 109.
  EXPECT_EQ(count, 109);
}

TEST(UserTexts, TextsAreExactWithTheirBlanks) {
  struct Case {
    int id;
    const char* text;
  };
  const Case cases[] = {
      {64384, "Идет работа. Пожалуйста, ждите!"},
      {64405, "  Просмотр документа"},
      {64413, "Неправильный формат целого"},
      {64414, "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"},
      {64421, "Ошибка"},
      {64431, "открыта из "},
      {64459, "Подтверждение"},
      {64460, "Подтвердите операцию"},
      {64461, "Да"},
      {64462, "Нет"},
      {64486, "Отменить"},
      {64494, "ENTER как TAB"},
      {64507, "Не найден файл "},
      {64511, "Закладки"},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadUserText(c.id), QString::fromUtf8(c.text)) << c.id;
  // QString counts UTF-16 units, and these letters take one each.
  EXPECT_EQ(LoadUserText(kTextCyrillicAlphabet).size(), 32);
  EXPECT_FALSE(LoadUserText(kTextCyrillicAlphabet).contains(QStringLiteral("Ё")));
}

TEST(UserTexts, NavigatorHintsInButtonOrder) {
  EXPECT_EQ(NavigatorHint(0), QStringLiteral("Первая запись"));
  EXPECT_EQ(NavigatorHint(7), QStringLiteral("Подтвердить изменения"));
  EXPECT_EQ(NavigatorHint(9), QStringLiteral("Обновить информацию"));
  EXPECT_EQ(NavigatorHint(10), QString());
}

}  // namespace
}  // namespace tabulon::services

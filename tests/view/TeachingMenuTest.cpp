// The teaching menu shows the entries it is given, in order (words, picture, greyed out, radio
// check, separators), and answers the id of the entry chosen, or nothing when closed without one.
#include "view/TeachingMenu.h"

#include <QAction>
#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tarlo {
namespace {

std::vector<CTeachingMenuItem> Items()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    std::vector<CTeachingMenuItem> items(5);
    items[0].text = QStringLiteral("down");
    items[0].id = 0;
    items[0].checkable = true;
    items[1].text = QStringLiteral("up");
    items[1].icon = QIcon(picture);
    items[1].id = 1;
    items[1].checkable = true;
    items[1].checked = true;
    items[2].text = QStringLiteral("&Greyed");
    items[2].id = 7;
    items[2].enabled = false;
    // items[3]: a separator
    items[4].text = QStringLiteral("&Last");
    items[4].id = -5;
    return items;
}

TEST(TeachingMenu, ShowsItsEntriesInOrder)
{
    CTeachingMenu menu(Items());
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("down"));
    EXPECT_TRUE(actions[0]->icon().isNull());
    EXPECT_FALSE(actions[0]->isChecked());
    EXPECT_FALSE(actions[1]->icon().isNull()) << "the entry's picture";
    EXPECT_TRUE(actions[1]->isChecked());
    EXPECT_FALSE(actions[2]->isEnabled());
    EXPECT_FALSE(actions[2]->isCheckable());
    EXPECT_TRUE(actions[3]->isSeparator());
    EXPECT_EQ(actions[4]->text(), QStringLiteral("&Last"));

    actions[0]->setChecked(true);
    EXPECT_FALSE(actions[1]->isChecked()) << "checkable entries are radio items";
}

// Keys typed into the menu once it is open: Down from no selection reaches the first entry, Up
// the last one; a greyed-out entry is skipped.
std::optional<int> ChooseWithKeys(const std::vector<Qt::Key>& keys)
{
    CTeachingMenu menu(Items());
    bool typed = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (typed || QApplication::activePopupWidget() != &menu)
            return;
        typed = true;
        for (Qt::Key key : keys)
            QTest::keyClick(&menu, key);
    });
    poll.start();
    const std::optional<int> chosen = menu.Choose(QPoint(100, 100));
    EXPECT_TRUE(typed) << "the menu never opened";
    return chosen;
}

TEST(TeachingMenu, AnswersTheIdOfTheChosenEntry)
{
    EXPECT_EQ(ChooseWithKeys({Qt::Key_Down, Qt::Key_Return}), std::optional<int>(0));
    EXPECT_EQ(ChooseWithKeys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}), std::optional<int>(-5))
        << "past the greyed-out entry and the separator; a negative id too";
    EXPECT_EQ(ChooseWithKeys({Qt::Key_Up, Qt::Key_Return}), std::optional<int>(-5));
    EXPECT_EQ(ChooseWithKeys({Qt::Key_Escape}), std::nullopt);
}

} // namespace
} // namespace tarlo
